"""The metadata file beside a log (X.json beside X.csv): read it, hold it to its shape (the schema
docs/velomark-log-metadata.schema.json when it is at hand, else the same rules written out here),
and compare its logging runs with the runs found in the CSV file."""
import bisect
import json
import pathlib
import re

from . import schema
from .echo import shown

MAX_SIZE = 16 << 20  # bytes: far more than any run list; a larger file is not read
_UTC = re.compile(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z")
_LOCAL = re.compile(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}[+-]\d{2}:\d{2}")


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
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _integer(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _shape_problems(data):
    """The agreed shape, rule by rule; one problem per rule broken."""
    if not isinstance(data, dict):
        return ["not a JSON object"]
    problems = []
    if data.get("format") != "velomark-log-metadata":
        problems.append(f"format is {shown(data.get('format'))}, not 'velomark-log-metadata'")
    if data.get("formatVersion") != 1 or not _integer(data.get("formatVersion")):
        problems.append(f"formatVersion is {shown(data.get('formatVersion'))}, not 1")
    plugin = data.get("plugin")
    if not isinstance(plugin, dict) or not all(isinstance(plugin.get(k), str) for k in ("title", "version", "vendor")):
        problems.append("plugin is not an object with the texts title, version and vendor")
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
        if not (isinstance(run.get("startUtc"), str) and _UTC.fullmatch(run["startUtc"])):
            problems.append(f"{where}: startUtc is {shown(run.get('startUtc'))}, not a UTC time with microseconds and Z")
        if not (isinstance(run.get("startLocal"), str) and _LOCAL.fullmatch(run["startLocal"])):
            problems.append(f"{where}: startLocal is {shown(run.get('startLocal'))}, not a local time with its UTC offset")
        if not _number(run.get("monotonicStart")):
            problems.append(f"{where}: monotonicStart is not a number")
        if not (_integer(run.get("counterFrequency")) and run["counterFrequency"] > 0):
            problems.append(f"{where}: counterFrequency is not a positive whole number")
        if not (_integer(run.get("startLine")) and run["startLine"] >= 2):
            problems.append(f"{where}: startLine is {shown(run.get('startLine'))}, not a line number from 2")
        stops = [k in run for k in ("stopUtc", "stopTime")]
        if any(stops) and not all(stops):
            problems.append(f"{where}: stopUtc and stopTime stand only together")
        elif all(stops):
            if not (isinstance(run["stopUtc"], str) and _UTC.fullmatch(run["stopUtc"])):
                problems.append(f"{where}: stopUtc is {shown(run['stopUtc'])}, not a UTC time with microseconds and Z")
            if not (_number(run["stopTime"]) and run["stopTime"] >= 0):
                problems.append(f"{where}: stopTime is not a number of seconds")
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


def read(csv_path):
    """(Metadata or None, problems): None with no problem when there is no metadata file; None
    with the problems when it is not valid."""
    path = path_of(csv_path)
    if not path.exists() and not path.is_symlink():
        return None, []
    if not path.is_file():
        return None, [f"{path.name} is not a regular file"]
    if path.stat().st_size > MAX_SIZE:
        return None, [f"{path.name} is larger than {MAX_SIZE >> 20} MB"]
    try:
        data = json.loads(path.read_bytes().decode("utf-8"))
    except (OSError, UnicodeDecodeError, ValueError) as error:
        return None, [f"{path.name} is not UTF-8 JSON: {shown(error, 120)}"]
    problems = _schema_problems(data)
    if problems is None:
        problems = _shape_problems(data)
    else:
        # The schema holds the shape; the order of the runs' start lines is a rule between entries.
        problems = problems or _shape_problems(data)
    if not problems:
        lines = [run["startLine"] for run in data["runs"]]
        if lines != sorted(lines):  # equal when a run wrote no line before the next began
            problems.append(f"the runs' startLine values {shown(lines)} fall")
    return (None, [f"{path.name}: {p}" for p in problems]) if problems else (Metadata(path, data), [])


def starts(metadata):
    """The startLine of each run of a valid metadata file, or None."""
    return [run["startLine"] for run in metadata.runs] if metadata is not None else None


def run_problems(metadata, csv_name, report):
    """Where the metadata disagrees with the file, whose runs the report numbers by the metadata's
    startLine values: its name, a run starting after the file's end, records before its first run,
    Time falling back inside one of its runs (a run it does not list)."""
    name = metadata.path.name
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
