"""Reading a log file as its header and records: the file read once, its text encoding, the line
breaks, host texts quoted over several lines, and the progress line on a terminal."""
import codecs
import os
import stat
import sys
import threading
import time
import warnings

from .echo import escaped

ENCODINGS = ("utf-8", "cp1252", "latin-1")

# Byte order marks the plug-in never writes, longest first (UTF-32 LE begins like UTF-16 LE).
_BOMS = ((codecs.BOM_UTF32_LE, "utf-32-le", "UTF-32 little-endian"), (codecs.BOM_UTF32_BE, "utf-32-be", "UTF-32 big-endian"),
         (codecs.BOM_UTF8, "utf-8", "UTF-8 with a byte order mark"),
         (codecs.BOM_UTF16_LE, "utf-16-le", "UTF-16 little-endian"), (codecs.BOM_UTF16_BE, "utf-16-be", "UTF-16 big-endian"))


# Each byte as code page 1252 reads it; the five bytes it leaves undefined as Latin-1 reads them.
_CP1252 = [bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in range(256)]


class MixedEncoding(UserWarning):
    """A file is UTF-8 but for some bytes, which are read as code page 1252 characters."""


class _StrayBytes:
    """The error handler that reads a byte that is not UTF-8 as code page 1252, and counts them."""

    _lock = threading.Lock()

    def __init__(self):
        self.count, self.first = 0, None

    def __call__(self, error):
        if self.first is None:
            self.first = error.start
        self.count += error.end - error.start
        return "".join(_CP1252[b] for b in error.object[error.start:error.end]), error.end

    def decode(self, data):
        with self._lock:
            _StrayBytes.current = self
            return data.decode("utf-8", errors="velomark-stray-bytes")


codecs.register_error("velomark-stray-bytes", lambda error: _StrayBytes.current(error))


def _mixed(path, data):
    """The text of bytes that are not all UTF-8: UTF-8 with its stray bytes read as code page 1252
    when the bytes hold UTF-8's sequences of several bytes (one Latin-1 byte in a UTF-8 log must not
    turn every other accent into two characters), else None (the file is another encoding)."""
    strays = _StrayBytes()
    text = strays.decode(data)
    if len(text) == len(data):  # no sequence of several bytes read as one character: not UTF-8
        return None
    line = data.count(b"\n", 0, strays.first) + 1
    warnings.warn(MixedEncoding(f"{path}:{line}: {mixed_note(strays.count)}"), stacklevel=3)
    return Text(text, "utf-8", None, None, mixed=(strays.count, line))


def mixed_note(count):
    return (f"{count} byte{'s' if count != 1 else ''} not valid UTF-8 in a file otherwise UTF-8 (the first on "
            "this line), read as code page 1252 characters and the rest as UTF-8")


class Unreadable(Exception):
    """The file cannot be read at all (missing, a folder, no permission, not a regular file)."""


class Text:
    """A whole file's text: `text`, the `encoding` it was read with, `data` (the bytes, kept when
    they are the text's UTF-8 or ASCII form), `bom`, the name of a byte order mark it began with,
    and `mixed`, (count, first line) of the bytes read as code page 1252 in a file otherwise UTF-8."""

    def __init__(self, text, encoding, data=None, bom=None, mixed=None):
        self.text, self.encoding, self.data, self.bom, self.mixed = text, encoding, data, bom, mixed


def read_data(path):
    """The file's bytes, read once; raises Unreadable when it cannot be read (missing, a folder,
    no permission, not a regular file: a FIFO is never waited on)."""
    path = str(path)
    try:
        # Without blocking: a FIFO or device at a log's name must not hang the reader.
        descriptor = os.open(path, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0))
    except OSError as error:
        raise Unreadable(f"{path}: {error.strerror or error}") from None
    with os.fdopen(descriptor, "rb") as file:
        mode = os.fstat(descriptor).st_mode
        if stat.S_ISDIR(mode):
            raise Unreadable(f"{path}: is a folder")
        if not stat.S_ISREG(mode):
            raise Unreadable(f"{path}: not a regular file")
        try:
            data = file.read()
        except OSError as error:
            raise Unreadable(f"{path}: {error.strerror or error}") from None
    return data


def read_text(path, encoding=None, data=None):
    """Reads the file once (or takes its bytes as data, when read already): UTF-8 when every byte
    sequence is valid UTF-8 (plain ASCII included); UTF-8 with its stray bytes read as code page
    1252 when it holds UTF-8's sequences of several bytes and other bytes too (a MixedEncoding
    warning says where); else the Windows code page 1252, else Latin-1, which reads any byte. A byte
    order mark names its encoding, which is then used (and reported by `check`, since the plug-in
    writes none)."""
    data = read_data(path) if data is None else data
    path = str(path)
    bom = next(((mark, codec, name) for mark, codec, name in _BOMS if data.startswith(mark)), None)
    if encoding is None and bom is not None:
        try:
            return Text(data[len(bom[0]):].decode(bom[1]), bom[1], None, bom[2])
        except UnicodeDecodeError:
            pass
    for name in ((encoding,) if encoding else ENCODINGS):
        try:
            text = data.decode(name)
        except UnicodeDecodeError:
            if encoding:
                raise Unreadable(f"{path}: not valid {encoding}") from None
            mixed = _mixed(path, data) if name == "utf-8" else None
            if mixed is not None:
                return mixed
            continue
        except LookupError:  # no such codec, or one that is no text encoding (rot13, zlib)
            raise Unreadable(f"{path}: no such encoding: {encoding}") from None
        keep = data if codecs.lookup(name).name == "utf-8" and not data.startswith(codecs.BOM_UTF8) else None
        return Text(text, name, keep, bom[2] if bom else None)
    raise AssertionError("Latin-1 reads any byte")


def encoding_name(path, encoding):
    """The codec's own name for an encoding the user gave for path; Unreadable when there is none."""
    try:
        return codecs.lookup(encoding).name
    except LookupError:
        raise Unreadable(f"{path}: no such encoding: {encoding}") from None


def _quoted_end(text, i):
    """Where a quoted field whose text starts at i ends: just after its closing quote (a lone
    double quote; two stand for one inside), or -1 while it is still open."""
    while True:
        close = text.find('"', i)
        if close < 0:
            return -1
        if not text.startswith('"', close + 1):
            return close + 1
        i = close + 2


def split_fields(text):
    """The fields of one record text as written, quotes included. A field that starts with a double
    quote is quoted text, which ends at the next lone double quote (and then at the next comma);
    any other field ends at the next comma. Returns the fields and whether the text is complete
    (False while a quoted field is still open)."""
    if '"' not in text:
        return text.split(","), True
    fields, i, n = [], 0, len(text)
    while True:
        start = i
        if i < n and text[i] == '"':
            i = _quoted_end(text, i + 1)
            if i < 0:
                fields.append(text[start:])
                return fields, False
        comma = text.find(",", i)
        if comma < 0:
            fields.append(text[start:])
            return fields, True
        fields.append(text[start:comma])
        i = comma + 1


def _ends_open(text, quoted):
    """Whether a quoted field is still open at the end of text, which starts inside an open quoted
    field when quoted is True (the rest of a record begun on an earlier line), else at a field's
    start. The same rules as split_fields; each character is looked at once."""
    i, n = 0, len(text)
    if not quoted and n and text[0] == '"':
        quoted, i = True, 1
    while True:
        if quoted:
            i = _quoted_end(text, i)
            if i < 0:
                return True
        comma = text.find(",", i)
        if comma < 0:
            return False
        i = comma + 1
        quoted = i < n and text[i] == '"'
        i += quoted


def unquote(field):
    """The value of a field as split_fields gives it."""
    if len(field) >= 2 and field[0] == '"' and field[-1] == '"':
        return field[1:-1].replace('""', '"')
    return field


class Progress:
    """One line on standard error, rewritten in place, while a long file (LONG_FILE characters or
    more) is read; only on a terminal."""

    LONG_FILE = 8 << 20

    def __init__(self, path, size, enabled):
        self.path, self.size = path, max(size, 1)
        self.enabled = enabled and size >= self.LONG_FILE
        self.shown = False
        self.next_time = 0.0

    def update(self, lines, characters):
        if not self.enabled:
            return
        now = time.monotonic()
        if now < self.next_time:
            return
        self.next_time = now + 0.2
        share = min(100, 100 * characters // self.size)
        sys.stderr.write(f"\r{escaped(self.path)}: {share}% ({lines} lines)\x1b[K")
        sys.stderr.flush()
        self.shown = True

    def done(self):
        if self.shown:
            sys.stderr.write("\r\x1b[K")
            sys.stderr.flush()


class Line:
    """One record, header or empty line of the file: where it starts, its text without the final
    line break, and how that break looked ("\\n", "\\r\\n", or "" for a last line without one)."""

    __slots__ = ("number", "text", "ending", "complete")

    def __init__(self, number, text, ending, complete=True):
        self.number, self.text, self.ending, self.complete = number, text, ending, complete


def lines(path, text, progress=False):
    """The lines of a file's text, a record whose quoted text holds line breaks joined into one
    Line. Linear in the text's length however many line breaks a quoted text holds."""
    meter = Progress(path, len(text), progress and sys.stderr.isatty())
    pieces = text.split("\n")
    last = len(pieces) - 1
    if pieces[last] == "":
        pieces.pop()  # the text after the final line break: no line
    has_quotes = '"' in text
    characters, pending, parts = 0, None, None
    for index, raw in enumerate(pieces):
        number = index + 1
        if not number & 0xFFFF:
            meter.update(number, characters)
        characters += len(raw) + 1
        ending = "\n" if index < last else ""
        if ending and raw.endswith("\r"):
            raw, ending = raw[:-1], "\r\n"
        if pending is not None:
            parts.append(raw)
            if _ends_open(raw, True):
                parts.append(ending)
                continue
            pending.text, pending.ending = "".join(parts), ending
            pending, line = None, pending
            yield line
            continue
        if has_quotes and '"' in raw and _ends_open(raw, False):
            pending, parts = Line(number, None, None), [raw, ending]
            continue
        yield Line(number, raw, ending)
    if pending is not None:  # the file ends inside a quoted text
        pending.text, pending.ending, pending.complete = "".join(parts[:-1]), parts[-1], False
        yield pending
    meter.done()
