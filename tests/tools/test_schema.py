"""The schema as a Table Schema implementation reads it: valid, and every record the plug-in
writes for a hostile drive casts to its fields' types; a record that does not conform is refused."""
import json
import subprocess

from logtool_support import HOSTILE_DRIVE, ScratchTest, log_lines, node_reader, run_drive, with_fields, write_lines
from velomark_log import schema


class TableSchemaTest(ScratchTest):
    def cast(self, log):
        done = subprocess.run(["node", node_reader("cast_rows.js"), str(schema.SCHEMA_PATH), str(log)],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def test_every_record_of_a_drive_casts_and_a_wrong_one_is_refused(self):
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        result = self.cast(log)
        self.assertEqual((result["valid"], result["errors"]), (True, []))
        self.assertEqual(len(result["records"]), 30)
        self.assertEqual([r for r in result["records"] if r["errors"]], [])

        lines = log_lines(log)
        lines[4] = with_fields(lines[4], {"automaticControl": "manual", "mass": "heavy"})
        planted = self.folder / "planted.csv"
        write_lines(planted, lines)
        refused = [r for r in self.cast(planted)["records"] if r["errors"]]
        self.assertEqual([r["line"] for r in refused], [5])
        self.assertEqual(len(refused[0]["errors"]), 2, refused[0]["errors"])
