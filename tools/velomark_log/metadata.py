"""The metadata file beside a log (X.json beside X.csv): read it, hold it to its shape (the schema
docs/velomark-log-metadata.schema.json when it is at hand, else the same rules written out here),
and compare its logging runs with the runs found in the CSV file. The schema is the one shape: the
rules here name its members and kinds, and tests/tools/test_metadata_schema.py holds them to it."""
import bisect
import datetime
import json
import math
import os
import pathlib
import re

from . import schema
from .echo import escaped, shown

MAX_SIZE = 16 << 20  # bytes: far more than any run list; a larger file is not read
_UTC = re.compile(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z")
_LOCAL = re.compile(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}[+-]\d{2}:\d{2}")
# The members there are; anything else (a mistyped stopUTC) is a fault.
TOP_MEMBERS = ("format", "formatVersion", "plugin", "csv", "road", "driverIndex", "session", "runs")
PLUGIN_MEMBERS = ("title", "version", "vendor")
RUN_MEMBERS = ("startUtc", "startLocal", "monotonicStart", "counterFrequency", "startLine", "stopUtc", "stopTime",
               "startCause", "stopCause")
# A run's causes: the kinds that name a text (the command's or the entry's), and those that do not.
_TEXT_CAUSES = ("waypointCommand", "scenarioEvent")
_STOP_ONLY_CAUSES = ("endOfDriving", "scenarioStopped", "unload", "startWhileLogging")
# The instants load can hold (pandas' nanosecond times), whole days inside its range.
_EARLIEST, _LATEST = datetime.datetime(1677, 9, 22), datetime.datetime(2262, 4, 10)
_MAX_DEPTH = 16  # the metadata nests 4 deep (a run's cause); deeper is refused before it is walked
_LARGEST_LINE = 1 << 53


class Metadata:
    """A metadata file read and found valid: `data` the object, `path` where it stands."""

    def __init__(self, path, data):
        self.path, self.data = path, data

    @property
    def runs(self):
        return self.data["runs"]


def path_of(csv_path):
    return pathlib.Path(csv_path).with_suffix(".json")


def _number(value):
    """A finite JSON number that a float holds."""
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        return False
    try:
        return math.isfinite(float(value))
    except OverflowError:
        return False


def _integer(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _time_problem(text, local):
    """Why a time of the right form is no real instant, or None: a day, hour, minute or second
    that does not exist, an offset beyond 23:59, a year beyond what load can hold."""
    try:
        moment = datetime.datetime.strptime(text[:26], "%Y-%m-%dT%H:%M:%S.%f")
    except ValueError:
        return "no real date and time"
    if local:
        offset = text[26:]
        hours, minutes = int(offset[1:3]), int(offset[4:6])
        if hours > 23 or minutes > 59:
            return f"its offset {offset} is no offset from UTC"
        moment -= (1 if offset[0] == "+" else -1) * datetime.timedelta(hours=hours, minutes=minutes)
    if not _EARLIEST <= moment <= _LATEST:
        return f"beyond the years {_EARLIEST.year + 1} to {_LATEST.year - 1} that the tool's times hold"
    return None


def _time_problems(where, run, key, form, local=False):
    value = run.get(key)
    if not (isinstance(value, str) and form.fullmatch(value)):
        wanted = "a local time with its UTC offset" if local else "a UTC time with microseconds and Z"
        return [f"{where}: {key} is {shown(value)}, not {wanted}"]
    problem = _time_problem(value, local)
    return [f"{where}: {key} is {shown(value)}: {problem}"] if problem else []


def _unknown(where, value, known):
    extra = [k for k in value if k not in known]
    if not extra:
        return []
    return [f"{where}: unknown member{'s' if len(extra) > 1 else ''} {', '.join(shown(k) for k in extra[:5])}"
            f"{', ...' if len(extra) > 5 else ''} (the members are {', '.join(known)})"]


def _cause_problems(where, key, cause):
    kinds = _TEXT_CAUSES + (_STOP_ONLY_CAUSES if key == "stopCause" else ())
    if not isinstance(cause, dict) or cause.get("kind") not in kinds:
        kind = cause.get("kind") if isinstance(cause, dict) else cause
        return [f"{where}: {key} is not an object whose kind is one of {', '.join(kinds)} "
                f"(kind {shown(kind)})"]
    problems = _unknown(f"{where}: {key}", cause, ("kind", "text"))
    if cause["kind"] in _TEXT_CAUSES and not isinstance(cause.get("text"), str):
        problems.append(f"{where}: {key} of kind {cause['kind']} has no text")
    elif cause["kind"] not in _TEXT_CAUSES and "text" in cause:
        problems.append(f"{where}: {key} of kind {cause['kind']} has a text, which only "
                        f"{' and '.join(_TEXT_CAUSES)} give")
    return problems


def _shape_problems(data):
    """The agreed shape, rule by rule; one problem per rule broken."""
    if not isinstance(data, dict):
        return ["not a JSON object"]
    problems = _unknown("the object", data, TOP_MEMBERS)
    if data.get("format") != "velomark-log-metadata":
        problems.append(f"format is {shown(data.get('format'))}, not 'velomark-log-metadata'")
    if data.get("formatVersion") != 1 or not _integer(data.get("formatVersion")):
        problems.append(f"formatVersion is {shown(data.get('formatVersion'))}, not 1")
    plugin = data.get("plugin")
    if not isinstance(plugin, dict) or not all(isinstance(plugin.get(k), str) for k in ("title", "version", "vendor")):
        problems.append("plugin is not an object with the texts title, version and vendor")
    elif any(k not in PLUGIN_MEMBERS for k in plugin):
        problems += _unknown("plugin", plugin, PLUGIN_MEMBERS)
    for key in ("csv", "road", "session"):
        if not isinstance(data.get(key), str):
            problems.append(f"{key} is not a text")
    index = data.get("driverIndex")
    if not (_integer(index) and 0 <= index <= 65535):
        problems.append(f"driverIndex is {shown(index)}, not a whole number from 0 to 65535")
    runs = data.get("runs")
    if not isinstance(runs, list) or not runs:
        return problems + ["runs is not a list of at least one run"]
    for number, run in enumerate(runs, 1):
        where = f"run {number}"
        if not isinstance(run, dict):
            problems.append(f"{where} is not an object")
            continue
        problems += _unknown(where, run, RUN_MEMBERS)
        problems += _time_problems(where, run, "startUtc", _UTC)
        problems += _time_problems(where, run, "startLocal", _LOCAL, local=True)
        if not (_number(run.get("monotonicStart")) and run["monotonicStart"] >= 0):
            problems.append(f"{where}: monotonicStart is not a finite number from 0")
        if not (_integer(run.get("counterFrequency")) and 0 < run["counterFrequency"] < 1 << 63):
            problems.append(f"{where}: counterFrequency is not a positive whole number")
        if not (_integer(run.get("startLine")) and 2 <= run["startLine"] < _LARGEST_LINE):
            problems.append(f"{where}: startLine is {shown(run.get('startLine'))}, not a line number from 2")
        stops = [k in run for k in ("stopUtc", "stopTime")]
        if any(stops) and not all(stops):
            problems.append(f"{where}: stopUtc and stopTime stand only together")
        elif all(stops):
            problems += _time_problems(where, run, "stopUtc", _UTC)
            if not (_number(run["stopTime"]) and run["stopTime"] >= 0):
                problems.append(f"{where}: stopTime is not a finite number of seconds")
        elif "stopCause" in run:
            problems.append(f"{where}: stopCause without stopUtc and stopTime")
        for key in ("startCause", "stopCause"):
            if key in run:
                problems += _cause_problems(where, key, run[key])
    return problems


def _schema_problems(data):
    """The problems the published schema finds, or None when the schema or python3-jsonschema is
    not at hand."""
    path = schema.resource("velomark-log-metadata.schema.json")
    if path is None:
        return None
    try:
        import jsonschema
    except ImportError:
        return None
    with open(path, encoding="utf-8") as file:
        validator = jsonschema.Draft202012Validator(json.load(file))
    problems = []
    for error in sorted(validator.iter_errors(data), key=lambda e: list(e.absolute_path)):
        where = "/".join(str(p) for p in error.absolute_path) or "the object"
        problems.append(f"{where}: {shown(error.message, 120)}")
    return problems


class _NotJson(ValueError):
    """What strict JSON (RFC 8259) does not allow and Python's reader takes."""


def _members(pairs):
    """An object's members, refusing a key given twice (readers differ on which one counts)."""
    names = set()
    for name, _ in pairs:
        if name in names:
            raise _NotJson(f"the key {shown(name)} stands twice in one object")
        names.add(name)
    return dict(pairs)


def _constant(name):
    raise _NotJson(f"{name} is no JSON number")


def _finite(text):
    value = float(text)
    if not math.isfinite(value):
        raise _NotJson(f"{shown(text)} is beyond what a double holds")
    return value


def _walk_problem(data):
    """Why the value cannot be taken whole, found without recursion, or None: it nests deeper than
    _MAX_DEPTH, or a text holds a lone surrogate (an escape such as \\ud800 that names no
    character, which no UTF-8 output can hold)."""
    pending = [(data, 1)]
    while pending:
        value, depth = pending.pop()
        if isinstance(value, str):
            try:
                value.encode("utf-8")
            except UnicodeEncodeError:
                return f"the text {shown(value)} holds a lone surrogate, which is no character"
            continue
        if isinstance(value, dict):
            children = list(value.keys()) + list(value.values())
        elif isinstance(value, list):
            children = value
        else:
            continue
        if depth > _MAX_DEPTH:
            return f"nested more than {_MAX_DEPTH} deep, where a metadata file nests 4"
        pending += [(child, depth + 1) for child in children]
    return None


def parse(data):
    """The JSON value of UTF-8 bytes, as strict JSON: no NaN or Infinity, no number beyond a
    double, no key twice in one object. Raises ValueError with one line."""
    try:
        return json.loads(data.decode("utf-8"), object_pairs_hook=_members, parse_constant=_constant,
                          parse_float=_finite)
    except RecursionError:
        raise ValueError("nested too deep to read") from None
    except UnicodeDecodeError as error:
        raise ValueError(f"not UTF-8 ({error.reason} at byte {error.start})") from None


def _reason(error):
    return error.strerror or str(error) if isinstance(error, OSError) else str(error)


def read(csv_path):
    """(Metadata or None, problems): None with no problem when there is no metadata file; None
    with the problems when it is not valid or cannot be read."""
    path = path_of(csv_path)
    name = escaped(path.name)
    try:
        if not path.exists() and not path.is_symlink():
            return None, []
        if not path.is_file():
            os.stat(path)  # a link loop or a dangling link: its error names it
            return None, [f"{name} is not a regular file"]
        if path.stat().st_size > MAX_SIZE:
            return None, [f"{name} is larger than {MAX_SIZE >> 20} MB"]
        data = path.read_bytes()
    except (OSError, RuntimeError) as error:
        return None, [f"{name} cannot be read: {_reason(error)}"]
    try:
        data = parse(data)
    except ValueError as error:
        return None, [f"{name} is not UTF-8 JSON: {shown(error, 120)}"]
    problem = _walk_problem(data)
    if problem:
        return None, [f"{name}: {problem}"]
    # The tool's own rules first, for their plain reasons; the published schema after them, so
    # that nothing it refuses passes (without python3-jsonschema, the rules alone).
    problems = _shape_problems(data) or _schema_problems(data) or []
    if not problems:
        lines = [run["startLine"] for run in data["runs"]]
        if lines != sorted(lines):  # equal when a run wrote no line before the next began
            problems.append(f"the runs' startLine values {shown(lines)} fall")
    return (None, [f"{name}: {p}" for p in problems]) if problems else (Metadata(path, data), [])


def starts(metadata):
    """The startLine of each run of a valid metadata file, or None."""
    return [run["startLine"] for run in metadata.runs] if metadata is not None else None


def run_problems(metadata, csv_name, report):
    """Where the metadata disagrees with the file, whose runs the report numbers by the metadata's
    startLine values: its name, a run starting after the file's end, records before its first run,
    Time falling back inside one of its runs (a run it does not list)."""
    name = escaped(metadata.path.name)
    problems = []
    if metadata.data["csv"] != csv_name:
        problems.append(f"{name}: csv names {shown(metadata.data['csv'])}, not this file")
    lines = starts(metadata)
    for number, line in enumerate(lines, 1):
        if line > report.lines + 1:
            problems.append(f"{name}: run {number} starts at line {line}, after the file's {report.lines} lines")
    if report.runs and report.runs[0].number == 0:
        problems.append(f"{name}: records from line {report.runs[0].first_line}, before its first run's "
                        f"startLine {lines[0]}")
    for line in report.time_falls[:3]:
        number = bisect.bisect_right(lines, line)
        problems.append(f"{name}: Time falls back at line {line} inside its run {number} (from line "
                        f"{lines[number - 1]}): a logging run it does not list")
    if len(report.time_falls) > 3:
        problems.append(f"{name}: and {len(report.time_falls) - 3} more such lines")
    return problems
