"""The steps of load and the measures of summary on drives built for each, through vxhost with
replayed states, where every value is known by hand: instances that join and leave within a run,
SDLP about a lane's own mean, steering reversals, headway and time to collision, road departures,
and the measures table's schema with the options it was made with."""
import json
import math
import random
import subprocess

import numpy as np
import pandas as pd

import velomark_log
from logtool_support import ScratchTest, log_entry, log_lines, node_reader, run_drive, run_tool, write_lines
from velomark_log.measures import summarize
from velomark_log.reversals import butterworth_lowpass, lowpass

ROAD = {"name": "Main", "centreLine": [[0, 0], [5000, 0]], "carriagewayWidth": 7, "lanes": 2}


def time_text(seconds):
    """A Time as the plug-in writes it (no trailing zeros)."""
    return f"{seconds:.6f}".rstrip("0").rstrip(".") or "0"


def drive(folder, name, steps, rate, replays, retime=True):
    """The log of a drive of steps steps at rate a second, one instance per replay (a list of
    per-step getter objects, or a dict of the instance's own fields with "lines"), logging from
    step 0. retime: each record's Time set to its step's simulated time, as a drive at wall-clock
    pace gives it, without the wait (the instances are reported once per step, in list order)."""
    instances = []
    for number, replay in enumerate(replays, 1):
        fields = dict(replay) if isinstance(replay, dict) else {"lines": replay}
        lines = fields.pop("lines")
        path = folder / f"{name}_{number}.jsonl"
        path.write_text("".join(json.dumps(line) + "\n" for line in lines), encoding="utf-8")
        instances.append({"id": number, "model": "Car", "road": ROAD["name"], "replay": path.name,
                          "driven": number == 1, **fields})
    scenario = {"name": name, "duration": (steps - 1) / rate, "stepsPerSecond": rate, "roads": [ROAD],
                "instances": instances,
                "scenario": {"name": name, "events": [{"time": 0, "entries": [log_entry(0, 1)]}]}}
    path = folder / f"{name}.json"
    path.write_text(json.dumps(scenario), encoding="utf-8")
    (log,) = run_drive(path, folder / name)
    if retime:
        lines = log_lines(log)
        assert len(lines) == 1 + steps * len(replays), "one record per instance and step"
        write_lines(log, lines[:1] + [time_text(((n - 1) // len(replays)) / rate) + line[line.index(","):]
                                      for n, line in enumerate(lines[1:], 1)])
    return log


def table_of(log, **options):
    return summarize(velomark_log.load(log), **options).set_index("ID")


class StepsAndOwnValuesTest(ScratchTest):
    """Four cars: 1 throughout; 2 becomes 5 at step 10; 3 loses its model at step 20 (it then is
    the instance without a model); 4 is without a model until step 15. Reported in that order."""
    STEPS = 30

    def setUp(self):
        super().setUp()

        def car(number, line_of):
            return [dict({"distanceTravelled": 1000 * number + (number + 1) * k,
                          "speedInKmPerHour": 10 * number + k}, **line_of(k)) for k in range(self.STEPS)]

        self.log = drive(self.folder, "comings", self.STEPS, 10, [
            car(1, lambda k: {}),
            car(2, lambda k: {"instanceId": 5} if k == 10 else {}),
            car(3, lambda k: {"model": None} if k == 20 else {}),
            {"lines": car(4, lambda k: {"model": None} if k == 0 else {"model": "Car"} if k == 15 else {}),
             "model": None},
        ], retime=False)   # Time as the fast drive took it: the measures must pair each car's own records
        self.frame = velomark_log.load(self.log)
        self.times = self.frame.set_index("line")["Time"]

    def time_at(self, step, car):
        return self.times[2 + 4 * step + car - 1]

    def test_steps_are_the_host_steps(self):
        self.assertEqual(self.frame["step"].tolist(), [1 + (line - 2) // 4 for line in self.frame["line"]])
        self.assertEqual(self.frame["stepTime"].tolist(), [self.time_at(s - 1, 1) for s in self.frame["step"]])

    def test_every_row_holds_its_own_instances_values(self):
        table = summarize(self.frame)
        # (ID, car, first step, last step): the instance without a model is car 4 to step 14, then car 3.
        rows = [(1, 1, 0, 29), (2, 2, 0, 9), (3, 3, 0, 19), (None, 4, 0, 14), (5, 2, 10, 29), (4, 4, 15, 29)]
        self.assertEqual([None if pd.isna(i) else int(i) for i in table["ID"]], [r[0] for r in rows])
        for (ident, number, first, last), (_, row) in zip(rows, table.iterrows()):
            with self.subTest(ID=ident):
                if ident is None:
                    self.assertEqual(row["records"], 15 + 10)
                    self.assertAlmostEqual(row["duration"], self.time_at(29, 3) - self.time_at(0, 4), places=12)
                    self.assertEqual(row["distance"], (3000 + 4 * 29) - 4000)
                    continue
                self.assertEqual(row["records"], last - first + 1)
                self.assertAlmostEqual(row["duration"], self.time_at(last, number) - self.time_at(first, number),
                                       places=12)
                self.assertEqual(row["distance"], (number + 1) * (last - first))
                self.assertEqual((row["speedMin"], row["speedMax"]), (10 * number + first, 10 * number + last))

    def test_a_car_that_joins_first_in_report_order_lands_in_the_step_before(self):
        lines = log_lines(self.log)
        # Car 1's records from step 5 on under a new ID 9: its first such record finds no repeat.
        renamed = lines[:1] + [line if n < 2 + 4 * 5 or (n - 2) % 4 else line.replace(",Car,1,", ",Car,9,", 1)
                               for n, line in enumerate(lines[1:], 2)]
        write_lines(self.log, renamed)
        frame = velomark_log.load(self.log).set_index("line")
        self.assertEqual(frame.loc[2 + 4 * 5, "step"], 5, "joined the step before")
        self.assertEqual(frame.loc[3 + 4 * 5, "step"], 6, "car 2 repeats: a new step")
        # 9 is never repeated within a step again: each of its records stays in the step before.
        self.assertEqual(frame.loc[2 + 4 * 29, "step"], 29)
        self.assertEqual(frame["step"].max(), 30)


class StepRuleTest(ScratchTest):
    def test_the_vectorised_steps_follow_the_rule_record_by_record(self):
        # Frames of load's keys with IDs drawn at random (some missing), runs and files changing.
        from velomark_log.steps import add_steps
        chance = random.Random(34)
        for case in range(40):
            count = chance.randint(1, 300)
            ids = [None if chance.random() < 0.15 else chance.randint(-3, 6) for _ in range(count)]
            files = sorted(chance.choice("ab") for _ in range(count))
            cuts, runs = set(chance.sample(range(1, count + 1), min(count, 3))), []
            for at, file in enumerate(files):   # runs from 1 in each file, a new one at each cut
                runs.append(1 if not at or file != files[at - 1] else runs[-1] + (at in cuts))
            frame = pd.DataFrame({"file": files, "run": runs, "ID": pd.array(ids, dtype="Int32"),
                                  "Time": np.arange(count) * 0.5})
            expected, seen, step, key = [], set(), 0, None
            for file, run, ident in zip(files, runs, ids):
                if (file, run) != key:
                    key, seen, step = (file, run), set(), 1
                elif ident is not None and ident in seen:
                    seen, step = set(), step + 1
                if ident is not None:
                    seen.add(ident)
                expected.append(step)
            got = add_steps(frame)
            with self.subTest(case=case):
                self.assertEqual(got["step"].tolist(), expected)
                starts = {(f, r, s): t for f, r, s, t in list(zip(files, runs, expected, frame["Time"]))[::-1]}
                self.assertEqual(got["stepTime"].tolist(), [starts[(f, r, s)] for f, r, s in zip(files, runs, expected)])


class SdlpTest(ScratchTest):
    def test_sample_and_in_lane_deviation(self):
        # Lane 1 at 0.2, -0.2 by turns (mean 0), lane 2 at 0.3, 0.7 (mean 0.5), back to lane 1 at 0.1.
        def line(k):
            lane, offset = (1, (0.2, -0.2)[k % 2]) if k < 10 else (2, (0.3, 0.7)[k % 2]) if k < 20 else (1, 0.1)
            return {"laneNumber": lane, "offsetFromLaneCenter": offset}
        log = drive(self.folder, "weave", 30, 10, [[line(k) for k in range(30)]])
        row = table_of(log).loc[1]
        offsets = [line(k)["offsetFromLaneCenter"] for k in range(30)]
        self.assertAlmostEqual(row["sdlp"], np.std(offsets), places=12)
        self.assertAlmostEqual(row["sdlpSample"], np.std(offsets, ddof=1), places=12)
        # 10 records of each weave at 0.2 from their lane's mean; the return to lane 1 is a stretch of its own.
        self.assertAlmostEqual(row["sdlpInLane"], math.sqrt((10 * 0.04 + 10 * 0.04) / (30 - 3)), places=12)


def triangle(k, rate, amplitude, frequency):
    phase = (k / rate * frequency) % 1
    return amplitude * (4 * phase if phase < 0.25 else 2 - 4 * phase if phase < 0.75 else 4 * phase - 4)


class SteeringReversalTest(ScratchTest):
    RATE = 20

    def rate_of(self, steering, steps, **options):
        log = drive(self.folder, f"steer{len(list(self.folder.iterdir()))}", steps, self.RATE,
                    [[{"steering": value} for value in steering]])
        return table_of(log, **options).loc[1, "steeringReversalRate"]

    def test_triangle_noise_scale_and_short_spans(self):
        steps = 60 * self.RATE + 1  # a minute
        wave = [triangle(k, self.RATE, 10, 0.2) for k in range(steps)]
        # 12 peaks and 12 troughs in the minute, each a swing of 20 (the first of 10 from the start).
        self.assertEqual(self.rate_of(wave, steps), 24)
        self.assertEqual(self.rate_of(wave, steps, srr_gap=21), 0, "a swing of 20 is under a gap of 21")
        noise = random.Random(37)
        self.assertEqual(self.rate_of([noise.uniform(-1, 1) for _ in range(steps)], steps), 0)
        small = [value / 10 for value in wave]   # amplitude 1 unit: 10 degrees with 10 degrees a unit
        self.assertEqual(self.rate_of(small, steps), 0)
        self.assertEqual(self.rate_of(small, steps, steering_scale=10), 24)
        # Under two periods of the cut-off (3.33 s at 0.6 Hz) there is no rate; over it there is one.
        self.assertTrue(math.isnan(self.rate_of(wave[:3 * self.RATE], 3 * self.RATE)))
        # Over 2.95 s at 1 Hz: the one peak, after a swing of 10 from the start.
        self.assertAlmostEqual(self.rate_of(wave[:3 * self.RATE], 3 * self.RATE, srr_cutoff=1), 60 / 2.95)

    def test_the_filter_is_the_second_order_butterworth(self):
        b, a = butterworth_lowpass(0.6, 20)
        # The standard design's coefficients for a cut-off of 0.06 of the Nyquist rate.
        for got, known in zip(b + a, (0.007820208033497191, 0.015640416066994383, 0.007820208033497191,
                                      1.0, -1.7347257688092752, 0.7660066009432639)):
            self.assertAlmostEqual(got, known, places=15)
        # The bilinear Butterworth's gain: 1 / sqrt(1 + (tan(pi f / rate) / tan(pi cut-off / rate))^4).
        for frequency in (0.0, 0.3, 0.6, 1.2, 3.0):
            with self.subTest(frequency=frequency):
                k = np.arange(4000)
                settled = lowpass(np.cos(2 * math.pi * frequency * k / 20), 0.6, 20)[2000:]   # whole periods
                measured = math.sqrt(np.mean(settled ** 2) * (2 if frequency else 1))
                ratio = math.tan(math.pi * frequency / 20) / math.tan(math.pi * 0.6 / 20)
                self.assertAlmostEqual(measured, 1 / math.sqrt(1 + ratio ** 4), places=4)


def straight(distance, speed, lane=1, backwards=False):
    """A replay line of a car on Main at distance, moving at speed (m/s) along or against the road."""
    sign = -1 if backwards else 1
    return {"distanceAlongRoad": distance, "speedInMetresPerSecond": speed, "speedInKmPerHour": speed * 3.6,
            "speedVector": [sign * speed, 0, 0], "laneDirection": [1, 0, 0], "laneNumber": lane, "road": "Main"}


class HeadwayTest(ScratchTest):
    """A follower at 20 m/s 30 m behind a lead at 15 m/s, 10 steps a second over 4 s; a car close
    ahead in the next lane; a car behind them going the other way."""

    def test_headway_and_time_to_collision(self):
        steps = 41
        log = drive(self.folder, "follow", steps, 10, [
            [straight(100 + 2 * k, 20) for k in range(steps)],
            [straight(130 + 1.5 * k, 15) for k in range(steps)],
            [straight(105 + 2 * k, 20, lane=2) for k in range(steps)],
            [straight(50 - k, 10, backwards=True) for k in range(steps)],
        ])
        table = table_of(log)
        follower = table.loc[1]
        gaps = [30 - 0.5 * k for k in range(steps)]   # the gap at step k: headway gap/20, TTC gap/5
        self.assertAlmostEqual(follower["timeHeadwayMean"], np.mean(gaps) / 20, places=12)
        self.assertEqual(follower["timeHeadwayMin"], 10 / 20)
        self.assertEqual(follower["ttcMin"], 10 / 5)
        # headway under 1 s: gap under 20 m, steps 21 to 40; TTC under 3 s: under 15 m, steps 31 to 40.
        # Each counts up to the next record: the last record adds nothing.
        self.assertAlmostEqual(follower["timeBelowHeadway1s"], 1.9, places=12)
        self.assertAlmostEqual(follower["timeBelowTtc3s"], 0.9, places=12)
        for ident in (2, 3, 4):   # nothing ahead in their lane and direction
            for column in ("timeHeadwayMean", "timeHeadwayMin", "timeBelowHeadway1s", "ttcMin", "timeBelowTtc3s"):
                with self.subTest(ID=ident, column=column):
                    self.assertTrue(math.isnan(table.loc[ident, column]))

    def test_a_lead_that_pulls_away_and_one_that_stands(self):
        log = drive(self.folder, "away", 11, 10, [[straight(100 + 2 * k, 20) for k in range(11)],
                                                  [straight(110 + 2.5 * k, 25) for k in range(11)],
                                                  [straight(200 + 2 * k, 20, lane=2) for k in range(11)],
                                                  [straight(300, 0, lane=2)] * 11])
        table = table_of(log)
        follower = table.loc[1]
        self.assertEqual(follower["timeHeadwayMin"], 10 / 20)
        self.assertTrue(math.isnan(follower["ttcMin"]))
        self.assertEqual(follower["timeBelowTtc3s"], 0)
        # Closing on a standing car: gap 100 - 2k m at 20 m/s; the standing car has no direction, no lead.
        self.assertEqual(table.loc[3, "ttcMin"], 80 / 20)
        self.assertAlmostEqual(table.loc[3, "timeHeadwayMean"], np.mean([100 - 2 * k for k in range(11)]) / 20,
                               places=12)
        self.assertTrue(math.isnan(table.loc[4, "timeHeadwayMin"]))


class RoadDepartureTest(ScratchTest):
    def test_stretches_below_half_the_vehicle_width(self):
        left = {5: 0.5, 6: 0.5, 7: 0.5, 9: 0.9, 15: 0.2, 16: 0.2, 19: 0.6}
        right = {12: 0.89, 17: 0.1}
        log = drive(self.folder, "departures", 20, 10, [[
            {"distanceToLeftBorder": left.get(k, 3.0), "distanceToRightBorder": right.get(k, 3.0)}
            for k in range(20)]])
        frame = velomark_log.load(log)
        for width, count, seconds in ((1.8, 4, 0.7),   # steps 5-7, 12, 15-17 and the last, 19 (0 s)
                                      (1.0, 1, 0.3)):  # steps 15-17 only: 0.5 is not under 0.5
            with self.subTest(width=width):
                row = summarize(frame, vehicle_width=width).iloc[0]
                self.assertEqual(row["roadDepartures"], count)
                self.assertAlmostEqual(row["roadDepartureTime"], seconds, places=12)


class MeasuresSchemaTest(ScratchTest):
    def test_the_table_schema_beside_the_csv_with_the_options(self):
        log = drive(self.folder, "schema", 5, 10, [[{"steering": 0}] * 5])
        out = self.folder / "measures.csv"
        status, out_text, err = run_tool("summary", log, "--csv", out, "--srr-cutoff", "0.5", "--srr-gap", "2",
                                         "--steering-scale", "15", "--vehicle-width", "2.1")
        self.assertEqual(status, 0, err)
        schema = json.loads((self.folder / "measures.schema.json").read_text(encoding="utf-8"))
        written = pd.read_csv(out)
        self.assertEqual([f["name"] for f in schema["fields"]], list(written.columns))
        fields = {f["name"]: f for f in schema["fields"]}
        self.assertEqual(schema["options"], {"srrCutoff": 0.5, "srrGap": 2.0, "steeringScale": 15.0,
                                             "vehicleWidth": 2.1})
        for name, (kind, unit) in {"ID": ("integer", None), "records": ("integer", "1"), "startUtc": ("datetime", None),
                                   "sdlpInLane": ("number", "m"), "steeringReversalRate": ("number", "1/min"),
                                   "roadDepartureTime": ("number", "s"), "file": ("string", None)}.items():
            with self.subTest(name):
                self.assertEqual((fields[name]["type"], fields[name].get("unit")), (kind, unit))
                self.assertTrue(fields[name]["description"])
        self.assertIn("0.5 Hz", fields["steeringReversalRate"]["description"])
        self.assertIn("2.1 m", fields["roadDepartures"]["description"])

    def test_a_table_schema_reader_types_every_row(self):
        reader = node_reader("cast_rows.js")
        log = drive(self.folder, "typed", 12, 10, [[{"model": None} if k > 5 else {} for k in range(12)],
                                                   [{"distanceToLeftBorder": 0.1}] * 12])
        out = self.folder / "measures.csv"
        self.assertEqual(run_tool("summary", log, "--csv", out)[0], 0)
        lines = log_lines(out)
        header = lines[0].split(",")
        self.assertEqual([line.split(",")[header.index("ID")] for line in lines[1:]], ["1", "2", ""],
                         "the instance without a model: an empty ID")
        cells = lines[1].split(",")
        cells[header.index("records")] = "twelve"
        write_lines(self.folder / "wrong.csv", lines + [",".join(cells)])
        for csv, wrong in ((out, []), (self.folder / "wrong.csv", [len(lines) + 1])):
            done = subprocess.run(["node", reader, str(self.folder / "measures.schema.json"), str(csv)],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            result = json.loads(done.stdout)
            self.assertEqual((result["valid"], result["errors"]), (True, []))
            self.assertEqual([r["line"] for r in result["records"] if r["errors"]], wrong)

    def test_bad_options_end_in_one_line(self):
        log = drive(self.folder, "bad", 3, 10, [[{}] * 3])
        for option, value in (("--srr-cutoff", "10"), ("--srr-cutoff", "0"), ("--srr-gap", "-1"),
                              ("--vehicle-width", "nan"), ("--steering-scale", "0"), ("--srr-gap", "x")):
            with self.subTest(option=option, value=value):
                status, out, err = run_tool("summary", log, option, value)
                self.assertEqual((status, len(err.splitlines()), out), (2, 1, ""), err)
                self.assertIn(option, err)
