"""Values from a file as the tool prints them: control characters escaped, and cut to LIMIT
characters with a mark saying how long the value was, so that one hostile field (a megabyte of
text, an escape sequence) gives one short line; and the tool's warning line."""
import sys

LIMIT = 60  # characters of a value shown; docs/analysis.md names this figure


def shown(value, limit=LIMIT):
    """The value quoted as Python writes a string, every character that is not printable escaped
    (line breaks, NUL, escape sequences, direction marks), cut after limit characters."""
    value = str(value)
    if len(value) <= limit:
        return repr(value)
    return f"{value[:limit]!r}... (cut: {len(value)} characters in all)"


def escaped(text):
    """A path or name as printed: its unprintable characters escaped, nothing cut."""
    text = str(text)
    return text if text.isprintable() else repr(text)[1:-1]


def warn(line):
    """One warning line on standard error, escaped."""
    print(f"velomark-log: warning: {escaped(line)}", file=sys.stderr)
