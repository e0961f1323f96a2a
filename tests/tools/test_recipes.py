"""The readers' recipes of docs/analysis.md, run as written on a log of a hostile drive (and one
with quoted texts, NAN and INF): pandas through load and without it, and DuckDB's view over a
glob of files, each giving every value that load gives."""
import json
import math
import os
import pathlib
import re
import subprocess

import pandas as pd

import velomark_log
from logtool_support import HOSTILE_DRIVE, ROOT, ScratchTest, log_lines, node_reader, run_drive, with_fields, write_lines

DOC = (ROOT / "docs" / "analysis.md").read_text(encoding="utf-8")


def recipe(name):
    match = re.search(rf"<!-- recipe: {name} -->\n```\w+\n(.*?)```", DOC, re.DOTALL)
    assert match, f"docs/analysis.md has no recipe {name}"
    return match.group(1)


class RecipesTest(ScratchTest):
    def setUp(self):
        super().setUp()
        (self.log,) = run_drive(HOSTILE_DRIVE, self.folder)
        lines = log_lines(self.log)
        record = with_fields(lines[4], {"description": '"Bus ""7"", Zürich\r\nnach\nHafen"', "Model": '"Bus, lang"',
                                        "RPM": "NAN", "mass": "INF", "dragForce": "-INF"})
        write_lines(self.log.parent / "Log_20300101000000_quoted_0__.csv", lines[:4] + [record] + lines[5:])
        self.expected = velomark_log.load(self.log.parent)

    def in_folder(self, code, **names):
        """Runs a recipe from a folder that holds data/Log, tools and docs, as a user's would."""
        for part in ("tools", "docs"):
            os.symlink(ROOT / part, self.folder / part)
        here = os.getcwd()
        os.chdir(self.folder)
        try:
            namespace = dict(names)
            exec(compile(code, "docs/analysis.md", "exec"), namespace)
            return namespace
        finally:
            os.chdir(here)

    def test_pandas_through_load(self):
        frame = self.in_folder(recipe("pandas-load"))["frame"]
        pd.testing.assert_frame_equal(frame, self.expected)

    def test_pandas_without_the_tool(self):
        for path in sorted(self.log.parent.glob("*.csv")):
            with self.subTest(path.name):
                frame = self.in_folder(recipe("pandas-plain"), path=str(path))["frame"]
                for part in ("tools", "docs"):
                    (self.folder / part).unlink()
                expected = self.expected[self.expected["file"] == path.name]
                self.assertEqual(list(frame.columns), velomark_log.COLUMNS + ["run"])
                for name in velomark_log.COLUMNS + ["run"]:
                    got, want = frame[name].tolist(), expected[name].tolist()
                    if name == "lightState":
                        got = [frozenset(text.split("  ")[1:]) for text in got]
                    self.assertEqual(len(got), len(want), name)
                    for a, b in zip(got, want):
                        same = (pd.isna(a) and pd.isna(b)) if not isinstance(b, frozenset) and pd.isna(b) else a == b
                        self.assertTrue(same, f"{name}: {a!r} != {b!r}")

    def test_duckdb_view_over_a_glob_of_files(self):
        runner = node_reader("run_query.mjs")
        sql = recipe("duckdb").replace("'data/Log/*.csv'", f"'{self.log.parent}/*.csv'")
        query = self.folder / "query.sql"
        query.write_text(sql + "\nSELECT * FROM velomark;\n", encoding="utf-8")
        done = subprocess.run(["node", runner, str(query)], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual(len(rows), len(self.expected))

        def key(file, time, ident):
            return (pathlib.Path(file).name, time, -1 if ident is None or pd.isna(ident) else int(ident))

        expected = {key(r["file"], r["Time"], r["ID"]): r for r in self.expected.to_dict("records")}
        for row in rows:
            want = expected.pop(key(row["filename"], row["Time"], row["ID"]))
            for name in velomark_log.COLUMNS:
                got, wanted = row[name], want[name]
                if name == "lightState":
                    got = frozenset(got.split("  ")[1:])
                elif isinstance(got, str) and got in ("NaN", "Infinity", "-Infinity"):
                    got = float(got.replace("Infinity", "inf"))
                if isinstance(wanted, float) and math.isnan(wanted):
                    self.assertTrue(got is None if name.startswith("trailer") else math.isnan(got), name)
                elif wanted is pd.NA or (not isinstance(wanted, frozenset) and pd.isna(wanted)):
                    self.assertIsNone(got, name)
                else:
                    self.assertEqual(got, wanted, f"{row['filename']} {name}")
        self.assertEqual(expected, {})
