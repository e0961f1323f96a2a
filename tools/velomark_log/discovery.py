"""Which files are logs: in a folder at any depth, the .csv files that begin with the log's header
or carry the plug-in's file name (a summary's CSV or another table beside the logs is passed over
and counted); a file given by name that is neither gets one line saying so. Folders and files
that cannot be read are named, never skipped without a word. Each log's key (the `file` column of
load) is unique among all the inputs of one run."""
import codecs
import os
import pathlib
import re

from . import schema
from .echo import escaped, warn
from .reader import Unreadable

# Log_<local time>_<road>_<driver index>_<session>_.csv, as the plug-in names its files (export/ExportPath.cpp;
# tests/tools/test_format_facts.py holds the two together): the road may hold "_", the index is digits.
NAME = re.compile(r"Log_\d{14}_(?P<road>.*?)_(?P<index>\d+)_(?P<session>.*)_\.csv", re.DOTALL)
_HEADER = schema.HEADER.encode("ascii")
_FIRST_LINE = 64 << 10  # bytes read to tell a log by its first line
_BOMS = (codecs.BOM_UTF8, codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE)


def _reason(error):
    if isinstance(error, OSError):
        return error.strerror or str(error)
    return str(error)


def _begins_like_a_log(path, named):
    """Whether the file's first bytes are the log's header, or the start of it (a header cut short;
    when named, an empty file too), after a byte order mark or as UTF-16; or its first line is a
    record (a log whose header is missing)."""
    try:
        with open(path, "rb") as file:
            head = file.read(_FIRST_LINE)
    except OSError:
        return True  # it is named as unreadable when it is read
    for mark in _BOMS:
        if head.startswith(mark):
            head = head[len(mark):]
            break
    first = head.split(b"\n", 1)[0].rstrip(b"\r")
    plain = first.replace(b"\x00", b"")
    return plain.startswith(b"Time,") or (bool(plain) or named) and _HEADER.startswith(plain) or \
        bool(schema.RECORD.fullmatch(first.decode("latin-1")))


def is_log(path, named=False):
    """Whether the file is a log: the plug-in's name or a log's first line. An empty file is one
    only when named (given by name, or by the plug-in's name): in a folder it is passed over."""
    path = pathlib.Path(path)
    return bool(NAME.fullmatch(path.name)) or _begins_like_a_log(path, named)


def not_a_log(path):
    """Why a file given by name is no log (one line), or None when it is one or may be one."""
    path = pathlib.Path(path)
    if not path.is_file() or is_log(path, named=True):
        return None
    name = escaped(path)
    if path.suffix.lower() == ".json" and path.with_suffix(".csv").is_file():
        return f"{name}: not a log file (its log is {escaped(path.with_suffix('.csv').name)})"
    return (f"{name}: not a log file: it begins neither with the log's header nor is it named as the "
            "plug-in names its logs (Log_<14 digits>_..._.csv)")


class Found:
    """What a folder holds: `logs` in path order (within a folder, the order of their start
    times), `passed_over` the .csv files that are no logs, `unreadable` (path, reason) of the
    folders and files that could not be read."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.logs, self.passed_over, self.unreadable = [], [], []

    def notes(self):
        """One line for the .csv files passed over, or none."""
        if not self.passed_over:
            return []
        count = len(self.passed_over)
        listed = ", ".join(escaped(p.relative_to(self.folder).as_posix()) for p in self.passed_over[:3])
        return [f"{escaped(self.folder)}: {count} .csv file{'s' if count != 1 else ''} passed over, not "
                f"log{'s' if count != 1 else ''} (neither the log's header nor a log's name): {listed}"
                + (", ..." if count > 3 else "")]

    def problems(self):
        """One line for each folder or file that could not be read."""
        return [f"{escaped(path)}: cannot be read ({reason}): its logs are left out" for path, reason in self.unreadable]


def walk(folder):
    """The Found of a folder and every folder below it (links to folders are not followed)."""
    found = Found(folder)
    root = found.folder

    def unreadable(error):
        found.unreadable.append((pathlib.Path(error.filename or root), _reason(error)))

    for where, folders, files in os.walk(root, onerror=unreadable):
        folders.sort()
        base = pathlib.Path(where)
        for name in files:
            if not name.endswith(".csv"):
                continue
            path = base / name
            try:
                if not path.is_file():
                    os.stat(path)  # a dangling link or a link loop: its error names it
                    found.unreadable.append((path, "not a regular file"))
                    continue
            except (OSError, RuntimeError) as error:
                found.unreadable.append((path, _reason(error)))
                continue
            (found.logs if is_log(path) else found.passed_over).append(path)
    order = lambda p: p.relative_to(root).parts  # noqa: E731
    found.logs.sort(key=order)
    found.passed_over.sort(key=order)
    found.unreadable.sort()
    return found


def files_of(paths):
    """The files named and a problem line for each: a folder stands for its logs at any depth
    (a line names each folder or file in it that cannot be read, and a warning counts the .csv
    files passed over as no logs); a file given by name that is no log has its line. A log reached
    twice (through a link or a second argument) is given once, as load reads it once."""
    taken = set()

    def first_time(file):
        try:
            identity = _identity(file)
        except Unreadable:  # told when the file is read
            return True
        if identity in taken:
            return False
        taken.add(identity)
        return True

    for path in paths:
        path = pathlib.Path(path)
        if path.is_dir():
            found = walk(path)
            for note in found.notes():
                warn(note)
            for problem in found.problems():
                yield path, problem
            if not found.logs and not found.unreadable:
                yield path, f"{escaped(path)}: no log files in this folder or below it"
            for file in found.logs:
                if first_time(file):
                    yield file, None
        else:
            problem = not_a_log(path)
            if problem or first_time(path):
                yield path, problem


def _identity(path):
    try:
        info = os.stat(path)
        return info.st_dev, info.st_ino
    except (OSError, ValueError) as error:
        raise Unreadable(f"{escaped(path)}: {_reason(error)}") from None


def named_logs(paths, notes=None):
    """(path, key) of each log the paths give, once each (a file reached twice, through a link or
    a second argument, is read once). A file given by name is taken as it is; a folder gives its
    logs at any depth. The key is the file's name for a file given by name and its path from the
    folder for a file found in a folder; when two files of one run would share a key, every key
    is instead the file's path from the common parent of all the inputs. Raises Unreadable for a
    folder holding no log or holding a folder or file that cannot be read, and for a file given
    by name that is no log; notes (a list) receives a line for the .csv files passed over."""
    taken, named = set(), []
    for given in paths:
        path = pathlib.Path(given)
        if path.is_dir():
            found = walk(path)
            if found.unreadable:
                raise Unreadable("; ".join(found.problems()))
            if notes is not None:
                notes += found.notes()
            if not found.logs:
                skipped = f" ({len(found.passed_over)} .csv files that are no logs passed over)" if found.passed_over else ""
                raise Unreadable(f"{escaped(path)}: no log files in this folder or below it{skipped}")
            files = [(file, path, file.relative_to(path).as_posix()) for file in found.logs]
        else:
            problem = not_a_log(path)
            if problem:
                raise Unreadable(problem)
            files = [(path, path.parent, path.name)]
        for file, base, key in files:
            identity = _identity(file)
            if identity not in taken:
                taken.add(identity)
                named.append((file, base, key))
    keys = [key for _, _, key in named]
    if len(set(keys)) == len(keys):
        return [(file, key) for file, _, key in named]
    absolute = [pathlib.Path(os.path.abspath(file)) for file, _, _ in named]
    try:
        common = pathlib.Path(os.path.commonpath([os.path.abspath(base) for _, base, _ in named]))
        return [(file, path.relative_to(common).as_posix()) for (file, _, _), path in zip(named, absolute)]
    except ValueError:  # no common parent (two drives)
        return [(file, path.as_posix()) for (file, _, _), path in zip(named, absolute)]
