"""load(): a log file, or a folder of them, as one pandas DataFrame with the schema's types."""
import io
import pathlib
import warnings

import numpy as np
import pandas as pd

from . import schema
from .check import Scanner

_CHUNK = 100_000


class LogFormatError(ValueError):
    """A file holds lines that are not sound records; the message names the file and the lines."""


def _read_dtypes():
    """How read_csv reads each column; booleans, lights and missing values are turned afterwards."""
    dtypes, missing = {}, {}
    for field in schema.FIELDS:
        name = field["name"]
        if field["type"] == "number":
            dtypes[name] = "float64"
        elif field["type"] == "integer":
            dtypes[name] = "Int32" if field.get("missingValues", []) else "int32"
        else:
            dtypes[name] = "object"
        missing[name] = [v for v in field.get("missingValues", []) if field["type"] in ("number", "integer")]
        if field["type"] == "number":
            missing[name].append("NAN")  # read_csv's own texts for not-a-number are off; INF reads as is
    return dtypes, missing


_DTYPES, _MISSING = _read_dtypes()


def _chunk_frame(texts):
    frame = pd.read_csv(io.StringIO("\n".join(texts) + "\n"), header=None, names=schema.COLUMNS,
                        dtype=_DTYPES, na_values=_MISSING, keep_default_na=False, quotechar='"',
                        doublequote=True, skip_blank_lines=False, float_precision="round_trip",
                        engine="c")
    return frame


def _typed(frame):
    """Booleans from their two texts, lights as the set of names, host texts as strings with
    <NA> for the missing value ""."""
    for field in schema.FIELDS:
        name = field["name"]
        if field["type"] == "boolean":
            frame[name] = frame[name] == field["trueValues"][0]
        elif field["textForm"] == "light names":
            cache = {text: frozenset(text.split("  ")[1:]) for text in frame[name].unique()}
            frame[name] = frame[name].map(cache)
        elif field["type"] == "string":
            column = frame[name].astype("string")
            if "" in field.get("missingValues", []):
                column = column.mask(column == "")
            frame[name] = column
    return frame


def _load_file(path, errors, encoding, progress):
    scanner = Scanner(path, encoding, progress)
    texts, numbers, runs, frames = [], [], [], []
    for number, text, run in scanner.records():
        texts.append(text)
        numbers.append(number)
        runs.append(run)
        if len(texts) == _CHUNK:
            frames.append(_chunk_frame(texts))
            texts = []
    faults = scanner.report.faults
    if faults:
        listed = "; ".join(str(f) for f in faults[:3]) + ("; ..." if len(faults) > 3 else "")
        message = f"{path}: {len(faults)} fault{'s' if len(faults) > 1 else ''} ({listed}); `velomark-log check` lists them"
        if errors == "raise":
            raise LogFormatError(message)
        warnings.warn(message + "; those lines are left out", stacklevel=3)
    if texts or not frames:
        frames.append(_chunk_frame(texts) if texts else
                      pd.DataFrame({n: pd.Series(dtype=_DTYPES[n]) for n in schema.COLUMNS}))
    frame = pd.concat(frames, ignore_index=True) if len(frames) > 1 else frames[0]
    frame = _typed(frame)
    frame["run"] = np.asarray(runs, dtype="int32")
    frame.index = pd.Index(np.asarray(numbers, dtype="int64"), name="line")
    return frame


def log_files(folder):
    """The log files of a folder, in name order (which is the order of their start times)."""
    return sorted(p for p in pathlib.Path(folder).glob("*.csv") if p.is_file())


def load(path, errors="raise", encoding=None, progress=False):
    """A log file as a DataFrame: the 59 columns with the schema's types (numbers float64, integers
    int32, ID Int32 with <NA> without a model, booleans bool, host texts string with <NA> for an
    empty Model, trailer or road, lightState a frozenset of light names), then `run`, the number of
    the logging run (from 1) in its file. The index is the line number in the file.

    A folder gives its *.csv files in one frame, with a `file` column (the file name) before `run`.
    errors="raise" (default) raises LogFormatError when a file holds a fault that `check` reports;
    errors="skip" leaves those lines out with a warning."""
    if errors not in ("raise", "skip"):
        raise ValueError("errors must be 'raise' or 'skip'")
    path = pathlib.Path(path)
    if not path.is_dir():
        return _load_file(path, errors, encoding, progress)
    frames = []
    for file in log_files(path):
        frame = _load_file(file, errors, encoding, progress)
        frame.insert(len(schema.COLUMNS), "file", pd.Series(file.name, index=frame.index, dtype="string"))
        frames.append(frame)
    if not frames:
        raise FileNotFoundError(f"{path}: no .csv files in this folder")
    return pd.concat(frames)
