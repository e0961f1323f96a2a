"""Checking a log file line by line against the schema: the header, every record's fields and text
forms, the line breaks, and where the logging runs begin (Time falls back)."""
import pathlib
import sys
import warnings

from . import schema
from .discovery import files_of
from .echo import escaped, shown
from .reader import MixedEncoding, Unreadable, lines, mixed_note, read_text, split_fields
from .runs import plans
from .status import FAULTS, OK, UNREADABLE

_FORMS = {
    "general": "a number in the general form (at most 15 significant digits, no trailing zeros)",
    "two-decimal": "a number with exactly two decimals",
    "integer": "a 32-bit integer",
}
_BREAK_NAME = {"\n": "LF", "\r\n": "CR LF"}
_MAX_PROBLEMS = 5  # column faults named for one line


class Fault:
    def __init__(self, line, message):
        self.line, self.message = line, message

    def __str__(self):
        return f"line {self.line}: {self.message}" if self.line else self.message


class Run:
    """One logging run: the records from one start of logging on."""

    def __init__(self, number, line):
        self.number, self.first_line, self.last_line, self.records = number, line, line, 0
        self.first_time = self.last_time = None


class Report:
    def __init__(self, path):
        self.path, self.encoding = path, None
        self.lines = self.records = self.empty_lines = 0
        self.unassigned = 0  # records of runs that logged at once, not told apart
        self.runs, self.instances, self.faults, self.warnings = [], {}, [], []
        self.time_falls = []  # lines where Time falls back inside a run the metadata lists

    @property
    def ok(self):
        return not self.faults

    def summary(self):
        ids = sorted(self.instances, key=lambda i: (i == "", int(i) if i.lstrip("-").isdigit() else 0))
        shown = ", ".join(i or "none (no model)" for i in ids[:8]) + (", ..." if len(ids) > 8 else "")
        runs = "; ".join(f"run {r.number} from line {r.first_line}, {r.records} records over "
                         f"{(r.last_time or 0) - (r.first_time or 0):.3g} s" for r in self.runs[:4])
        if len(self.runs) > 4:
            runs += "; ..."
        if self.unassigned:
            runs += f"; {self.unassigned} record{'s' if self.unassigned != 1 else ''} of runs that logged at once, not told apart"
        verdict = "ok" if self.ok else f"{len(self.faults)} fault{'s' if len(self.faults) != 1 else ''}"
        return (f"{self.path}: {verdict}: {self.records} records of {len(ids)} instance"
                f"{'s' if len(ids) != 1 else ''}{f' (ID {shown})' if ids else ''}, {len(self.runs)} logging run"
                f"{'s' if len(self.runs) != 1 else ''}{' (' + runs + ')' if runs else ''}, "
                f"{self.empty_lines} empty line{'s' if self.empty_lines != 1 else ''} "
                f"(objects that are no car instance)")


def _light_fault(value):
    names = value.split("  ")
    if names[0] != "" or any(n == "" for n in names[1:]):
        return f"{shown(value)} is not light names each after two spaces"
    unknown = [n for n in names[1:] if n not in schema.LIGHT_NAMES]
    if unknown:
        return f"{shown(unknown[0])} is no light name"
    return f"{shown(value)} repeats a light or lists them out of bit order"


def _field_fault(index, name, value):
    field = schema.FIELD[name]
    form = field["textForm"]
    where = f"column {index + 1} {name}"
    if form == "light names":
        return f"{where}: {_light_fault(value)}"
    if form == "text":
        if value.startswith('"'):
            return f"{where}: text after the closing quote of {shown(value)}"
        return f"{where}: {shown(value)} holds a line break outside quotes"
    if field["type"] == "boolean":
        allowed = " or ".join(repr(v) for v in field["trueValues"] + field["falseValues"])
        return f"{where}: {shown(value)} is not {allowed}"
    if value == "N/A":
        return f"{where}: N/A, which stands only in the trailer's three numbers after an empty trailer name"
    if value == "":
        return f"{where}: empty, where {_FORMS[form]} must stand"
    return f"{where}: {shown(value)} is not {_FORMS[form]}"


def diagnose(line):
    """Why a record line does not match the record's expression, in words."""
    fields, complete = split_fields(line.text)
    if not line.complete or not complete:
        return "a quoted host text is never closed: the file ends inside it"
    count = len(fields)
    if line.ending == "" and count < len(schema.COLUMNS):
        return f"torn last line: it ends after {count} of {len(schema.COLUMNS)} fields without a line break"
    if count != len(schema.COLUMNS):
        hint = (" (a host text holding a comma that is not quoted shifts the record)" if count > len(schema.COLUMNS)
                else " (a line break inside a host text that is not quoted splits a record)")
        return f"{len(schema.COLUMNS)} fields expected, found {count}{hint}"
    problems = [_field_fault(i, name, value) for i, (name, value) in enumerate(zip(schema.COLUMNS, fields))
                if not schema.FIELD_RE[name].fullmatch(value)]
    by_name = dict(zip(schema.COLUMNS, fields))
    if by_name["ID"] == "" and by_name["Model"] not in ("", '""') and not problems:
        problems.append(f"column 3 ID: empty while Model is {shown(by_name['Model'])} (ID is empty only without a model)")
    trailer_na = [by_name[n] == "N/A" for n in schema.TRAILER_NUMBERS]
    if any(trailer_na) and not problems:
        if not all(trailer_na):
            problems.append("the trailer's three numbers are N/A only together")
        elif by_name["trailer"] not in ("", '""'):
            problems.append(f"column 41 trailer: {shown(by_name['trailer'])} before N/A, which follows only an empty trailer name")
    if len(problems) > _MAX_PROBLEMS:
        problems = problems[:_MAX_PROBLEMS] + [f"and {len(problems) - _MAX_PROBLEMS} more columns"]
    return "; ".join(problems) or "does not match the record's form"


def _header_fault(text, ending):
    if ending == "" and text == schema.HEADER:
        return "torn header: the header line ends without its line break (the file's first write was cut)"
    if ending == "" and schema.HEADER.startswith(text):
        return (f"torn header: the file ends after {len(text)} of the header's {len(schema.HEADER)} characters, "
                "without a line break (its first write was cut)")
    if "\x00" in text and text.replace("\x00", "").startswith("Time,"):
        return "not the log header: the file is UTF-16 text without a byte order mark (the plug-in writes UTF-8 or code page 1252)"
    names = text.split(",")
    if names and names[-1] == "":
        names = names[:-1]
    elif text.startswith("Time,"):
        return "the header lacks the comma after its last name"
    for i, (found, wanted) in enumerate(zip(names, schema.COLUMNS)):
        if found != wanted:
            return f"not the log header: column {i + 1} is named {shown(found)} where {wanted!r} stands"
    return f"not the log header: {len(names)} names where there are {len(schema.COLUMNS)}"


class Scanner:
    """Reads one file and sorts its lines: report.faults collects what is wrong; records() yields
    each sound record as (line number, text, run number), the run None for a record of runs that
    logged at once that its Time does not tell apart."""

    def __init__(self, path, encoding=None, progress=False, text=None, plan=None):
        """plan: the runs of the metadata file (runs.RunPlan), which then number the runs; without
        it a run begins where Time falls back."""
        self.report = Report(str(path))
        self._plan = plan
        if text is None:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", MixedEncoding)  # a warning of the report instead
                text = read_text(path, encoding)  # raises Unreadable
        if text.mixed:
            self.report.warnings.append(Fault(text.mixed[1], mixed_note(text.mixed[0])))
        self.report.encoding = text.encoding
        if text.bom:
            self._fault(1, f"the file is {text.bom} by its byte order mark, which the plug-in never writes "
                           f"(it writes UTF-8 or code page 1252); read as {text.encoding}")
        nul = text.text.find("\x00")
        if nul >= 0:
            self.report.warnings.append(Fault(text.text.count("\n", 0, nul) + 1, (
                "a host text holds NUL (U+0000): load gives it, but readers that end a text at NUL "
                "(C programs, some spreadsheet programs) cut it there")))
        self.text = text
        self._lines = lines(str(path), text.text, progress)

    def _fault(self, line, message):
        self.report.faults.append(Fault(line, message))

    def records(self):
        report, record, plan = self.report, schema.RECORD.fullmatch, self._plan
        last_time, run, file_break, listed = None, None, None, {}
        if plan is not None:
            plan.reset()
        for line in self._lines:
            report.lines = line.number
            text = line.text
            if line.number == 1:
                file_break = line.ending or None
                if text == schema.HEADER and line.ending:
                    continue
                if not record(text):
                    self._fault(1, _header_fault(text, line.ending))
                    continue
                self._fault(1, "no header line: the file starts with a record")
            if line.ending != file_break and line.ending:
                self._fault(line.number, f"{_BREAK_NAME[line.ending]} line break where the file's lines end with "
                                         f"{_BREAK_NAME.get(file_break, 'none')}")
            if text == "":
                if line.ending:
                    report.empty_lines += 1
                continue
            if text == schema.HEADER:
                self._fault(line.number, "a second header line inside the file")
                continue
            if line.ending == "" or not record(text):
                self._fault(line.number, diagnose(line) if record(text) is None else
                            "the last line ends without a line break (torn)")
                continue
            if '"' in text:
                fields = split_fields(text)[0]
                time, ident = fields[0], fields[2]
            else:
                time, _, ident, _ = text.split(",", 3)
            time = float(time)
            if plan is not None:
                number, falls = plan.run_of(line.number, time)
                if number is None:  # of one of the runs that logged at once, not told which
                    report.records += 1
                    report.unassigned += 1
                    report.instances[ident] = None
                    yield line.number, text, None
                    continue
                run = listed.get(number)
                if run is None:
                    run = listed[number] = Run(number, line.number)
                    run.first_time = time
                    report.runs.append(run)
                elif falls:  # in every run its metadata lists that this line can be of
                    report.time_falls.append(line.number)
            elif run is None or time < last_time:
                run = Run(len(report.runs) + 1, line.number)
                run.first_time = time
                report.runs.append(run)
            last_time = run.last_time = time
            run.last_line = line.number
            run.records += 1
            report.records += 1
            report.instances[ident] = None
            yield line.number, text, run.number
        if report.lines == 0:
            self._fault(1, "the file is empty: no header")
        for overlap in plan.overlaps if plan is not None else ():
            for number in overlap.numbers if overlap.records else ():
                if number not in listed:  # a run none of whose records is told apart from the others'
                    listed[number] = Run(number, plan.starts[number - 1])
                    report.runs.append(listed[number])
        report.runs.sort(key=lambda r: r.number)  # runs logging at once meet in any order


def check_file(path, encoding=None, progress=False):
    """The report of one file, its metadata file included; raises Unreadable when it cannot be read.
    A valid metadata file numbers the runs by its startLine values; where its runs overlapped in
    time, a warning names them and says how their records were told apart."""
    from . import metadata
    meta, problems = metadata.read(path)
    plan, other_plan = plans(meta.runs) if meta is not None else (None, None)
    scanner = Scanner(path, encoding, progress, plan=plan)
    for _ in scanner.records():
        pass
    if scanner.report.time_falls and other_plan is not None:  # a run without a stop logged beside the next
        plan, scanner = other_plan, Scanner(path, encoding, progress, text=scanner.text, plan=other_plan)
        for _ in scanner.records():
            pass
    report = scanner.report
    if plan is not None:
        report.warnings += [Fault(o.first_line, o.warning()) for o in plan.overlaps if o.records]
    if meta is None and not problems:
        report.warnings.append(Fault(None, f"no metadata file {escaped(metadata.path_of(path).name)}: its records have no UTC"))
    elif meta is not None:
        problems = metadata.run_problems(meta, pathlib.Path(path).name, report)
    report.faults += [Fault(None, f"metadata {problem}") for problem in problems]
    return report


def check_files(paths, encoding=None, max_faults=50):
    """Checks the files the paths give (a folder: its logs at any depth), printing each fault (at
    most max_faults a file; 0 lists all), each warning and each file's summary line; returns the
    exit status: OK, FAULTS when a file has faults, UNREADABLE when one cannot be read."""
    status = OK
    for path, problem in files_of(paths):
        if problem:
            print(problem, file=sys.stderr)
            status = UNREADABLE
            continue
        try:
            report = check_file(path, encoding, progress=True)
        except Unreadable as error:
            print(f"{escaped(error)}", file=sys.stderr)
            status = UNREADABLE
            continue
        name = escaped(path)
        for fault in report.faults[: max_faults or None]:
            print(f"{name}:{fault.line}: {fault.message}" if fault.line else f"{name}: {fault.message}")
        if max_faults and len(report.faults) > max_faults:
            print(f"{name}: ... and {len(report.faults) - max_faults} more faults (--max-faults 0 lists all)")
        for warning in report.warnings:
            print(f"{name}:{warning.line}: warning: {warning.message}" if warning.line else
                  f"{name}: warning: {warning.message}")
        print(report.summary().replace(report.path, name, 1))
        if report.faults and status == OK:
            status = FAULTS
    return status
