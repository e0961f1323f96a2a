"""plot: a row of panels per logging run over its Time, lines and light bars broken where an
instance's records stop, and with many cars the pedals and lights of the cars it draws in colour."""
import json
import shutil
from unittest import mock

import matplotlib.image
import numpy as np

import velomark_log
from logtool_support import ScratchTest, log_entry, log_lines, run_drive, run_tool, with_fields, write_lines
from velomark_log import cars, plot

CARS = 40


def ring_drive(folder, others, control="automatic", starts=((0, 1), (1, 0), (2, 1)), lights_from=None):
    """The user's car (ID 1, manual) among `others` cars of `control` on a ring road, logging
    switched by the scenario events `starts` (time, on); with `lights_from`, every car has its low
    beam on from that time; other cars under manual control have throttle 0.4 and the low beam."""
    controls = [{"time": lights_from, "lights": ["LowBeam"]}] if lights_from is not None else []
    instances = [{"id": 1, "driven": True, "model": "Sedan", "road": "Ring", "controls": controls,
                  "speedProfile": [{"time": 0, "speed": 50}]}]
    if control == "manual":
        controls = [{"time": 0, "throttle": 0.4, "lights": ["LowBeam"]}]
    instances += [{"id": 100 + i, "model": f"Car {i}", "road": "Ring", "lane": 1 + i % 2, "control": control,
                   "startDistance": 5 * i, "controls": controls, "speedProfile": [{"time": 0, "speed": 20 + i}]}
                  for i in range(others)]
    scenario = {"name": "Busy ring", "duration": 3, "stepsPerSecond": 10,
                "roads": [{"name": "Ring", "centreLine": [[0, 0], [600, 0]], "carriagewayWidth": 7, "lanes": 2}],
                "instances": instances,
                "scenario": {"name": "Busy", "events": [{"time": t, "entries": [log_entry(0, on)]} for t, on in starts]}}
    path = folder / "busy.json"
    path.write_text(json.dumps(scenario), encoding="utf-8")
    return run_drive(path, folder)


def rows(figure):
    """The figure's rows of five panels: paths, lane, speed, pedals, lights."""
    return [figure.axes[i:i + 5] for i in range(0, len(figure.axes), 5)]


def coloured(axis):
    return [line for line in axis.get_lines() if line.get_color() != cars.OTHER_GREY]


class PlotTest(ScratchTest):
    def test_a_row_per_logging_run_with_the_users_car_in_colour(self):
        logs = ring_drive(self.folder, CARS)
        frame = velomark_log.load(*logs)
        self.assertEqual(frame.groupby(["file", "run"]).ngroups, 2)
        (figure,) = plot.figures(frame)
        self.assertIn("road Ring", figure._suptitle.get_text())
        self.assertIn("2 logging runs", figure._suptitle.get_text())
        titles = [sub._suptitle.get_text() for sub in figure.subfigs]
        self.assertEqual(len(rows(figure)), 2)
        with mock.patch.object(plot, "ROWS_PER_FIGURE", 1):
            pages = plot.figures(frame)
        self.assertEqual([len(rows(page)) for page in pages], [1, 1])
        self.assertIn("rows 2 to 2", pages[1]._suptitle.get_text())
        for number, (title, (paths, lane, speed, pedals, lights)) in enumerate(zip(titles, rows(figure)), 1):
            run = frame[(frame["run"] == number)]
            self.assertIn(f"run {number} of 2", title)
            if run["utc"].notna().all():
                start = (run["utc"] - run["Time"].map(lambda s: np.timedelta64(int(s * 1e9), "ns"))).min()
                self.assertIn(f"from {start:%Y-%m-%d %H:%M:%S} UTC", title)
            self.assertIn(f"{CARS + 1} instances", title)
            colours = [line.get_color() for line in paths.get_lines()]
            self.assertEqual((colours.count(cars.USER_COLOUR), colours.count(cars.OTHER_GREY)), (1, CARS))
            self.assertEqual([t.get_text() for t in paths.get_legend().get_texts()], ["ID 1 Sedan (the user's car)"])
            user = [line for line in speed.get_lines() if line.get_color() == cars.USER_COLOUR]
            self.assertEqual(len(user), 1)
            # Over the run's own Time: the row spans this run's records, not the file's.
            times = user[0].get_xdata()
            self.assertEqual(times.dtype.kind, "f")
            self.assertEqual((np.nanmin(times), np.nanmax(times)), (run.loc[run["ID"] == 1, "Time"].min(),
                                                                   run.loc[run["ID"] == 1, "Time"].max()))
            self.assertEqual(len(pedals.get_lines()), 2, "throttle and brake of the user's car alone")
            self.assertIn("of the user's car", pedals.get_title())

        out = self.folder / "busy.png"
        status, stdout, err = run_tool("plot", *logs, "-o", out)
        self.assertEqual((status, stdout.strip()),
                         (0, f"{out}: 2 logging runs of {len(logs)} file{'s' if len(logs) > 1 else ''}"), err)
        picture = matplotlib.image.imread(out)
        self.assertGreater(picture[..., :3].std(), 0.05, "the picture is not blank")
        red = np.all(np.abs(picture[..., :3] - np.array([0xd6, 0x27, 0x28]) / 255) < 0.03, axis=-1)
        self.assertGreater(red.sum(), 500, "the user's car is drawn in red")

    def test_many_cars_none_alone_manual_show_the_pedals_and_lights_of_the_lowest_ids(self):
        logs = ring_drive(self.folder, 14, control="manual", starts=((0, 1),))
        (figure,) = plot.figures(velomark_log.load(*logs))
        ((paths, lane, speed, pedals, lights),) = rows(figure)
        legend = [t.get_text() for t in paths.get_legend().get_texts()]
        self.assertEqual(legend, ["ID 1 Sedan", "ID 100 Car 0", "ID 101 Car 1", "ID 102 Car 2"])
        self.assertIn("4 lowest IDs under manual control in colour, 11 others in grey", paths.get_title())
        self.assertEqual(len(coloured(pedals)), 2 * cars.FEATURED)
        self.assertTrue(any(np.nanmax(line.get_ydata()) == 0.4 for line in pedals.get_lines()), "the throttle")
        labels = [t.get_text() for t in lights.get_yticklabels()]
        self.assertEqual(labels, ["ID 100 Car 0: LowBeam", "ID 101 Car 1: LowBeam", "ID 102 Car 2: LowBeam"])
        self.assertNotIn("none", lights.get_title())
        self.assertEqual(len(coloured(speed)), cars.FEATURED)

    def test_lines_and_light_bars_break_where_the_records_stop(self):
        (log,) = ring_drive(self.folder, 1, starts=((0, 1),), lights_from=0)
        lines = log_lines(log)
        ids = [line.split(",")[velomark_log.COLUMNS.index("ID")] for line in lines]
        user = [n for n, ident in enumerate(ids) if ident == "1"]
        # The user's car's records of steps 11 to 20 left out, the other car's kept: a gap of ten
        # steps in one car's records; and one step (record 25) alone: no gap.
        gone = set(user[10:20]) | {user[24]}
        # And the other car's high beam on for one record.
        other = [n for n, ident in enumerate(ids) if ident == "100"]
        lines[other[15]] = with_fields(lines[other[15]], {"lightState": "  HighBeam  LowBeam"})
        write_lines(log, [line for n, line in enumerate(lines) if n not in gone])
        frame = velomark_log.load(log)
        time = frame.loc[frame["ID"] == 1, "Time"].to_numpy()
        (figure,) = plot.figures(frame)
        ((paths, lane, speed, pedals, lights),) = rows(figure)
        for axis in (paths, lane, speed):
            user_line = [line for line in axis.get_lines() if line.get_color() == cars.USER_COLOUR][0]
            self.assertEqual(np.isnan(user_line.get_ydata()).sum(), 1, axis.get_title())
            other = [line for line in axis.get_lines() if line.get_color() != cars.USER_COLOUR][0]
            self.assertFalse(np.isnan(other.get_ydata()).any(), "the other car has no gap")
        self.assertEqual(np.flatnonzero(np.isnan(coloured(speed)[-1].get_ydata())).tolist(), [10])
        bars = {t.get_text(): c for t, c in zip(lights.get_yticklabels(), lights.collections)}
        spans = bars["ID 1 Sedan: LowBeam"].get_paths()
        starts = sorted(p.vertices[:, 0].min() for p in spans)
        ends = sorted(p.vertices[:, 0].max() for p in spans)
        self.assertEqual(len(spans), 2, "the low beam in two bars, around the gap")
        self.assertEqual(starts[1], time[10])
        self.assertLess(ends[0], time[10])
        self.assertGreaterEqual(ends[0], time[9])
        self.assertEqual(len(bars["ID 100 Car 0: LowBeam"].get_paths()), 1)
        (flash,) = bars["ID 100 Car 0: HighBeam"].get_paths()
        span = frame["Time"].max() - frame["Time"].min()
        self.assertGreaterEqual(np.ptp(flash.vertices[:, 0]), plot.MIN_BAR * span, "one record, still a bar to see")

    def test_drives_of_one_road_each_have_their_rows(self):
        logs = []
        for number in range(3):
            (self.folder / f"drive{number}").mkdir()
            logs += ring_drive(self.folder / f"drive{number}", 2, starts=((0, 1),))
        frame = velomark_log.load(self.folder)  # named by their paths from it: the names may be one
        (figure,) = plot.figures(frame)
        self.assertEqual(len(rows(figure)), 3)
        for log, (paths, lane, speed, pedals, lights) in zip(logs, rows(figure)):
            records = frame[frame["file"] == log.relative_to(self.folder).as_posix()]
            self.assertFalse(records.empty, log)
            low, high = speed.get_xlim()
            self.assertLessEqual(low, records["Time"].min())
            self.assertGreaterEqual(high, records["Time"].max())
            self.assertLess(high - low, 2 * (records["Time"].max() - records["Time"].min()), "a run fills its row")

    def test_without_metadata_and_sessions_in_their_figures(self):
        logs = ring_drive(self.folder, CARS)
        for log in logs:
            log.with_suffix(".json").unlink(missing_ok=True)
        other = self.folder / "Log_20300101000000_Ring_0_P02_.csv"
        shutil.copy(logs[0], other)
        frame = velomark_log.load(*logs, other)
        drawn = plot.figures(frame)
        self.assertEqual(len(drawn), 2, "one figure per session")
        titles = [f._suptitle.get_text() for f in drawn]
        self.assertTrue(any("session P02" in t for t in titles), titles)
        self.assertIn("no UTC (no metadata)", drawn[0].subfigs[0]._suptitle.get_text())
        runs = frame[frame["session"] != "P02"].groupby(["file", "run"]).ngroups
        self.assertEqual(len(rows(drawn[0])), runs)
        out = self.folder / "study.svg"
        status, stdout, err = run_tool("plot", *logs, other, "-o", out)
        self.assertEqual(status, 0, err)
        self.assertIn("in 2 figures", stdout)
        self.assertIn("<svg", out.read_text()[:500])
        self.assertIn("<svg", (self.folder / "study-2.svg").read_text()[:500])

    def test_steps_begin_where_an_id_comes_again(self):
        import pandas as pd
        from velomark_log.steps import add_steps
        nan = float("nan")
        for ids, expected in (([1, 2, 1, 2], [1, 1, 2, 2]), ([1, nan, nan, 2, 1], [1, 1, 1, 1, 2]),
                              ([1, 1, 1], [1, 2, 3]), ([], []),
                              ([nan, -2**31, nan, 2**31 - 1, -2**31], [1, 1, 1, 1, 2])):  # the ends of the IDs' range
            frame = pd.DataFrame({"file": ["a.csv"] * len(ids), "run": [1] * len(ids),
                                  "ID": pd.array(ids, dtype="float64").astype("Int32") if ids else
                                  pd.array([], dtype="Int32"), "Time": [0.1 * i for i in range(len(ids))]})
            self.assertEqual(add_steps(frame)["step"].tolist(), expected, ids)

    def test_the_help_gives_the_rules_the_picture_follows(self):
        from velomark_log import cli
        text = " ".join(cli.parser()._subparsers._group_actions[0].choices["plot"].description.split())
        for said in (f"{plot.ROWS_PER_FIGURE} rows to a figure", f"more than {plot.GAP_STEPS} steps",
                     f"Up to {cars.MAX_COLOURED} instances", f"the {cars.FEATURED} lowest IDs under manual control"):
            self.assertIn(said, text)
