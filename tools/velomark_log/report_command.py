"""The report command: the files' sound records and what their metadata tells, drawn as one page
(report.py), with faulty lines told as check tells them and left out."""
import pathlib
import shutil
import sys
import warnings

from .discovery import files_of
from .echo import escaped, warn
from .status import FAULTS, OK, UNREADABLE


def _report(args):
    import pandas as pd

    from . import dependencies, metadata
    from .check import check_files
    from .frame import MetadataWarning, load
    from .output import refused
    from .reader import Unreadable
    if pathlib.Path(args.output).suffix.lower() not in (".html", ".htm"):
        print(f"velomark-log report: {args.output}: the page must be .html (try --help)", file=sys.stderr)
        return UNREADABLE
    try:
        import plotly  # noqa: F401
    except ImportError:
        print(f"velomark-log: {dependencies.missing('plotly')}", file=sys.stderr)
        return UNREADABLE
    reads = refused([args.output], args.files)
    if reads is None:
        return UNREADABLE
    from .chart_script import MINIFIER
    from .report import source, write_page
    if shutil.which(MINIFIER) is None:
        print(f"velomark-log report: note: no {MINIFIER}: the page carries the chart library unminified, some 0.4 MB "
              f"more (apt install {MINIFIER})", file=sys.stderr)
    status, sources, frames, left_out, names = OK, [], [], [], set()
    for path, problem in files_of(args.files):
        if problem:
            print(problem, file=sys.stderr)
            left_out.append(problem)
            status = UNREADABLE
            continue
        try:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                frame = load(path, errors="skip", encoding=args.encoding, progress=True)
        except (Unreadable, FileNotFoundError) as error:
            print(escaped(error), file=sys.stderr)
            left_out.append(str(error))
            status = UNREADABLE
            continue
        faulty = [str(w.message) for w in caught if not issubclass(w.category, MetadataWarning)]
        meta, invalid = metadata.read(path)
        if faulty or invalid or (meta and any(w for w in caught if issubclass(w.category, MetadataWarning))):
            # Told as check tells it, and with check's status; the page lists what was left out.
            status = max(status, check_files([str(path)], args.encoding, args.max_faults))
            left_out += faulty + [f"{p} (its records are on the page, without UTC)" for p in invalid]
        elif meta is None:
            warn(f"{path}: no metadata file {metadata.path_of(path).name}: its records have no UTC")
        if frame.empty:
            left_out.append(f"{path}: no records")
            continue
        if path.name in names:  # two folders may hold files of the same name
            frame["file"] = pd.array([str(path)] * len(frame), dtype="string")
        names.add(frame["file"].iloc[0])
        sources.append(source(frame["file"].iloc[0], meta, frame))
        frames.append(frame)
    if not frames:
        print(f"{escaped(args.output)}: not written: no records to report", file=sys.stderr)
        return max(status, FAULTS)
    runs, drawn, total = write_page(args.output, sources, frames, left_out, reads)
    size = pathlib.Path(args.output).stat().st_size
    thinned = f", lines thinned to {drawn} of {total} points" if drawn < total else ""
    print(f"{escaped(args.output)}: {runs} logging run{'s' if runs != 1 else ''} of {len(frames)} file"
          f"{'s' if len(frames) != 1 else ''}, {size / 1e6:.1f} MB{thinned}"
          + (f"; left out: {len(left_out)} (listed on the page)" if left_out else ""))
    return status


def add_parser(commands):
    """The report command in the CLI's command list."""
    report = commands.add_parser("report", help="a drive as one HTML page with linked, zoomable charts",
                                 description="Writes one self-contained HTML page (nothing fetched: it opens from "
                                             "the file system with no network) for the files: a header from the "
                                             "metadata files (session, road, plug-in version, each run's start and "
                                             "stop in UTC and local time, what started and stopped it when told), a "
                                             "table per logging run and instance, and per logging run the paths on "
                                             "the road plane and linked time charts (speed, throttle and brake, "
                                             "steering, lateral position in the lane, lights; zoom one, the others "
                                             "follow). Long drives are thinned for display to at most 400,000 points, "
                                             "keeping every peak; more than ten grey instances are drawn as a band. "
                                             "The chart library is Debian's plotly.js cut to its core, minified with "
                                             "esbuild when it is installed, and packed into the page. Faulty lines "
                                             "are reported as check reports them and left out; the exit status is "
                                             "check's.")
    report.add_argument("files", nargs="+", metavar="FILE", help="a log file, or a folder of them")
    report.add_argument("-o", "--output", required=True, metavar="REPORT.html", help="the page to write")
    report.set_defaults(handler=_report)
    return report
