"""load(): log files, and folders of them at any depth, as one pandas DataFrame with the schema's
types and the keys of a study: file, session, road, driver index, logging run, line, and each
record's UTC and monotonic time from the metadata file."""
import codecs
import io
import multiprocessing
import os
import signal
import threading
import warnings

import numpy as np
import pandas as pd

from . import discovery, metadata, schema, steps
from .check import Scanner
from .echo import escaped
from .reader import encoding_name, read_data, read_text
from .runs import plans

# The keys after the 59 columns. startRoad, not road: `road` is already the column of the road
# each record's instance is on.
KEYS = ["file", "session", "startRoad", "driverIndex", "run", "line", "utc", "monotonic", "step", "stepTime"]
_PARALLEL_SIZE = 8 << 20  # bytes: from this size a file is read in parts, by worker processes and this one
_WORKERS = 4


NO_METADATA = "no metadata file"


class LogFormatError(ValueError):
    """A file holds lines that are not sound records; the message names the file and the lines."""


class InterleavedRunsWarning(UserWarning):
    """A file's metadata lists runs that logged into it at once: their records are interleaved,
    and those that more than one of the runs may hold have no run (<NA>) and no utc or monotonic
    time."""


class MetadataWarning(UserWarning):
    """A file's metadata file is missing, not valid, or disagrees with it: its records have no
    utc and monotonic time. `faulty` names the files whose metadata file is there but not valid or
    disagrees (a fault that `check` reports); a missing one is none."""

    def __init__(self, message, faulty=()):
        super().__init__(message)
        self.faulty = list(faulty)


def _read_dtypes():
    """How read_csv reads each column. Texts come as categories (each distinct text made once);
    booleans, lights and missing texts are turned afterwards."""
    dtypes, missing = {}, {}
    for field in schema.FIELDS:
        name = field["name"]
        if field["type"] == "number":
            dtypes[name] = "float64"
        elif field["type"] == "integer":
            dtypes[name] = "Int32" if field.get("missingValues", []) else "int32"
        else:
            dtypes[name] = "category"
        # The numbers' missing values, NAN among them (read_csv's own texts for it are off; INF reads as is).
        missing[name] = [v for v in field.get("missingValues", []) if field["type"] in ("number", "integer")]
    return dtypes, missing


_DTYPES, _MISSING = _read_dtypes()


def _parse(text, skip_header, data=None):
    """The records of a CSV text as a frame, read from data (the text's UTF-8 bytes) when given.
    read_csv ends a text at NUL, so NUL stands in as a character the text does not hold while it
    reads, and is put back afterwards."""
    stand_in = None
    if "\x00" in text:
        stand_in = next(chr(c) for c in range(0xE000, 0x110000) if chr(c) not in text)
        text = text.replace("\x00", stand_in)
        data = data and text.encode("utf-8")
    source = io.BytesIO(data) if data is not None else io.StringIO(text)
    frame = pd.read_csv(source, header=None, skiprows=1 if skip_header else 0, names=schema.COLUMNS,
                        dtype=_DTYPES, na_values=_MISSING, keep_default_na=False, quotechar='"', doublequote=True,
                        skip_blank_lines=True, float_precision="round_trip", engine="c", encoding="utf-8")
    if stand_in:
        for name in schema.TEXT_COLUMNS:
            frame[name] = frame[name].cat.rename_categories(lambda c: c.replace(stand_in, "\x00"))
    return frame


def _typed(frame):
    """Booleans from their two texts, lights as the set of names, host texts as strings with
    <NA> for the missing value ""."""
    for field in schema.FIELDS:
        name = field["name"]
        if field["type"] == "boolean":
            frame[name] = (frame[name] == field["trueValues"][0]).to_numpy()
        elif field["textForm"] == "light names":
            column = frame[name].cat
            names = np.empty(len(column.categories) + 1, dtype=object)
            names[:-1] = [frozenset(text.split("  ")[1:]) for text in column.categories]
            names[-1] = frozenset()  # code -1: the empty text, no light on
            frame[name] = names[column.codes.to_numpy()]
        elif field["type"] == "string":
            column = frame[name].astype("string")
            if "" in field.get("missingValues", []):
                column = column.mask(column == "")
            else:
                column = column.fillna("")
            frame[name] = column
    return frame


# The file's bytes that worker processes read their parts of: set just before they are forked,
# so they share them with the reading process instead of receiving a copy.
_SHARED_DATA = None


def _part_records(bounds, data=None):
    """The records of the whole lines data[start:stop] (of the shared bytes in a worker) as a
    frame, the line number of each counted from the part's first line (1), and the part's number
    of lines; None when the part is not UTF-8, holds a line that is neither empty nor a sound
    one-line record, or mixes line breaks (a record holds no CR, so a stray one fails it)."""
    start, stop, crlf = bounds
    data = (_SHARED_DATA if data is None else data)[start:stop]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    record = schema.RECORD.fullmatch
    lines = text.split("\n")
    lines.pop()  # each part ends with a line break
    numbers = []
    for number, line in enumerate(lines, 1):
        if crlf:
            if not line.endswith("\r"):
                return None
            line = line[:-1]
        if line:
            if not record(line):
                return None
            numbers.append(number)
    try:
        frame = _parse(text, False, data) if numbers else None
    except (ValueError, pd.errors.ParserError):
        return None
    if numbers and len(frame) != len(numbers):
        return None
    return frame, np.asarray(numbers, dtype=np.int64), len(lines)


def _joined(parts):
    """One frame of the parts' frames in their order: each text column's categories made the same
    in every part first, so that it stays one category column."""
    frames = [frame for frame, _, _ in parts if frame is not None]
    if len(frames) == 1:
        return frames[0]
    for name in schema.COLUMNS:
        if _DTYPES[name] == "category":
            categories = pd.api.types.union_categoricals([f[name] for f in frames], ignore_order=True).categories
            for f in frames:
                f[name] = f[name].cat.set_categories(categories)
    return pd.concat(frames, ignore_index=True)


def _one_line_records(data):
    """(frame, record line numbers, line count) of a UTF-8 file without a byte order mark whose
    records are each one line (no line break in a quoted text), with a sound header, ending with
    a line break, one kind of line break throughout; None when the file is not of that kind: it
    then goes through the line scanner. A long file is read in parts by worker processes and this
    one at once; a short one, or where forking is not safe (no fork, or other threads running),
    here alone."""
    global _SHARED_DATA
    header_end = data.find(b"\n")
    if header_end < 0 or not data.endswith(b"\n") or data.startswith(codecs.BOM_UTF8):
        return None
    crlf = data[header_end - 1:header_end] == b"\r"
    if data[:header_end - crlf] != schema.HEADER.encode("ascii"):
        return None
    cuts = [header_end + 1]
    workers = min(_WORKERS, os.cpu_count() or 1)
    parallel = len(data) >= _PARALLEL_SIZE and workers > 1 and threading.active_count() == 1 and \
        "fork" in multiprocessing.get_all_start_methods()
    if parallel:
        for share in range(1, workers):
            cut = data.find(b"\n", max(cuts[0], len(data) * share // workers)) + 1
            if cut > cuts[-1] and cut < len(data):
                cuts.append(cut)
    cuts.append(len(data))
    bounds = [(a, b, crlf) for a, b in zip(cuts, cuts[1:])]
    pool = None
    try:
        if len(bounds) > 1:  # no other thread runs: the shared bytes are this call's
            _SHARED_DATA = data
            # Ctrl-C is this process's to answer: a worker it stopped would leave its part unsent.
            pool = multiprocessing.get_context("fork").Pool(len(bounds) - 1, initializer=signal.signal,
                                                            initargs=(signal.SIGINT, signal.SIG_IGN))
            pending = pool.map_async(_part_records, bounds[1:])
        parts = [_part_records(bounds[0], data)]
        if pool is not None:
            while not pending.ready():  # in short waits: a signal that lands on another thread wakes no long one
                pending.wait(0.2)
            parts += pending.get()
    finally:
        _SHARED_DATA = None
        if pool is not None:
            pool.terminate()
            pool.join()
    if any(part is None for part in parts):
        return None
    numbers, first = [], 2
    for _, part_numbers, line_count in parts:
        numbers.append(part_numbers + (first - 1))
        first += line_count
    numbers = np.concatenate(numbers)
    if not len(numbers):
        return None
    return _joined(parts), numbers, first - 1


class _Runs:
    """What metadata.run_problems needs of a check report, from a file read in one piece."""

    class Run:
        def __init__(self, number, first_line, last_line):
            self.number, self.first_line, self.last_line = number, first_line, last_line

    def __init__(self, line_count, numbers, runs, time_falls):
        self.lines, self.time_falls = line_count, time_falls
        if isinstance(runs, pd.arrays.IntegerArray):  # runs that logged at once: the records of a known run
            known = ~runs.isna()
            numbers, runs = numbers[known], runs[known].to_numpy("int32")
        edges = np.flatnonzero(np.diff(runs)) + 1
        starts, ends = np.r_[0, edges], np.r_[edges, len(runs)] - 1
        self.runs = [self.Run(int(runs[s]), int(numbers[s]), int(numbers[e])) for s, e in zip(starts, ends)] \
            if len(runs) else []


def _run_numbers(time, numbers, plan):
    """Each record's run, and the lines where Time falls back inside a run: the runs by the
    metadata's runs when given (plan), else each from where Time falls back."""
    # Built to the records' length: np.r_[False, ...] would give a file of no records one phantom entry.
    falls = np.zeros(len(time), dtype=bool)
    falls[1:] = time[1:] < time[:-1]
    if plan is None:
        return falls.cumsum().astype("int32") + 1, []
    if plan.overlaps:  # runs that logged at once: record by record, as check does
        plan.reset()
        assigned = [plan.run_of(line, t) for line, t in zip(numbers.tolist(), time.tolist())]
        return _run_column([run for run, _ in assigned]), [line for line, (_, fell) in zip(numbers.tolist(), assigned) if fell]
    runs = np.searchsorted(np.asarray(plan.starts), numbers, side="right").astype("int32")
    same_run = np.zeros(len(runs), dtype=bool)
    same_run[1:] = runs[1:] == runs[:-1]
    inside = falls & same_run
    return runs, numbers[inside].tolist()


def _run_column(runs):
    """The runs of a file's records as int32, or as Int32 with <NA> for the records of runs that
    logged at once that the file does not tell apart."""
    if None in runs:
        return pd.array(runs, dtype="Int32")
    return np.asarray(runs, dtype="int32")


def _fault_message(path, faults):
    listed = "; ".join(str(f) for f in faults[:3]) + ("; ..." if len(faults) > 3 else "")
    return (f"{escaped(path)}: {len(faults)} fault{'s' if len(faults) > 1 else ''} ({listed}); "
            f"`velomark-log check` lists them")


def _records(path, errors, encoding, progress, plan, other_plan):
    """The file's records as a frame with `run` and `line`, a report of its runs, and the plan
    that numbered them: plan (of the metadata's runs) when given, other_plan when plan finds Time
    falling back inside a run and other_plan is given."""
    data = read_data(path)
    quick = _one_line_records(data) if encoding is None or encoding_name(path, encoding) == "utf-8" else None
    if quick is not None:
        frame, numbers, line_count = quick
        runs, time_falls = _run_numbers(frame["Time"].to_numpy(), numbers, plan)
        if time_falls and other_plan is not None:  # a run without a stop logged beside the next
            plan = other_plan
            runs, time_falls = _run_numbers(frame["Time"].to_numpy(), numbers, plan)
        frame["run"], frame["line"] = runs, numbers
        return frame, _Runs(line_count, numbers, runs, time_falls), plan
    text = read_text(path, encoding, data)
    for plan in (plan, other_plan):
        scanner = Scanner(path, encoding, progress, text=text, plan=plan)
        texts, numbers, runs = [], [], []
        for number, record, run in scanner.records():
            texts.append(record)
            numbers.append(number)
            runs.append(run)
        if not scanner.report.time_falls or other_plan is None:
            break
    faults = scanner.report.faults
    if faults:
        if errors == "raise":
            raise LogFormatError(_fault_message(path, faults))
        warnings.warn(_fault_message(path, faults) + "; those lines are left out", stacklevel=4)
    if not texts:
        frame = pd.DataFrame({n: pd.Series(dtype=_DTYPES[n]) for n in schema.COLUMNS})
    elif not faults:  # every line is the header, a record or empty: the file's own text reads as it is
        frame = _parse(text.text, True, text.data)
    else:
        frame = _parse("\n".join(texts) + "\n", skip_header=False)
    frame["run"] = _run_column(runs)
    frame["line"] = np.asarray(numbers, dtype="int64")
    return frame, scanner.report, plan


def _times(frame, path, name, meta, invalid, report, problems):
    """Adds utc and monotonic; returns the file's session, road and driver index. Notes in problems
    why a file's records have no UTC."""
    entries = None
    if meta is None:
        problems.append((name, invalid[0] if invalid else NO_METADATA))
    else:
        disagreeing = metadata.run_problems(meta, path.name, report)
        if disagreeing:
            problems.append((name, disagreeing[0]))
        else:
            entries = dict(enumerate(meta.runs, 1))
    time = frame["Time"].to_numpy()
    if entries:
        unknown = frame["run"].isna().to_numpy()  # of runs that logged at once, not told which
        runs = pd.Series(frame["run"].fillna(0).to_numpy("int32") if unknown.any() else frame["run"].to_numpy())
        start_ns = runs.map({run: pd.Timestamp(e["startUtc"]).value for run, e in entries.items()} | {0: 0}).to_numpy("int64")
        # A Time that takes the start past what a time of nanoseconds holds (about the year 2262)
        # has no UTC, rather than one wrapped round into another year.
        with np.errstate(invalid="ignore"):
            fits = np.abs(start_ns + time * 1e9) < 9.2e18
        offsets = pd.to_timedelta(np.where(fits, time, 0.0), unit="s").to_numpy().view("int64")
        frame["utc"] = pd.to_datetime(np.where(fits, start_ns + offsets, np.iinfo(np.int64).min), utc=True)
        frame["monotonic"] = runs.map({run: float(e["monotonicStart"]) for run, e in entries.items()}).to_numpy() + time
        if unknown.any():
            frame.loc[unknown, "utc"] = pd.NaT
            frame.loc[unknown, "monotonic"] = np.nan
    else:
        frame["utc"] = pd.Series(pd.NaT, index=frame.index, dtype="datetime64[ns, UTC]")
        frame["monotonic"] = np.full(len(frame), np.nan)
    if meta is not None:
        return meta.data["session"], meta.data["road"], meta.data["driverIndex"]
    parts = discovery.NAME.fullmatch(path.name)
    return (parts["session"], parts["road"], int(parts["index"])) if parts else (None, None, None)


def _with_keys(frames, keys):
    """One frame of the files' frames, with each file's keys repeated over its records."""
    if len(frames) > 1:
        frame = pd.concat(frames, ignore_index=True)
    else:
        frame = frames[0]
        frame.index = pd.RangeIndex(len(frame))
    owner = np.repeat(np.arange(len(frames)), [len(f) for f in frames])
    # Inserted in place before run: no copy of the 59 columns.
    for at, (column, values) in enumerate(zip(("file", "session", "startRoad", "driverIndex"), zip(*keys))):
        picked = np.asarray(values + (None,), dtype=object)[owner]
        frame.insert(len(schema.COLUMNS) + at, column,
                     pd.array(picked, dtype="Int32" if column == "driverIndex" else "string"))
    frame.index.name = "record"
    return frame


def log_files(folder):
    """The log files in a folder and every folder below it, in path order (within a folder, the
    order of their start times); .csv files that are no logs are passed over."""
    return discovery.walk(folder).logs


def _named_files(paths):
    """(path, key) for each log file the paths give, once each, the keys unique among them
    (discovery.named_logs); a line for the .csv files passed over in a folder is a warning."""
    notes = []
    named = discovery.named_logs(paths, notes)
    for note in notes:
        warnings.warn(note, stacklevel=3)
    return named


def load(*paths, errors="raise", encoding=None, progress=False):
    """Log files, and folders of them at any depth, as one DataFrame: the 59 columns with the
    schema's types (numbers float64, integers int32, ID Int32 with <NA> without a model, booleans
    bool, host texts string with <NA> for an empty Model, trailer or road, lightState a frozenset of
    light names), then the keys:

    file        the file's key, unique among the inputs: its name for a file given by name, its
                path from the folder for a file found in a folder; when two files would share
                a key (A/Log_X.csv and B/Log_X.csv given as the folders A and B), every file's
                key is its path from the common parent of all the inputs (A/Log_X.csv, ...)
    session, startRoad, driverIndex
                the session, road and driver index of the run that made the file (from its
                metadata file, else from the file name)
    run         the logging run in its file, from 1, as `check` numbers them: by the metadata's
                startLine values, else where Time falls back. Where the metadata's runs
                logged into the file at once, a record that more than one of them may hold has
                no run: the column is then Int32 with <NA> for those records (and no utc or
                monotonic), and an InterleavedRunsWarning names the file
    line        the record's line number in its file
    utc         the record's time in UTC (tz-aware): its run's startUtc + Time
    monotonic   seconds on the machine's monotonic clock: its run's monotonicStart + Time
    step        the host's step in the run, from 1: a new one begins at a record whose ID has
                already appeared in the current step (a record without an ID never begins one)
    stepTime    the Time of the step's first record

    utc and monotonic are missing (NaT, NaN) for a file without a valid metadata file that agrees
    with it; a MetadataWarning names those files. The index is the record's number in the frame.
    errors="raise" (default) raises LogFormatError when a file holds a fault that `check` reports;
    errors="skip" leaves those lines out with a warning. In a folder, the .csv files that are no
    logs (neither the log's header nor the plug-in's file name) are passed over with a warning
    that counts them; a folder or file that cannot be read, or a file given by name that is no
    log, raises reader.Unreadable naming it. A file whose bytes are UTF-8 but for a few is read as
    UTF-8 with those bytes as code page 1252, with a reader.MixedEncoding warning."""
    if errors not in ("raise", "skip"):
        raise ValueError("errors must be 'raise' or 'skip'")
    if not paths:
        raise TypeError("load() needs at least one file or folder")
    problems, frames, keys = [], [], []
    for path, name in _named_files(paths):
        meta, invalid = metadata.read(path)
        frame, report, plan = _records(path, errors, encoding, progress, *(plans(meta.runs) if meta else (None, None)))
        for overlap in plan.overlaps if plan is not None else ():
            if overlap.records:
                warnings.warn(InterleavedRunsWarning(f"{escaped(name)}: {overlap.warning()}"), stacklevel=2)
        keys.append((name,) + _times(_typed(frame), path, name, meta, invalid, report, problems))
        frames.append(frame)
    if problems:
        listed = "; ".join(f"{escaped(name)} ({reason})" for name, reason in problems[:5])
        more = f"; and {len(problems) - 5} more" if len(problems) > 5 else ""
        faulty = [name for name, reason in problems if reason != NO_METADATA]
        warnings.warn(MetadataWarning(f"no utc or monotonic time for the records of {len(problems)} "
                                      f"file{'s' if len(problems) != 1 else ''}: {listed}{more}", faulty),
                      stacklevel=2)
    return steps.add_steps(_with_keys(frames, keys))
