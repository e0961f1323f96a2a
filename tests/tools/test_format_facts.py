"""The copies of the log's format facts that are written out for people to read, each held to its one
source: the columns and the light names in the docs to the Table Schema (which SchemaHeaderTest holds
to the header the plug-in writes and the host's light names), and the file name the plug-in writes to
the pattern the tool reads it with."""
import json
import pathlib
import re

from logtool_support import ROOT, ScratchTest, run_drive
from velomark_log import discovery, schema

DOCS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


def text_of(path):
    return pathlib.Path(path).read_text(encoding="utf-8")


def table_columns(doc):
    """The column names of csv-format.md's table of columns, a row such as "5-7 | position X, Y, Z"
    spelt out as its three names; each with the row's numbers, so that a row out of place shows."""
    rows = re.search(r"^\| # \| column \|.*?\n\|[-|]+\|\n((?:\|.*\n)+)", doc, re.MULTILINE)
    assert rows, "docs/csv-format.md has no table of columns"
    numbered = []
    for row in rows.group(1).splitlines():
        numbers, column = [cell.strip() for cell in row.strip("|").split("|")[:2]]
        first, *others = [part.strip() for part in column.split(",")]
        names = [first] + [first.rsplit(" ", 1)[0] + " " + other for other in others]
        low, _, high = numbers.partition("-")
        numbered.append((list(range(int(low), int(high or low) + 1)), names))
    return numbered


class ColumnsInTheDocsTest(ScratchTest):
    def test_every_header_line_in_the_docs_is_the_header(self):
        lines = [(path.name, line) for path in DOCS for line in text_of(path).splitlines() if line.startswith("Time,")]
        self.assertEqual({name for name, _ in lines} >= {"README.md", "csv-format.md"}, True, lines)
        self.assertEqual([(name, line) for name, line in lines if line != schema.HEADER], [],
                         "a header line that is not the Table Schema's columns, each followed by a comma")

    def test_the_table_of_columns_names_the_schemas_columns_in_order(self):
        numbered = table_columns(text_of(ROOT / "docs" / "csv-format.md"))
        for numbers, names in numbered:
            self.assertEqual(len(numbers), len(names), (numbers, names))
        self.assertEqual([n for numbers, _ in numbered for n in numbers], list(range(1, len(schema.COLUMNS) + 1)))
        self.assertEqual([name for _, names in numbered for name in names], schema.COLUMNS)

    def test_the_duckdb_recipe_reads_the_schemas_columns_with_their_types(self):
        recipe = re.search(r"<!-- recipe: duckdb -->\n```sql\n(.*?)```", text_of(ROOT / "docs" / "analysis.md"), re.DOTALL)
        self.assertTrue(recipe, "docs/analysis.md has no DuckDB recipe")
        columns = re.search(r"columns = \{(.*?)\}", recipe.group(1), re.DOTALL).group(1)
        got = re.findall(r"'([^']+)': '([A-Z]+)'", columns)
        # Texts, the booleans' words and numbers that may be N/A are read as text and turned after.
        wanted = [(f["name"], "VARCHAR" if f["type"] in ("string", "boolean") or "N/A" in f.get("missingValues", [])
                   else {"number": "DOUBLE", "integer": "INTEGER"}[f["type"]]) for f in schema.FIELDS]
        self.assertEqual(got, wanted)

    def test_the_light_names_in_the_docs_are_the_schemas_in_bit_order(self):
        table = re.search(r"^### lightState\n.*?\n\|---\|[^\n]*\n((?:\|[^\n]*\n)+)", text_of(ROOT / "docs" / "csv-format.md"),
                          re.MULTILINE | re.DOTALL)
        self.assertTrue(table, "docs/csv-format.md has no table of lights")
        cells = [cell.strip() for row in table.group(1).splitlines() for cell in row.strip("|").split("|")]
        by_bit = {int(bit): name for bit, name in zip(cells[::2], cells[1::2]) if bit}
        self.assertEqual([by_bit[bit] for bit in sorted(by_bit)], schema.LIGHT_NAMES)
        listed = re.search(r"The\s+light names, by bit number from 0: ([^.]*)\.", text_of(ROOT / "docs" / "scenarios.md"))
        self.assertTrue(listed, "docs/scenarios.md lists no light names")
        self.assertEqual(re.split(r",\s+", listed.group(1)), schema.LIGHT_NAMES)


class FileNameTest(ScratchTest):
    """The plug-in's file names against the tool's pattern: a road and a session that hold "_" and
    characters a name cannot hold, and no session at all."""

    ROAD = "Quai_Nord/Est"
    DRIVE = {
        "duration": 0.5, "stepsPerSecond": 10,
        "roads": [{"name": ROAD, "centreLine": [[0, 0], [500, 0]], "carriagewayWidth": 7, "lanes": 2,
                   "waypoints": [{"name": "session", "distance": 1, "commands": ["* SET PROFILE *"]},
                                 {"name": "on", "distance": 2, "commands": ["* LOG START *"]}]}],
        "instances": [{"id": 1, "driven": True, "model": "Sedan", "road": ROAD, "lane": 2,
                       "speedProfile": [{"time": 0, "speed": 50}]}],
    }

    def drive(self, name, answers):
        scenario = dict(self.DRIVE, name=name, user={"answers": answers})
        path = self.folder / f"{name}.json"
        path.write_text(json.dumps(scenario), encoding="utf-8")
        (log,) = run_drive(path, self.folder / name)
        return log

    def test_the_plugins_names_are_read_back_into_their_pieces(self):
        cases = {"a session": ([{"text": "P_01 x", "then": "ok"}], "P_01 x"), "no session": ([{"then": "close"}], "")}
        for label, (answers, session) in cases.items():
            with self.subTest(label):
                log = self.drive(label.replace(" ", "_"), answers)
                parts = discovery.NAME.fullmatch(log.name)
                self.assertTrue(parts, log.name)
                self.assertEqual((parts["road"], parts["index"], parts["session"]), ("Quai_Nord_Est", "0", session))
                self.assertRegex(log.name, r"^Log_\d{14}_")
                meta = json.loads(log.with_suffix(".json").read_text(encoding="utf-8"))
                self.assertEqual((meta["road"], meta["session"]), (self.ROAD, session), "raw texts in the metadata")

    def test_the_docs_examples_of_names_are_read_as_they_say(self):
        doc = text_of(ROOT / "docs" / "csv-format.md")
        self.assertIn("Log_<yyyymmddhhnnss>_<road>_<driver index>_<session>_.csv", doc)
        examples = re.findall(r"`(Log_\d{14}_[^`]*_\.csv)`", doc)
        self.assertGreaterEqual(len(examples), 2, examples)
        for name in examples:
            self.assertTrue(discovery.NAME.fullmatch(name), name)
        parts = discovery.NAME.fullmatch("Log_20210303140509_Main_0_ABC_.csv")
        self.assertEqual((parts["road"], parts["index"], parts["session"]), ("Main", "0", "ABC"))
