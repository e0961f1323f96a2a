"""summary: the driving measures of a replayed drive whose every value is known by construction,
through velomark_log.measures.summarize and the command line."""
import json
import math

import pandas as pd

import velomark_log
from logtool_support import ScratchTest, log_entry, log_lines, run_drive, run_tool, write_lines
from velomark_log.measures import summarize

RECORDS = 40  # steps 0 to 39: one record of each instance per step, replay line k at step k
AMPLITUDE = 0.4  # m: the driven car weaves in its lane, five whole periods of eight steps


def driven_line(k):
    brake = {5: 0.6, 6: 0.6, 8: 0.05, 12: 0.3, 13: 0.05, 14: 0.3, 20: 1, 21: 1, 22: 1, 24: 0.15}.get(k, 0)
    lights = ["LowBeam"] + (["LeftIndicator"] if 8 <= k <= 11 else []) + (["BrakeLight"] if 20 <= k <= 22 else [])
    return {"offsetFromLaneCenter": AMPLITUDE * math.sin(2 * math.pi * k / 8),
            "speedInKmPerHour": 40 if k % 2 else 60, "steering": 0.3 if k < 20 else -0.1,
            "distanceTravelled": 2.5 * k, "localAcceleration": [-7.25 if k == 10 else 1, 0, 0], "brake": brake,
            "laneNumber": 2 if 10 <= k < 20 or k >= 30 else 1, "road": "Elsewhere" if k >= 30 else "Ring",
            "lightState": lights}


def other_line(k):
    # Starts with the brake pressed (not an application), then one application from 0.
    return {"offsetFromLaneCenter": 0.3, "speedInKmPerHour": 30, "steering": 0.05, "distanceTravelled": 100 + k,
            "brake": 1 if k < 4 else (0.5 if k == 5 else 0), "localAcceleration": [0.5, 0, 0], "lightState": []}


def drive(folder):
    for name, line in (("driven.jsonl", driven_line), ("other.jsonl", other_line)):
        (folder / name).write_text("".join(json.dumps(line(k)) + "\n" for k in range(RECORDS)), encoding="utf-8")
    scenario = {
        "name": "Known measures", "duration": (RECORDS - 1) / 10, "stepsPerSecond": 10,
        "roads": [{"name": "Ring", "centreLine": [[0, 0], [500, 0]], "carriagewayWidth": 7, "lanes": 2}],
        "instances": [{"id": 1, "driven": True, "model": "Car", "road": "Ring", "replay": "driven.jsonl"},
                      {"id": 2, "model": "Van", "road": "Ring", "lane": 2, "replay": "other.jsonl"}],
        "scenario": {"name": "Known", "events": [{"time": 0, "entries": [log_entry(0, 1)]}]},
    }
    path = folder / "known.json"
    path.write_text(json.dumps(scenario), encoding="utf-8")
    (log,) = run_drive(path, folder)
    return log


class SummaryTest(ScratchTest):
    def setUp(self):
        super().setUp()
        self.log = drive(self.folder)
        self.frame = velomark_log.load(self.log)
        self.assertEqual(len(self.frame), 2 * RECORDS)

    def test_each_measure_is_the_value_the_drive_was_built_with(self):
        table = summarize(self.frame).set_index("ID")
        self.assertEqual(table.index.tolist(), [1, 2])
        car, van = table.loc[1], table.loc[2]
        times = self.frame[self.frame["ID"] == 1].set_index("line")["Time"]
        at = times.to_numpy()  # Time of the driven car's record k
        expected = {
            "records": RECORDS, "duration": at[-1] - at[0], "distance": 2.5 * (RECORDS - 1),
            "speedMean": 50, "speedSd": 10, "speedMin": 40, "speedMax": 60,
            "sdlp": AMPLITUDE / math.sqrt(2),           # a sine of amplitude A: A/sqrt(2)
            "steeringSd": 0.2,                          # 0.3 and -0.1, half the records each
            "maxDeceleration": 7.25,
            "brakeApplications": 4,   # from 0 at steps 5, 12, 20, 24; not 8 (0.05), not 14 (never back to 0)
            "laneChanges": 2,         # at steps 10 and 20; at 30 the road changes too
            "LowBeamOn": at[-1] - at[0], "LeftIndicatorOn": at[12] - at[8], "BrakeLightOn": at[23] - at[20],
            "HighBeamOn": 0,
        }
        for name, value in expected.items():
            with self.subTest(name):
                self.assertAlmostEqual(float(car[name]), value, places=12)
        for name, value in {"sdlp": 0, "speedSd": 0, "steeringSd": 0, "brakeApplications": 1, "distance": RECORDS - 1,
                            "maxDeceleration": 0, "laneChanges": 0, "LowBeamOn": 0}.items():
            with self.subTest(f"van {name}"):
                self.assertAlmostEqual(float(van[name]), value, places=12)
        self.assertEqual((car["Model"], car["startRoad"], car["file"]), ("Car", "Ring", self.log.name))

    def test_one_row_per_run_and_the_start_from_the_metadata(self):
        lines = log_lines(self.log)
        two_runs = self.folder / "Log_20300101000000_Ring_0_P01_.csv"
        write_lines(two_runs, lines + lines[1:11])  # a second run: Time falls back
        start = "2030-01-01T08:00:00.250000Z"
        meta = {"format": "velomark-log-metadata", "formatVersion": 1,
                "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "Lab"},
                "csv": two_runs.name, "road": "Ring", "driverIndex": 0, "session": "P01",
                "runs": [{"startUtc": start, "startLocal": "2030-01-01T09:00:00.250000+01:00",
                          "monotonicStart": 100.5, "counterFrequency": 1000000000, "startLine": 2},
                         {"startUtc": "2030-01-01T08:00:10.000000Z", "startLocal": "2030-01-01T09:00:10.000000+01:00",
                          "monotonicStart": 110.25, "counterFrequency": 1000000000, "startLine": len(lines) + 1}]}
        two_runs.with_suffix(".json").write_text(json.dumps(meta), encoding="utf-8")
        table = summarize(velomark_log.load(two_runs))
        self.assertEqual(table[["run", "ID", "records"]].values.tolist(), [[1, 1, 40], [1, 2, 40], [2, 1, 5], [2, 2, 5]])
        self.assertEqual(table["startUtc"].tolist(), [pd.Timestamp(start)] * 2 + [pd.Timestamp("2030-01-01T08:00:10Z")] * 2)
        self.assertEqual(table["session"].unique().tolist(), ["P01"])

    def test_the_command_prints_a_table_or_writes_csv(self):
        status, out, err = run_tool("summary", self.log)
        self.assertEqual(status, 0, err)
        header, *rows = out.splitlines()
        self.assertEqual(len(rows), 2)
        for name in ("sdlp", "brakeApplications", "LowBeamOn", "LeftIndicatorOn"):
            self.assertIn(name, header)
        self.assertNotIn("HighBeamOn", header, "a light never on has no column on the terminal")
        out_csv = self.folder / "summary.csv"
        status, out, err = run_tool("summary", self.log, "--csv", out_csv)
        self.assertEqual((status, out.splitlines()), (0, [f"{out_csv}: 2 rows (one per logging run and instance)",
                                                          f"{self.folder / 'summary.schema.json'}: its Table Schema"]), err)
        written = pd.read_csv(out_csv)
        expected = summarize(self.frame)
        self.assertEqual(list(written.columns), list(expected.columns))
        self.assertAlmostEqual(written.loc[0, "sdlp"], expected.loc[0, "sdlp"], places=12)
        self.assertEqual(written["brakeApplications"].tolist(), [4, 1])
