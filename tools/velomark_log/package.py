"""package: a folder of logs described as a Frictionless Data Package (datapackage.json): one
resource per log file at any depth, each with the log's schema, its dialect and encoding, and a
link to its metadata file."""
import json
import pathlib
import re
import warnings

from . import discovery, metadata, output, schema
from .echo import escaped
from .reader import Unreadable, read_text

SCHEMA_NAME = "velomark-log.schema.json"  # written beside datapackage.json; every resource names it
_IANA = {"utf-8": "utf-8", "cp1252": "windows-1252", "latin-1": "iso-8859-1"}


def _name(text, taken):
    """A resource or package name: lower-case letters, digits, "-", "_" and "." only, unique."""
    base = re.sub(r"[^a-z0-9._-]+", "-", text.lower()).strip("-.") or "log"
    name, number = base, 2
    while name in taken:
        name, number = f"{base}-{number}", number + 1
    taken.add(name)
    return name


def _dialect(line_break):
    # Every property spelled out, so that a reader need not know the defaults.
    return {"delimiter": ",", "header": True, "headerRows": [1], "quoteChar": '"', "doubleQuote": True,
            "skipInitialSpace": False, "lineTerminator": line_break, "skipBlankRows": True,
            "headerTrailingDelimiter": True}


def _resource(folder, path, taken):
    text = read_text(path)
    first = text.text.find("\n")
    relative = path.relative_to(folder).as_posix()
    resource = {
        "name": _name(path.relative_to(folder).with_suffix("").as_posix(), taken),
        "type": "table", "profile": "tabular-data-resource",
        "path": relative, "format": "csv", "mediatype": "text/csv",
        "encoding": _IANA.get(text.encoding, text.encoding),
        "dialect": _dialect("\r\n" if first > 0 and text.text[first - 1] == "\r" else "\n"),
        "schema": SCHEMA_NAME,
    }
    meta = metadata.path_of(path)
    if meta.is_file():
        resource["metadataFile"] = meta.relative_to(folder).as_posix()
    return resource


def write_package(folder, name=None):
    """Writes folder/datapackage.json and the log's schema beside it, both or neither, never
    through a link at their names nor onto a file the package describes; returns the descriptor's
    path and how many log files it describes. A .csv file that is no log is passed over, with a
    warning that counts them; a folder or file under it that cannot be read raises Unreadable."""
    folder = pathlib.Path(folder)
    if not folder.is_dir():
        raise NotADirectoryError(f"{escaped(folder)}: not a folder")
    found = discovery.walk(folder)
    if found.unreadable:
        raise Unreadable("; ".join(found.problems()))
    for note in found.notes():
        warnings.warn(note, stacklevel=2)
    files = []
    for path in found.logs:
        try:
            path.relative_to(folder).as_posix().encode("utf-8")
            files.append(path)
        except UnicodeEncodeError:  # a byte of its name is no UTF-8, which JSON cannot name
            warnings.warn(f"{escaped(path)}: left out: its name is not UTF-8, which datapackage.json cannot give",
                          stacklevel=2)
    if not files:
        raise FileNotFoundError(f"{escaped(folder)}: no log files in this folder or below it")
    reads = output.Reads([schema.SCHEMA_PATH])
    for path in files:
        reads.add_log(path)
    taken = set()
    resources = [_resource(folder, path, taken) for path in files]
    descriptor = {
        "$schema": "https://datapackage.org/profiles/2.0/datapackage.json",
        "profile": "tabular-data-package",
        "name": _name(name or folder.resolve().name, set()),
        "title": f"Velomark logs of {folder.resolve().name}",
        "description": ("Velomark log files: one CSV file per logging start, its records described by "
                        f"{SCHEMA_NAME}; metadataFile names the JSON file with each run's start in UTC and "
                        "on the monotonic clock (docs/csv-format.md)."),
        "resources": resources,
    }
    out = folder / "datapackage.json"
    with output.replacing_all([folder / SCHEMA_NAME, out], reads) as (schema_copy, written):
        pathlib.Path(schema_copy).write_bytes(schema.SCHEMA_PATH.read_bytes())
        pathlib.Path(written).write_text(json.dumps(descriptor, indent=2, ensure_ascii=False) + "\n", encoding="utf-8",
                                        errors="backslashreplace")  # a folder name that is no UTF-8
    return out, len(files)
