"""Reading a log file as its header and records: the text encoding, the line breaks, host texts
quoted over several lines, and the progress line on a terminal."""
import codecs
import os
import sys
import time

ENCODINGS = ("utf-8", "cp1252", "latin-1")


class Unreadable(Exception):
    """The file cannot be read at all (missing, a folder, no permission)."""


def detect_encoding(path):
    """UTF-8 when every byte sequence is valid UTF-8 (plain ASCII included), else the Windows code
    page 1252, else Latin-1, which reads any byte."""
    for encoding in ENCODINGS[:-1]:
        decoder = codecs.getincrementaldecoder(encoding)()
        try:
            with open(path, "rb") as file:
                while chunk := file.read(1 << 20):
                    decoder.decode(chunk)
                decoder.decode(b"", final=True)
            return encoding
        except UnicodeDecodeError:
            continue
        except OSError as error:
            raise Unreadable(f"{path}: {error.strerror or error}") from None
    return ENCODINGS[-1]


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
            i += 1
            while True:
                close = text.find('"', i)
                if close < 0:
                    fields.append(text[start:])
                    return fields, False
                if text.startswith('"', close + 1):
                    i = close + 2
                    continue
                i = close + 1
                break
        comma = text.find(",", i)
        if comma < 0:
            fields.append(text[start:])
            return fields, True
        fields.append(text[start:comma])
        i = comma + 1


def unquote(field):
    """The value of a field as split_fields gives it."""
    if len(field) >= 2 and field[0] == '"' and field[-1] == '"':
        return field[1:-1].replace('""', '"')
    return field


class Progress:
    """One line on standard error, rewritten in place, while a long file (LONG_FILE bytes or more)
    is read; only on a terminal."""

    LONG_FILE = 8 << 20

    def __init__(self, path, enabled):
        self.path = path
        self.size = os.path.getsize(path) if enabled else 0
        self.enabled = enabled and self.size >= self.LONG_FILE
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
        sys.stderr.write(f"\r{self.path}: {share}% ({lines} lines)\x1b[K")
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


def lines(path, encoding=None, progress=False):
    """The file's lines, with a record whose quoted text holds line breaks joined into one Line.
    Yields the encoding first, then Line objects."""
    if os.path.isdir(path):
        raise Unreadable(f"{path}: is a folder")
    encoding = encoding or detect_encoding(path)
    yield encoding
    meter = Progress(path, progress and sys.stderr.isatty())
    try:
        file = open(path, encoding=encoding, newline="\n")
    except OSError as error:
        raise Unreadable(f"{path}: {error.strerror or error}") from None
    characters = 0
    with file:
        pending = None
        for number, raw in enumerate(file, 1):
            characters += len(raw)
            if not number & 0xFFFF:
                meter.update(number, characters)
            if raw.endswith("\r\n"):
                text, ending = raw[:-2], "\r\n"
            elif raw.endswith("\n"):
                text, ending = raw[:-1], "\n"
            else:
                text, ending = raw, ""
            if pending is not None:
                pending.text += pending.ending + text
                pending.ending = ending
                line = pending
            else:
                line = Line(number, text, ending)
            if (pending is not None or '"' in text) and not split_fields(line.text)[1]:
                pending = line
                continue
            pending = None
            yield line
        if pending is not None:
            pending.complete = False
            yield pending
    meter.done()
