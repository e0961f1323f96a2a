"""package: a study's folder tree of logs described as a Data Package, read back by the independent
npm implementation (`datapackage`): every record of a hostile drive exactly, the light texts'
leading spaces kept, NAN and the infinities cast. tests/tools/node/read_package.js works around the
two places where that release departs from the standard (it trims leading spaces whatever the
dialect says, and cannot cast the empty lines of objects that are no car instance); everything
else is held to what load gives."""
import json
import math
import subprocess
import warnings

import pandas as pd

import velomark_log
from logtool_support import HOSTILE_DRIVE, ScratchTest, log_lines, node_reader, run_drive, run_tool, with_fields, write_lines
from velomark_log import schema

# A reader of the first version of the format knows only the schema-wide missing values, so it
# takes a text equal to one of them for missing too (docs/analysis.md).
SCHEMA_WIDE_MISSING = set(schema.SCHEMA["missingValues"])


def expected_cell(field, value):
    if field["type"] == "string" and field["textForm"] == "text":
        return None if pd.isna(value) or value in SCHEMA_WIDE_MISSING else value
    if field["textForm"] == "light names":  # the text, leading spaces and all; none on is the empty text
        return "".join(f"  {name}" for name in schema.LIGHT_NAMES if name in value) or None
    if pd.isna(value):
        return None  # no value: N/A, an empty ID, or NAN (a missing value of every number but Time)
    if isinstance(value, float) and math.isinf(value):
        return "Infinity" if value > 0 else "-Infinity"
    return value.item() if hasattr(value, "item") else value


class PackageTest(ScratchTest):
    def test_the_npm_reader_reads_every_record_of_a_study_exactly(self):
        reader = node_reader("read_package.js")
        study = self.folder / "study"
        (drive,) = run_drive(HOSTILE_DRIVE, study / "P01" / "S1")
        lines = log_lines(drive)
        hostile = with_fields(lines[4], {"description": '"Bus ""7"", Zürich\r\nnach\nHafen"', "Model": '"  Bus, lang"',
                                         "RPM": "NAN", "mass": "INF", "dragForce": "-INF", "road": '" Rue, Ève "'})
        second = study / "P02" / "S1" / "Log_20300101000000_Ring_0_P02_.csv"
        second.parent.mkdir(parents=True)
        write_lines(second, lines[:4] + [hostile] + lines[5:] + lines[1:8])  # two runs in one file
        (second.with_suffix(".json")).write_text(json.dumps({"format": "velomark-log-metadata"}), encoding="utf-8")
        status, out, err = run_tool("package", study)
        self.assertEqual((status, out.strip()), (0, f"{study / 'datapackage.json'}: 2 log files described"), err)

        done = subprocess.run(["node", reader, str(study / "datapackage.json")], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        result = json.loads(done.stdout)
        self.assertEqual((result["valid"], result["errors"]), (True, []))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", velomark_log.MetadataWarning)
            frame = velomark_log.load(study)
        by_path = {r["path"]: r for r in result["resources"]}
        self.assertEqual(sorted(by_path), sorted(frame["file"].unique()))
        self.assertEqual(by_path[second.relative_to(study).as_posix()]["metadataFile"],
                         second.with_suffix(".json").relative_to(study).as_posix())
        for path, resource in by_path.items():
            with self.subTest(path):
                records = frame[frame["file"] == path].sort_values("line")
                self.assertEqual(resource["errors"], [])
                self.assertEqual(resource["headers"], schema.COLUMNS + [""])  # the header's trailing comma
                self.assertEqual(resource["emptyLines"], 6 if path.endswith("__.csv") else 7)
                self.assertGreater(resource["trimmedAsIs"], 0, "this release trims leading spaces: drop the workaround")
                self.assertEqual(len(resource["records"]), len(records))
                for line, got, (_, want) in zip(records["line"], resource["records"], records.iterrows()):
                    wanted = [expected_cell(f, want[f["name"]]) for f in schema.FIELDS]
                    self.assertEqual(got, wanted, f"line {line}")
        hostile_cells = by_path[second.relative_to(study).as_posix()]["records"][2]  # line 5: line 4 is empty
        self.assertEqual(hostile_cells[1:4], ["  Bus, lang", 10, 'Bus "7", Zürich\r\nnach\nHafen'])
        self.assertEqual([hostile_cells[schema.COLUMNS.index(n)] for n in ("RPM", "mass", "dragForce", "road")],
                         [None, "Infinity", "-Infinity", " Rue, Ève "])

    def test_a_folder_without_logs_or_no_folder(self):
        for path, message in ((self.folder, "no log files in this folder or below it"),
                              (self.folder / "missing", "not a folder")):
            with self.subTest(path=path):
                status, out, err = run_tool("package", path)
                self.assertEqual(status, 2, out)
                self.assertIn(message, err)
