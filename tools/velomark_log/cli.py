"""The command line: velomark-log check | summary | package | plot | report | to-replay."""
import argparse
import pathlib
import sys
import textwrap
import warnings

from . import __doc__ as package_doc
from . import __version__
from .echo import escaped, warn
from .status import FAULTS, OK, UNREADABLE

# What every command does with the files it reads and writes (in --help and the man page).
FILE_RULES = ("In a folder, the logs are the .csv files that carry the plug-in's file name or begin with the "
              "log's header; a warning counts the others, which are passed over. A folder or file that cannot "
              "be read is named, and the command exits 2. No command writes onto a file it reads, a log or a "
              "log's metadata file, nor through a link at the output's name: each output is written to a "
              "temporary file beside it and renamed into place when whole, so that a failure leaves the "
              "earlier file.")


class _Parser(argparse.ArgumentParser):
    """Bad arguments end with one line naming the problem, and exit status 2."""

    def error(self, message):
        sys.stderr.write(f"{self.prog}: {message} (try --help)\n")
        sys.exit(UNREADABLE)


def _above_zero(below=None):
    """An argument type: a finite number above 0 (and under below, when given)."""
    def number(text):
        try:
            value = float(text)
        except ValueError:
            value = None
        if value is None or not 0 < value < (below if below is not None else float("inf")):
            raise argparse.ArgumentTypeError(f"{text!r} is not a number above 0" +
                                             (f" and under {below:g}" if below is not None else ""))
        return value
    return number


def _check(args):
    from .check import check_files
    return check_files(args.files, args.encoding, args.max_faults)


def _load(args, paths):
    """(The files' frame, the exit status the command ends with), or (None, the status) after one
    line on standard error. Warnings (files without metadata, lines left out) are printed as one
    line each; a metadata file that is there but not valid makes the status FAULTS, as in check,
    while the records are used without UTC."""
    from .frame import LogFormatError, MetadataWarning, load
    from .reader import Unreadable
    try:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            frame = load(*paths, encoding=args.encoding, progress=True)
        for warning in caught:
            warn(warning.message)
        faulty = any(isinstance(w.message, MetadataWarning) and w.message.faulty for w in caught)
        return frame, FAULTS if faulty else OK
    except (Unreadable, FileNotFoundError) as error:
        print(escaped(error), file=sys.stderr)
        return None, UNREADABLE
    except LogFormatError as error:
        print(error, file=sys.stderr)
        return None, FAULTS


def _summary(args):
    import pandas as pd
    from .measures import LIGHT_MEASURES, schema_path_of, summarize, write_csv
    from .output import refused
    outputs = [args.csv, schema_path_of(args.csv)] if args.csv else []
    reads = refused(outputs, args.files) if outputs else None
    if outputs and reads is None:
        return UNREADABLE
    frame, status = _load(args, args.files)
    if frame is None:
        return status
    options = {"srrCutoff": args.srr_cutoff, "srrGap": args.srr_gap, "steeringScale": args.steering_scale,
               "vehicleWidth": args.vehicle_width}
    table = summarize(frame, srr_cutoff=args.srr_cutoff, srr_gap=args.srr_gap, steering_scale=args.steering_scale,
                      vehicle_width=args.vehicle_width)
    if args.csv:
        schema_path = write_csv(table, args.csv, options, reads)
        print(f"{escaped(args.csv)}: {len(table)} rows (one per logging run and instance)")
        print(f"{escaped(schema_path)}: its Table Schema")
        return status
    lights = [c for c in LIGHT_MEASURES if (table[c] > 0).any()]
    shown = table.drop(columns=[c for c in LIGHT_MEASURES if c not in lights])
    shown["file"] = shown["file"].map(lambda f: escaped(f) if len(f) <= 40 else "..." + escaped(f)[-37:])
    for column in ("Model", "session", "startRoad"):
        shown[column] = shown[column].map(lambda v: "" if pd.isna(v) else escaped(v)[:24])
    with pd.option_context("display.max_columns", None, "display.width", 10_000, "display.max_rows", None,
                           "display.float_format", "{:.6g}".format):
        print(shown.to_string(index=False))
    return status


def _package(args):
    from .package import write_package
    from .reader import Unreadable
    from .output import Refused
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            path, count = write_package(args.folder, args.name)
        except (Unreadable, Refused, FileNotFoundError, NotADirectoryError) as error:
            path = error
    for warning in caught:
        warn(warning.message)
    if isinstance(path, Exception):
        print(escaped(path), file=sys.stderr)
        return UNREADABLE
    print(f"{escaped(path)}: {count} log file{'s' if count != 1 else ''} described")
    return OK


def _plot(args):
    from .output import refused
    from .plot import plot
    reads = refused([args.output], args.files)
    if reads is None:
        return UNREADABLE
    frame, status = _load(args, args.files)
    if frame is None:
        return status
    if frame.empty:
        print(f"{' '.join(escaped(f) for f in args.files)}: no records to plot", file=sys.stderr)
        return FAULTS
    figures = plot(frame, args.output, reads)
    runs = frame.groupby(["file", "run"]).ngroups
    files = frame["file"].nunique()
    print(f"{escaped(args.output)}: {runs} logging run{'s' if runs != 1 else ''} of {files} file{'s' if files != 1 else ''}"
          f"{f' in {figures} figures' if figures > 1 else ''}")
    return status


def _to_replay(args):
    from .output import refused
    from .replay import NotReplayable, write_replay
    reads = refused([args.output], [args.file])
    if reads is None:
        return UNREADABLE
    frame, status = _load(args, [args.file])
    if frame is None:
        return status
    name = escaped(args.file)
    picked = frame[frame["ID"] == args.id]
    if args.run is not None:
        picked = picked[picked["run"] == args.run]
    if picked.empty:
        where = f" in logging run {args.run}" if args.run is not None else ""
        ids = ", ".join(str(i) for i in frame["ID"].dropna().unique()[:10])
        print(f"{name}: no record of ID {args.id}{where} (IDs in the file: {ids or 'none'})", file=sys.stderr)
        return UNREADABLE
    if args.run is None and picked["run"].nunique() > 1:
        print(f"{name}: note: {picked['run'].nunique()} logging runs; their records follow each other in "
              f"{escaped(args.output)} (--run N takes one)", file=sys.stderr)
    try:
        count = write_replay(picked, args.output, reads)
    except NotReplayable as error:
        print(f"{name}: {error}", file=sys.stderr)
        return FAULTS
    print(f"{escaped(args.output)}: {count} replay lines of ID {args.id}")
    return status


def parser():
    from .measures import OPTIONS
    from .reversals import RESAMPLE_RATE
    top = _Parser(prog="velomark-log", description=package_doc.split("\n\n")[0] + "\n\n" + textwrap.fill(FILE_RULES, 96),
                  formatter_class=argparse.RawDescriptionHelpFormatter,
                  epilog="Exit status: 0 all well, 1 faults in a file (also a metadata file that is there but not valid: "
                         "summary, plot and to-replay then use the records without UTC and say so), 2 a file or "
                         "folder cannot be read, a file given is no log, an output is refused or could not be "
                         "written whole, or the arguments are wrong.")
    top.add_argument("--version", action="version", version=f"velomark-log {__version__}")
    commands = top.add_subparsers(dest="command", metavar="COMMAND", parser_class=_Parser)
    commands.required = True

    check = commands.add_parser("check", help="check files line by line against the log's schema",
                                description="Checks every line of each file against the log's schema "
                                            "(docs/velomark-log.schema.json): the header, the field count with the "
                                            "quoting of host texts, each column's text form, N/A only in the trailer's "
                                            "numbers, light names, line breaks, a torn first or last line, a byte order "
                                            "mark; and the metadata file beside it (missing, not valid, or its runs and "
                                            "their startLine not the file's). Prints each fault with its line number, "
                                            "warnings (NUL in a text, no metadata file), and one summary line per file: "
                                            "records, instances, the logging runs (from the metadata's startLine values, else where Time "
                                            "falls back) and the "
                                            "empty lines (objects that are no car instance). Values from the file are "
                                            "shown with control characters escaped and cut after 60 characters.")
    check.add_argument("files", nargs="+", metavar="FILE", help="a log file, or a folder of them (at any depth)")
    check.set_defaults(handler=_check)

    summary = commands.add_parser("summary", help="driving measures per logging run and instance",
                                  description="Loads the files and prints one row per logging run and instance: "
                                              "session, road, start (UTC), duration, records, distance, speed mean, "
                                              "standard deviation, least and greatest, SDLP (population, sample, and "
                                              "within lanes), steering standard deviation and reversal rate, the "
                                              "largest deceleration, brake applications, lane changes, time headway "
                                              "and time to collision to the lead in the same lane, road departures "
                                              "and the seconds with each light on (docs/analysis.md defines each "
                                              "with its options).")
    summary.add_argument("files", nargs="+", metavar="PATH", help="a log file, or a folder of them (at any depth)")
    summary.add_argument("--csv", metavar="OUT", help="write the table as CSV to OUT instead of printing it, and "
                                                      "its Table Schema beside it (OUT.csv: OUT.schema.json)")
    summary.add_argument("--srr-cutoff", type=_above_zero(below=RESAMPLE_RATE / 2), default=OPTIONS["srrCutoff"][0],
                         metavar="HZ", help="cut-off of the steering's low-pass for the reversal rate "
                                            f"(default %(default)s; under {RESAMPLE_RATE / 2:g})")
    summary.add_argument("--srr-gap", type=_above_zero(), default=OPTIONS["srrGap"][0], metavar="G",
                         help="least steering movement that is a reversal: degrees with --steering-scale, "
                              "else the host's steering unit (default %(default)s)")
    summary.add_argument("--steering-scale", type=_above_zero(), default=None, metavar="DEG",
                         help="degrees of steering-wheel angle per unit of the steering column "
                              "(default: none, the gap is in the host's unit)")
    summary.add_argument("--vehicle-width", type=_above_zero(), default=OPTIONS["vehicleWidth"][0], metavar="M",
                         help="vehicle width: a road departure is a border nearer than half of it "
                              "(default %(default)s m)")
    summary.set_defaults(handler=_summary)

    package = commands.add_parser("package", help="describe a folder of logs as a Frictionless Data Package",
                                  description="Writes DIR/datapackage.json: one resource per log file under DIR "
                                              "(at any depth) with the log's schema, its dialect (comma, header, no "
                                              "trimming, quoting) and encoding, linked to its metadata file.")
    package.add_argument("folder", metavar="DIR")
    package.add_argument("--name", default=None, help="the package's name (default: from the folder's name)")
    package.set_defaults(handler=_package)

    plot = commands.add_parser("plot", help="draw the drives: a row of panels per logging run",
                               description="Draws one row of panels per logging run (a run of a file, from a start "
                                           "of logging to its stop) over the run's Time: the paths of the instances "
                                           "(position X/Y), their position in the lane, speed, throttle and brake, "
                                           "and lights. Each row is titled with its file, run, UTC start (from the "
                                           "metadata), length and number of instances; the runs of one session and "
                                           "road share a figure, 6 rows to a figure. Lines and light bars break "
                                           "where an instance's records stop for more than 3 steps. Up to 10 "
                                           "instances each have a colour, the user's car (the one instance under "
                                           "manual control, when there is exactly one) thick red; with more, the "
                                           "others are thin grey and the pedals and lights shown are the user's "
                                           "car's, else those of the 4 lowest IDs under manual control (else of the "
                                           "4 lowest IDs).")
    plot.add_argument("files", nargs="+", metavar="FILE", help="a log file, or a folder of them (at any depth)")
    plot.add_argument("-o", "--output", required=True, metavar="OUT",
                      help="the picture to write: .png or .svg (more figures: OUT-2.png, OUT-3.png, ...)")
    plot.set_defaults(handler=_plot)

    replay = commands.add_parser("to-replay", help="one instance's records as a replay file of vxhost",
                                 description="Writes the records of one instance as a replay file (JSON lines, "
                                             "docs/scenarios.md): one line per record, every getter the record holds. "
                                             "Time is not a getter and is left out.")
    replay.add_argument("file", metavar="FILE")
    replay.add_argument("--id", type=int, required=True, metavar="N", help="the instance's ID column")
    replay.add_argument("--run", type=int, metavar="R", help="only the records of logging run R (from 1)")
    replay.add_argument("-o", "--output", required=True, metavar="OUT.jsonl")
    replay.set_defaults(handler=_to_replay)

    from .report_command import add_parser as add_report
    report = add_report(commands)

    for sub in (check, report):
        sub.add_argument("--max-faults", type=int, default=50, metavar="N",
                         help="list at most N faults per file (default 50; 0 lists all)")
    for sub in (check, summary, plot, replay, report):
        sub.add_argument("--encoding", metavar="NAME",
                         help="the files' text encoding (default: each file's from its bytes: UTF-8, UTF-8 with "
                              "stray bytes read as code page 1252 and a warning, else code page 1252)")
    return top


def main(argv=None):
    top = parser()
    args = top.parse_args(argv)
    if getattr(args, "output", None):
        suffix = pathlib.Path(args.output).suffix.lower()
        if args.command == "plot" and suffix not in (".png", ".svg"):
            top.error(f"plot: {args.output}: the picture must be .png or .svg")
    if getattr(args, "max_faults", 0) < 0:
        top.error(f"{args.command}: --max-faults {args.max_faults}: N is 0 or more (0 lists all)")
    from .output import Refused
    try:
        return args.handler(args)
    except KeyboardInterrupt:
        return 130
    except BrokenPipeError:
        return OK
    except ModuleNotFoundError as error:  # a Python package the command needs is not installed
        from . import dependencies
        module = (error.name or "").partition(".")[0]
        if module not in (n.module for n in dependencies.NEEDED):
            raise
        print(f"velomark-log: {dependencies.missing(module)}", file=sys.stderr)
        return UNREADABLE
    except MemoryError:  # an input whose work outgrows the machine, such as a Time far beyond the others
        print("velomark-log: not enough memory for what these files ask (no output was written)", file=sys.stderr)
        return UNREADABLE
    except Refused as error:  # an output that could not be written whole; the earlier file stands
        print(error, file=sys.stderr)
        return UNREADABLE
    except OSError as error:  # a file that could not be read or written, named by the error
        where = f"{escaped(error.filename)}: " if error.filename else ""
        print(f"velomark-log: {where}{error.strerror or error}", file=sys.stderr)
        return UNREADABLE
