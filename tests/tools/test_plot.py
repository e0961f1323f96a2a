"""plot: a figure per session and road with one title, the runs of a drive on one UTC time line,
a lane-position panel, and with many cars the user's car in colour and the others grey."""
import json
import shutil

import matplotlib.image
import numpy as np

import velomark_log
from logtool_support import ScratchTest, log_entry, run_drive, run_tool
from velomark_log import plot

CARS = 40


def busy_drive(folder):
    """A drive of the user's car among CARS automatic ones, logged in two runs."""
    instances = [{"id": 1, "driven": True, "model": "Sedan", "road": "Ring", "speedProfile": [{"time": 0, "speed": 50}]}]
    instances += [{"id": 100 + i, "model": f"Car {i}", "road": "Ring", "lane": 1 + i % 2, "control": "automatic",
                   "startDistance": 5 * i, "speedProfile": [{"time": 0, "speed": 20 + i}]} for i in range(CARS)]
    scenario = {"name": "Busy ring", "duration": 3, "stepsPerSecond": 10,
                "roads": [{"name": "Ring", "centreLine": [[0, 0], [600, 0]], "carriagewayWidth": 7, "lanes": 2}],
                "instances": instances,
                "scenario": {"name": "Busy", "events": [
                    {"time": t, "entries": [log_entry(0, on)]}
                    for t, on in ((0, 1), (1, 0), (2, 1))]}}
    path = folder / "busy.json"
    path.write_text(json.dumps(scenario), encoding="utf-8")
    return run_drive(path, folder)


class PlotTest(ScratchTest):
    def test_a_busy_drive_on_one_time_line_with_the_users_car_in_colour(self):
        logs = busy_drive(self.folder)
        if not all(log.with_suffix(".json").exists() for log in logs):
            self.skipTest("this vxhost writes no metadata file: no UTC to draw on")
        frame = velomark_log.load(*logs)
        self.assertEqual(frame.groupby(["file", "run"]).ngroups, 2, [l.with_suffix(".json").read_text() for l in logs])
        (figure,) = plot.figures(frame)
        title = figure._suptitle.get_text()
        start = frame["utc"].min() - np.timedelta64(int(frame.loc[frame["utc"].idxmin(), "Time"] * 1e9), "ns")
        self.assertIn(f"{start:%Y-%m-%d}, from {start:%H:%M:%S} UTC", title)
        self.assertIn("road Ring", title)
        self.assertIn("2 logging runs", title)
        paths, lane, speed, pedals, lights = figure.axes[:5]
        self.assertIn("position in the lane", lane.get_title())
        colours = [line.get_color() for line in paths.get_lines()]
        self.assertEqual(colours.count(plot.USER_COLOUR), 2, "the user's car: one line per run")
        self.assertEqual(colours.count(plot.OTHER_GREY), 2 * CARS)
        self.assertEqual([t.get_text() for t in paths.get_legend().get_texts()], ["ID 1 Sedan (the user's car)"])
        for line in speed.get_lines():
            self.assertEqual(line.get_xdata().dtype.kind, "M", "drawn over UTC")
        # Both runs on one time line: the second run's first record after the first run's last.
        ends = sorted((line.get_xdata()[0], line.get_xdata()[-1]) for line in speed.get_lines()
                      if line.get_color() == plot.USER_COLOUR)
        self.assertLess(ends[0][1], ends[1][0])

        out = self.folder / "busy.png"
        status, stdout, err = run_tool("plot", *logs, "-o", out)
        self.assertEqual((status, stdout.strip()), (0, f"{out}: 2 logging runs of {len(logs)} file{'s' if len(logs) > 1 else ''}"), err)
        picture = matplotlib.image.imread(out)
        self.assertGreater(picture[..., :3].std(), 0.05, "the picture is not blank")
        red = np.all(np.abs(picture[..., :3] - np.array([0xd6, 0x27, 0x28]) / 255) < 0.03, axis=-1)
        self.assertGreater(red.sum(), 500, "the user's car is drawn in red")

    def test_without_metadata_each_run_has_its_row_over_time_and_sessions_their_figures(self):
        logs = busy_drive(self.folder)
        for log in logs:
            log.with_suffix(".json").unlink(missing_ok=True)
        other = self.folder / "Log_20300101000000_Ring_0_P02_.csv"
        shutil.copy(logs[0], other)
        frame = velomark_log.load(*logs, other)
        drawn = plot.figures(frame)
        self.assertEqual(len(drawn), 2, "one figure per session")
        titles = [f._suptitle.get_text() for f in drawn]
        self.assertTrue(any("session P02" in t for t in titles), titles)
        self.assertIn("no UTC: no metadata", titles[0])
        runs = frame[frame["session"] != "P02"].groupby(["file", "run"]).ngroups
        self.assertEqual(len(drawn[0].axes) // 5, runs)
        self.assertEqual(drawn[0].axes[2].get_lines()[0].get_xdata().dtype.kind, "f", "drawn over Time")
        out = self.folder / "study.svg"
        status, stdout, err = run_tool("plot", *logs, other, "-o", out)
        self.assertEqual(status, 0, err)
        self.assertIn("in 2 figures", stdout)
        self.assertIn("<svg", out.read_text()[:500])
        self.assertIn("<svg", (self.folder / "study-2.svg").read_text()[:500])
