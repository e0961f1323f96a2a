"""Writing the tool's outputs: every file a command writes goes through here. An output is refused
when it is a file the run reads (a log, its metadata file, a schema), another log or a log's
metadata file, when a link, a folder or anything but a regular file stands at its name, or when its
folder is missing. It is written to a temporary file in its own folder and renamed into place only
when whole, so that a failure (a bad value half way, Ctrl-C, a stop signal, a full disk) leaves the
earlier file as it was and no temporary file behind."""
import contextlib
import os
import pathlib
import secrets
import signal
import sys
import threading

from . import discovery, schema
from .echo import escaped


class Refused(Exception):
    """An output the tool will not write, or could not write whole; the message is one line
    naming it."""


def _identity(path):
    """(device, inode) of the file at path, following links, or None when there is none."""
    try:
        info = os.stat(path)
    except (OSError, ValueError):
        return None
    return info.st_dev, info.st_ino


def _resolved(path):
    try:
        return pathlib.Path(os.path.realpath(path))
    except (OSError, RuntimeError, ValueError):
        return pathlib.Path(os.path.abspath(path))


class Reads:
    """The files a run reads, which its outputs must never be: by their resolved paths (a file that
    does not exist yet, such as a log's missing metadata file, included) and by file identity (a
    hard link or a link to one of them)."""

    def __init__(self, paths=()):
        self._paths, self._identities = {}, {}
        for path in paths:
            self.add(path)

    def add(self, path, what="an input of this run"):
        self._paths.setdefault(_resolved(path), what)
        identity = _identity(path)
        if identity is not None:
            self._identities.setdefault(identity, what)

    def add_log(self, path):
        """A log file and its metadata file beside it."""
        from . import metadata
        self.add(path, "a log file this run reads")
        self.add(metadata.path_of(path), f"the metadata file of {escaped(pathlib.Path(path).name)}, which this run reads")

    def what(self, path):
        """What the file at path is to this run, or None when it is none of its inputs."""
        found = self._paths.get(_resolved(path))
        identity = _identity(path)
        return found or (self._identities.get(identity) if identity is not None else None)


def refusal(out, reads=None):
    """Why out cannot be written (one line), or None."""
    out = pathlib.Path(out)
    name = escaped(out)
    if out.is_symlink():
        return f"{name}: not written: a link stands at the output's name (remove it or name another file)"
    if out.is_dir():
        return f"{name}: not written: a folder stands at the output's name"
    if out.exists() and not out.is_file():
        return f"{name}: not written: something other than a regular file stands at the output's name"
    parent = out.parent
    if not parent.is_dir():
        return f"{name}: not written: the folder {escaped(parent)} does not exist"
    if reads is not None:
        what = reads.what(out)
        if what:
            return f"{name}: not written: it is {what}"
    # A log or a log's metadata file that this run does not read is still no output's to replace.
    if out.is_file() and discovery.is_log(out):
        return f"{name}: not written: it is a log file"
    if out.suffix.lower() == ".json" and out.with_suffix(".csv").is_file() and discovery.is_log(out.with_suffix(".csv")):
        return f"{name}: not written: it is the metadata file of the log {escaped(out.with_suffix('.csv').name)}"
    return None


def reads_of(paths):
    """The files a run over the paths reads (the logs, their metadata files, the schemas): what
    its outputs must never be."""
    reads = Reads(paths)
    for name in ("velomark-log.schema.json", "velomark-log-metadata.schema.json"):
        if schema.resource(name):
            reads.add(schema.resource(name), f"the schema {name}, which this run reads")
    for path in map(pathlib.Path, paths):
        for file in discovery.walk(path).logs if path.is_dir() else [path]:
            reads.add_log(file)
    return reads


def refused(outputs, paths):
    """The Reads of the paths, or None after one line when one of the outputs cannot be written."""
    reads = reads_of(paths)
    for out in outputs:
        problem = refusal(out, reads)
        if problem:
            print(problem, file=sys.stderr)
            return None
    return reads


def refuse(outs, reads=None):
    """Raises Refused for the first of the outputs that cannot be written."""
    for out in outs:
        problem = refusal(out, reads)
        if problem:
            raise Refused(problem)


@contextlib.contextmanager
def _signals_held():
    """Ctrl-C (and a stop signal) held back for the block where the platform allows it; they
    arrive when it ends."""
    held = {signal.SIGINT, getattr(signal, "SIGTERM", signal.SIGINT)}
    if not hasattr(signal, "pthread_sigmask") or threading.current_thread() is not threading.main_thread():
        yield
        return
    before = signal.pthread_sigmask(signal.SIG_BLOCK, held)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, before)


def _stop_ends_in_order():
    """While outputs are written, a stop signal (SIGTERM) ends the tool as Ctrl-C does, through the
    cleanup (exit status 143); returns what puts the earlier handling back."""
    if not hasattr(signal, "SIGTERM") or threading.current_thread() is not threading.main_thread():
        return lambda: None

    def stop(number, frame):
        raise SystemExit(128 + number)

    before = signal.signal(signal.SIGTERM, stop)
    return lambda: signal.signal(signal.SIGTERM, before)


def _create_temporary(out, pending):
    """Creates a new empty file beside out and lists it in pending first, so that Ctrl-C at any
    moment leaves no temporary file that the cleanup does not know of."""
    while True:
        temporary = str(out.parent / f".{out.name}.{secrets.token_hex(6)}.tmp{out.suffix}")
        pending.append((out, temporary))
        try:
            os.close(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_NOFOLLOW", 0), 0o600))
            return
        except FileExistsError:
            pending.pop()  # another file's name: not ours to remove


@contextlib.contextmanager
def replacing_all(outs, reads=None):
    """Yields the paths of temporary files, one beside each output, with its suffix (writers that
    choose a format by the name keep it); when the block ends without an exception, renames each
    to its output, else removes them all. The checks of refusal() are made for every output before
    anything is written, and again just before the renames (a link or a folder planted meanwhile).
    A failure to write (a full disk) raises Refused naming the output."""
    outs = [pathlib.Path(out) for out in outs]
    refuse(outs, reads)
    pending = []  # (output, its temporary file) not yet renamed
    stop_signal = _stop_ends_in_order()
    try:
        for out in outs:
            _create_temporary(out, pending)
        yield [temporary for _, temporary in pending]
        for _, temporary in pending:
            with open(temporary, "rb+") as written:  # on the disk before it takes the output's name
                os.fsync(written.fileno())
            os.chmod(temporary, 0o666 & ~_umask())
        refuse(outs, reads)
        with _signals_held():  # the outputs change together: a signal between two renames waits
            while pending:
                os.replace(pending[0][1], pending[0][0])
                pending.pop(0)
    except OSError as error:
        failed = next((out for out, temporary in pending if error.filename in (temporary, str(out))),
                      pending[0][0] if pending else outs[0])
        raise Refused(f"{escaped(failed)}: not written: {error.strerror or error}") from None
    finally:
        with _signals_held():  # a second Ctrl-C must not cut the cleanup short
            for _, temporary in pending:
                with contextlib.suppress(OSError):
                    os.unlink(temporary)
            stop_signal()


@contextlib.contextmanager
def replacing(out, reads=None):
    """replacing_all() of one output: yields its temporary file's path."""
    with replacing_all([out], reads) as (temporary,):
        yield temporary


@contextlib.contextmanager
def opened(out, reads=None, mode="w", **options):
    """A file object to write out through, as replacing() does; text in UTF-8 unless told. A
    character UTF-8 cannot hold (a byte of a file name that is no UTF-8, which Python keeps as a
    lone surrogate) is written as its escape, \\udcff: the output stays valid UTF-8."""
    if "b" not in mode:
        options.setdefault("encoding", "utf-8")
        options.setdefault("errors", "backslashreplace")
    with replacing(out, reads) as temporary:
        with open(temporary, mode, **options) as file:
            yield file


def write_text(out, text, reads=None):
    with opened(out, reads, "w", newline="\n") as file:
        file.write(text)


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
