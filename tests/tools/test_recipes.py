"""The readers' recipes of docs/analysis.md, run as written from a folder that holds data/Log (or a
study's folders) beside tools and docs, on logs of a hostile drive (and one with quoted texts, NAN
and INF, two logging runs and a metadata file): pandas through load and without it, DuckDB's view
(and its query through the documents' runner) and its Parquet dataset of a study (from a folder
without data/Log, where the macro works without the view), and R with readr; each gives every
value that load gives."""
import json
import math
import os
import pathlib
import re
import shutil
import subprocess
import unittest
import warnings

import pandas as pd

import velomark_log
from logtool_support import HOSTILE_DRIVE, ROOT, ScratchTest, log_lines, node_reader, run_drive, with_fields, write_lines
from velomark_log import schema

DOC = (ROOT / "docs" / "analysis.md").read_text(encoding="utf-8")
QUOTED = "Log_20300101000000_quoted_0_P02_.csv"


def recipe(name):
    match = re.search(rf"<!-- recipe: {name} -->\n```\w+\n(.*?)```", DOC, re.DOTALL)
    assert match, f"docs/analysis.md has no recipe {name}"
    return match.group(1)


def metadata(csv_name, starts):
    return {"format": "velomark-log-metadata", "formatVersion": 1,
            "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "Lab"},
            "csv": csv_name, "road": "quoted", "driverIndex": 0, "session": "P02",
            "runs": [{"startUtc": utc, "startLocal": utc.replace("Z", "+00:00"), "monotonicStart": 5000.25 + i,
                      "counterFrequency": 1000000000, "startLine": line} for i, (utc, line) in enumerate(starts)]}


def same(got, wanted):
    """A reader's value against load's: missing against missing, NaN against NaN."""
    if isinstance(wanted, frozenset):
        return got is not None and frozenset(got.split("  ")[1:]) == wanted
    if wanted is pd.NA or wanted is None or (isinstance(wanted, float) and math.isnan(wanted)):
        return got is None or (isinstance(got, float) and math.isnan(got))
    return got == wanted


class RecipesTest(ScratchTest):
    def setUp(self):
        super().setUp()
        (self.log,) = run_drive(HOSTILE_DRIVE, self.folder)
        lines = log_lines(self.log)
        record = with_fields(lines[4], {"description": '"Bus ""7"", Zürich\r\nnach\nHafen"', "Model": '"Bus, lang"',
                                        "RPM": "NAN", "mass": "INF", "dragForce": "-INF"})
        quoted = self.log.parent / QUOTED
        write_lines(quoted, lines[:4] + [record] + lines[5:] + lines[1:8])  # a second run from the last line + 1
        quoted.with_suffix(".json").write_text(json.dumps(metadata(QUOTED, [
            ("2030-01-01T08:00:00.123456Z", 2),  # the second run after the quoted text's line breaks
            ("2030-01-01T08:01:00.000001Z", len(lines) + 1 + record.count("\n"))])), encoding="utf-8")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", velomark_log.MetadataWarning)
            self.expected = velomark_log.load(self.log.parent)
        self.assertNotIn(QUOTED, " ".join(str(w.message) for w in caught), "its metadata agrees with it")
        for part in ("tools", "docs"):
            os.symlink(ROOT / part, self.folder / part)

    def in_folder(self, code):
        """Runs a Python recipe from the folder, as a user's would."""
        here = os.getcwd()
        os.chdir(self.folder)
        try:
            namespace = {}
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", velomark_log.MetadataWarning)
                exec(compile(code, "docs/analysis.md", "exec"), namespace)
            return namespace
        finally:
            os.chdir(here)

    def assert_rows(self, rows, expected, columns, name_of):
        """Every row a reader gave is one of load's records, each record given once."""
        self.assertEqual(len(rows), len(expected))
        for row, (_, want) in zip(rows, expected.iterrows()):
            for column in columns:
                self.assertTrue(same(row[column], want[column]),
                                f"{name_of(row)} line {want['line']} {column}: {row[column]!r} != {want[column]!r}")

    def test_pandas_through_load(self):
        namespace = self.in_folder(recipe("pandas-load"))
        pd.testing.assert_frame_equal(namespace["frame"], self.expected)
        self.assertEqual(len(namespace["measures"]), self.expected.groupby(["file", "run", "ID"], dropna=False).ngroups)

    def test_pandas_without_the_tool(self):
        frame = self.in_folder(recipe("pandas-plain"))["frame"]
        self.assertEqual(list(frame.columns), velomark_log.COLUMNS + ["run", "file"])
        self.assertEqual(frame["file"].map(lambda p: pathlib.Path(p).name).tolist(), self.expected["file"].tolist())
        rows = frame.astype(object).where(frame.notna(), None).to_dict("records")
        self.assert_rows(rows, self.expected, velomark_log.COLUMNS + ["run"], lambda row: row["file"])

    def run_sql(self, sql, folder=None):
        """The rows of the last statement, run with the other statements before it from folder (the
        test's own unless given)."""
        runner = node_reader("run_query.mjs")
        folder = folder or self.folder
        query = folder / "query.sql"
        query.write_text(sql, encoding="utf-8")
        done = subprocess.run(["node", runner, str(query)], capture_output=True, text=True, cwd=folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [json.loads(line) for line in done.stdout.splitlines()]
        for row in rows:
            for name, value in row.items():
                if isinstance(value, str) and value in ("NaN", "Infinity", "-Infinity") and name in schema.FIELD \
                        and schema.FIELD[name]["type"] == "number":
                    row[name] = float(value.replace("Infinity", "inf"))
        return rows

    def test_duckdb_view_over_a_glob_of_files(self):
        rows = self.run_sql(recipe("duckdb") + "\n" + recipe("duckdb-view") + "\nSELECT * FROM velomark;\n")
        rows = sorted(rows, key=lambda r: pathlib.Path(r["filename"]).name)  # stable: each file's order kept
        expected = self.expected.sort_values(["file", "line"], kind="stable")
        self.assert_rows(rows, expected, velomark_log.COLUMNS, lambda row: row["filename"])

    def test_duckdb_query_through_the_documents_runner(self):
        """The documents' own way to run the SQL: their script beside the npm package, the macro,
        the view and the query in a file, run from the folder of the logs."""
        runner = self.folder / "duckdb"
        runner.mkdir()
        (runner / "duckdb.mjs").write_text(recipe("duckdb-node"), encoding="utf-8")
        os.symlink(pathlib.Path(node_reader("run_query.mjs")).parent / "node_modules", runner / "node_modules")
        (self.folder / "queries.sql").write_text(
            "\n".join(recipe(name) for name in ("duckdb", "duckdb-view", "duckdb-query")), encoding="utf-8")
        done = subprocess.run(["node", str(runner / "duckdb.mjs"), "queries.sql"], capture_output=True, text=True,
                              cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [line for line in done.stdout.splitlines() if re.match(r"│ \d+ ", line)]
        speeds = self.expected.groupby(["file", "ID"], dropna=False)["speedInKmPerHour"].max()
        self.assertEqual(len(rows), len(speeds), done.stdout)
        for (file, car), speed in speeds.items():
            cells = [f"{file}'", "null" if pd.isna(car) else str(car), f"{speed:g}"[:6]]
            self.assertTrue(any(all(f" {cell}" in row.replace("'data/Log/", " ") for cell in cells) for row in rows),
                            f"{file} ID {car} at most {speed} km/h is not in:\n{done.stdout}")

    def test_duckdb_parquet_dataset_of_a_study(self):
        # A study's folder holds no data/Log: the macro works there without the view.
        place = self.folder / "lab"
        study = place / "study"
        for session, name in (("P01", self.log.name), ("P02", QUOTED)):
            folder = study / session / "S1"
            folder.mkdir(parents=True, exist_ok=True)
            for suffix in (".csv", ".json"):
                if (self.log.parent / name).with_suffix(suffix).exists():
                    shutil.copy((self.log.parent / name).with_suffix(suffix), folder)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", velomark_log.MetadataWarning)
            expected = velomark_log.load(study)
        rows = self.run_sql(recipe("duckdb") + "\n" + recipe("duckdb-parquet"), place)
        self.assertTrue((place / "study.parquet" / "session=P02").is_dir())
        self.assertEqual([(pathlib.Path(r["filename"]).name, r["session"]) for r in rows],
                         [(pathlib.Path(f).name, s) for f, s in zip(expected["file"], expected["session"].fillna(""))])
        self.assertIn("P02", {r["session"] for r in rows})
        self.assert_rows(rows, expected, velomark_log.COLUMNS + ["run", "monotonic"], lambda row: row["filename"])
        for row, utc in zip(rows, expected["utc"]):
            if pd.isna(utc):
                self.assertIsNone(row["utc"])
            else:
                self.assertLess(abs(pd.Timestamp(row["utc"], tz="UTC") - utc), pd.Timedelta(microseconds=1))

    def test_r_with_readr_reads_every_value(self):
        if not shutil.which("Rscript"):
            raise unittest.SkipTest("no Rscript: Debian's r-base-core with r-cran-readr and r-cran-jsonlite")
        write = '''
out <- file("r_rows.jsonl", "w")
for (log in logs) {
  for (name in names(log)) {
    x <- log[[name]]
    if (inherits(x, "POSIXct")) log[[name]] <- format(x, "%Y-%m-%dT%H:%M:%OS6Z", tz = "UTC")
    else if (is.numeric(x)) log[[name]] <- ifelse(is.na(x), NA, sprintf("%.17g", as.double(x)))
  }
  stream_out(log, out, na = "null", verbose = FALSE)
}
close(out)
'''
        script = self.folder / "recipe.R"
        script.write_text(recipe("r") + write, encoding="utf-8")
        done = subprocess.run(["Rscript", str(script)], capture_output=True, text=True, cwd=self.folder,
                              env=dict(os.environ, LANG="C.UTF-8"))
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [json.loads(line) for line in (self.folder / "r_rows.jsonl").read_text(encoding="utf-8").splitlines()]
        for row in rows:
            for name, value in row.items():
                if isinstance(value, str) and name in schema.FIELD and schema.FIELD[name]["type"] in ("number", "integer") \
                        or name in ("run", "monotonic"):
                    row[name] = None if value is None else float(value)
        self.assertEqual([r["file"] for r in rows], self.expected["file"].tolist())
        self.assert_rows(rows, self.expected, velomark_log.COLUMNS + ["run"], lambda row: row["file"])
        timed = self.expected["utc"].notna().to_numpy()
        self.assertEqual([("utc" in r) for r in rows], timed.tolist())
        for row, (_, want) in zip(rows, self.expected.iterrows()):
            if "utc" in row:
                self.assertLess(abs(pd.Timestamp(row["utc"]) - want["utc"]), pd.Timedelta(microseconds=2))
                self.assertAlmostEqual(row["monotonic"], want["monotonic"], places=9)
