"""The log file's columns as docs/velomark-log.schema.json describes them, and the regular
expression of one whole record line built from it."""
import json
import pathlib
import re

_HERE = pathlib.Path(__file__).resolve().parent


def resource(name):
    """A published file of docs/: beside the module when the tool is installed, else in the
    source tree's docs folder; None when neither has it."""
    for folder in (_HERE, _HERE.parents[1] / "docs"):
        if (folder / name).is_file():
            return folder / name
    return None


SCHEMA_PATH = resource("velomark-log.schema.json")

with open(SCHEMA_PATH, encoding="utf-8") as _file:
    SCHEMA = json.load(_file)

FIELDS = SCHEMA["fields"]
COLUMNS = [field["name"] for field in FIELDS]
FIELD = {field["name"]: field for field in FIELDS}
HEADER = "".join(name + "," for name in COLUMNS)
LIGHT_NAMES = FIELD["lightState"]["lightNames"]
TEXT_COLUMNS = [f["name"] for f in FIELDS if f["textForm"] == "text"]
TRAILER_NUMBERS = ["trailerAngle", "trailerPitchAngle", "trailerWheelbase"]

# A host text: quoted (RFC 4180, may hold anything) or bare. A bare text holds no comma; in files
# written before host texts were quoted it may still hold a double quote after its first character.
_QUOTED = r'"(?:[^"]|"")*"'
_BARE = r'(?:[^,"\r\n][^,\r\n]*)?'
TEXT = f"(?:{_QUOTED}|{_BARE})"


def _grouping_off(pattern):
    """The schema's patterns are XML Schema expressions with plain groups; inside the record's
    expression they need not capture."""
    return re.sub(r"(?<!\\)\((?!\?)", "(?:", pattern)


def field_pattern(name):
    """The expression one value of the column matches, its missing values included."""
    field = FIELD[name]
    alternatives = []
    if field["textForm"] == "text":
        alternatives.append(TEXT)
    elif field["type"] == "boolean":
        alternatives += [re.escape(v) for v in field["trueValues"] + field["falseValues"]]
    else:
        alternatives.append(_grouping_off(field.get("textPattern") or field["constraints"]["pattern"]))
    alternatives += [re.escape(v) for v in field.get("missingValues", [])]
    return "(?:" + "|".join(f"(?:{a})" for a in alternatives) + ")"


def _record_pattern():
    # Two rules join columns: ID is empty only with an empty Model, and the trailer's three numbers
    # are N/A together, and only after an empty trailer name.
    numbers_of = {n: _grouping_off(FIELD[n]["textPattern"]) for n in TRAILER_NUMBERS}
    parts, i = [], 0
    while i < len(COLUMNS):
        name = COLUMNS[i]
        if name == "Model":
            parts.append(f"(?:{TEXT},(?:{_grouping_off(FIELD['ID']['textPattern'])})|(?:\"\")?,)")
            i += 2
        elif name == "trailer":
            numbers = ",".join(f"(?:{numbers_of[n]})" for n in TRAILER_NUMBERS)
            parts.append(f"(?:{TEXT},{numbers}|(?:\"\")?,N/A,N/A,N/A)")
            i += 4
        else:
            parts.append(field_pattern(name))
            i += 1
    return re.compile(",".join(parts), re.DOTALL)


RECORD = _record_pattern()
FIELD_RE = {name: re.compile(field_pattern(name), re.DOTALL) for name in COLUMNS}
