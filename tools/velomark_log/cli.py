"""The command line: velomark-log check | plot | report | to-replay."""
import argparse
import pathlib
import sys

from . import __doc__ as package_doc

OK, FAULTS, UNREADABLE = 0, 1, 2


class _Parser(argparse.ArgumentParser):
    """Bad arguments end with one line naming the problem, and exit status 2."""

    def error(self, message):
        sys.stderr.write(f"{self.prog}: {message} (try --help)\n")
        sys.exit(UNREADABLE)


def _files(paths):
    """The files named, a folder standing for its .csv files."""
    from .frame import log_files
    for path in paths:
        path = pathlib.Path(path)
        if path.is_dir():
            found = log_files(path)
            if not found:
                yield path, f"{path}: no .csv files in this folder"
            for file in found:
                yield file, None
        else:
            yield path, None


def _check(args):
    from .check import check_file
    from .reader import Unreadable
    status = OK
    for path, problem in _files(args.files):
        if problem:
            print(problem, file=sys.stderr)
            status = UNREADABLE
            continue
        try:
            report = check_file(path, args.encoding, progress=True)
        except Unreadable as error:
            print(f"{error}", file=sys.stderr)
            status = UNREADABLE
            continue
        for fault in report.faults[: args.max_faults or None]:
            print(f"{path}:{fault.line}: {fault.message}")
        if args.max_faults and len(report.faults) > args.max_faults:
            print(f"{path}: ... and {len(report.faults) - args.max_faults} more faults (--max-faults 0 lists all)")
        print(report.summary())
        if report.faults and status == OK:
            status = FAULTS
    return status


def _load_for(args, path):
    """The file's frame, or an exit status after one line on standard error."""
    from .frame import LogFormatError, load
    from .reader import Unreadable
    try:
        return load(path, encoding=args.encoding, progress=True), OK
    except Unreadable as error:
        print(error, file=sys.stderr)
        return None, UNREADABLE
    except FileNotFoundError as error:
        print(error, file=sys.stderr)
        return None, UNREADABLE
    except LogFormatError as error:
        print(error, file=sys.stderr)
        return None, FAULTS


def _plot(args):
    import pandas as pd
    from .plot import plot
    frames = []
    for path, problem in _files(args.files):
        if problem:
            print(problem, file=sys.stderr)
            return UNREADABLE
        frame, status = _load_for(args, path)
        if frame is None:
            return status
        if frame.empty:
            print(f"{path}: no records to plot", file=sys.stderr)
            return FAULTS
        frame.insert(len(frame.columns) - 1, "file", path.name)
        frames.append(frame)
    frame = pd.concat(frames) if len(frames) > 1 else frames[0].drop(columns="file")
    plot(frame, args.output, frames[0]["file"].iloc[0])
    runs = len(frame.groupby(["file", "run"]) if "file" in frame.columns else frame.groupby("run"))
    print(f"{args.output}: {runs} logging run{'s' if runs != 1 else ''} of {len(frames)} file{'s' if len(frames) != 1 else ''}")
    return OK


def _to_replay(args):
    from .replay import NotReplayable, write_replay
    frame, status = _load_for(args, args.file)
    if frame is None:
        return status
    picked = frame[frame["ID"] == args.id]
    if args.run is not None:
        picked = picked[picked["run"] == args.run]
    if picked.empty:
        where = f" in logging run {args.run}" if args.run is not None else ""
        ids = ", ".join(str(i) for i in frame["ID"].dropna().unique()[:10])
        print(f"{args.file}: no record of ID {args.id}{where} (IDs in the file: {ids or 'none'})", file=sys.stderr)
        return UNREADABLE
    if args.run is None and picked["run"].nunique() > 1:
        print(f"{args.file}: note: {picked['run'].nunique()} logging runs; their records follow each other in "
              f"{args.output} (--run N takes one)", file=sys.stderr)
    try:
        count = write_replay(picked, args.output)
    except NotReplayable as error:
        print(f"{args.file}: {error}", file=sys.stderr)
        return FAULTS
    print(f"{args.output}: {count} replay lines of ID {args.id}")
    return OK


def parser():
    top = _Parser(prog="velomark-log", description=package_doc.split("\n\n")[0],
                  formatter_class=argparse.RawDescriptionHelpFormatter,
                  epilog="Exit status: 0 all well, 1 faults in a file, 2 a file cannot be read or the arguments are wrong.")
    commands = top.add_subparsers(dest="command", metavar="COMMAND", parser_class=_Parser)
    commands.required = True

    check = commands.add_parser("check", help="check files line by line against the log's schema",
                                description="Checks every line of each file against the log's schema "
                                            "(docs/velomark-log.schema.json): the header, the field count with the "
                                            "quoting of host texts, each column's text form, N/A only in the trailer's "
                                            "numbers, light names, line breaks, a torn last line. Prints each fault with "
                                            "its line number and one summary line per file: records, instances, the "
                                            "logging runs (found where Time falls back) and the empty lines (objects "
                                            "that are no car instance).")
    check.add_argument("files", nargs="+", metavar="FILE", help="a log file, or a folder of them")
    check.add_argument("--max-faults", type=int, default=50, metavar="N",
                       help="list at most N faults per file (default 50; 0 lists all)")
    check.set_defaults(handler=_check)

    plot = commands.add_parser("plot", help="draw a drive: paths, speed, pedals, lights",
                               description="Draws one row of panels per logging run of each file: the paths of the "
                                           "instances (position X/Y, a colour per ID; when one instance alone is under "
                                           "manual control, it is the user's car and drawn thick), their speed, throttle and "
                                           "brake, and their lights over Time.")
    plot.add_argument("files", nargs="+", metavar="FILE", help="a log file, or a folder of them")
    plot.add_argument("-o", "--output", required=True, metavar="OUT", help="the picture to write: .png or .svg")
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

    from .report import add_parser as add_report
    report = add_report(commands)

    for sub in (check, plot, replay, report):
        sub.add_argument("--encoding", metavar="NAME",
                         help="the files' text encoding (default: UTF-8 when valid, else code page 1252)")
    return top


def main(argv=None):
    args = parser().parse_args(argv)
    if getattr(args, "output", None):
        suffix = pathlib.Path(args.output).suffix.lower()
        if args.command == "plot" and suffix not in (".png", ".svg"):
            parser().error(f"plot: {args.output}: the picture must be .png or .svg")
    try:
        return args.handler(args)
    except KeyboardInterrupt:
        return 130
    except BrokenPipeError:
        return OK
