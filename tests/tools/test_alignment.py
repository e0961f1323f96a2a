"""The alignment recipe of docs/analysis.md: a second process stamps events with CLOCK_MONOTONIC
while a drive runs at wall-clock pace, and the recipe puts them on the log's time line in the order
they happened: before the run, after the record the process saw in the file, after the run."""
import json
import math
import os
import subprocess
import sys
import warnings

import velomark_log
from logtool_support import ScratchTest, log_entry, vxhost
from test_recipes import recipe

# Stamps "before" at once, "seen" as soon as the log holds a whole record (with that record's
# Time), "after" when told on standard input; then writes the events as CSV.
STAMPER = r"""
import pathlib, sys, time
data, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
def now():
    return time.clock_gettime(time.CLOCK_MONOTONIC)
events = [("before", now(), "")]
print("ready", flush=True)
deadline = now() + 60
while len(events) == 1 and now() < deadline:
    for log in data.glob("Log/*.csv"):
        lines = log.read_bytes().split(b"\n")
        if len(lines) > 2:   # the header and one whole record
            events.append(("seen", now(), lines[1].split(b",")[0].decode()))
            break
    time.sleep(0.002)
sys.stdin.readline()
events.append(("after", now(), ""))
out.write_text("event,monotonic,seenTime\n" + "".join(f"{e},{m!r},{t}\n" for e, m, t in events))
"""


class AlignmentTest(ScratchTest):
    def test_events_of_another_process_on_the_logs_time_line(self):
        scenario = {"name": "Paced", "duration": 2, "stepsPerSecond": 20,
                    "roads": [{"name": "Main", "centreLine": [[0, 0], [500, 0]], "carriagewayWidth": 7, "lanes": 2}],
                    "instances": [{"id": 1, "driven": True, "model": "Car", "road": "Main",
                                   "speedProfile": [{"time": 0, "speed": 50}]}],
                    "scenario": {"name": "Paced", "events": [{"time": 0.5, "entries": [log_entry(0, 1)]}]}}
        path = self.folder / "paced.json"
        path.write_text(json.dumps(scenario), encoding="utf-8")
        data = self.folder / "data"
        stamper = subprocess.Popen([sys.executable, "-c", STAMPER, str(data), str(self.folder / "events.csv")],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(stamper.kill)
        self.assertEqual(stamper.stdout.readline().strip(), "ready")
        done = subprocess.run([vxhost(), "run", str(path), "--data-folder", str(data), "--realtime"],
                              capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        stamper.communicate("stop\n", timeout=120)
        self.assertEqual(stamper.returncode, 0)

        here = os.getcwd()
        os.chdir(self.folder)
        try:
            namespace = {}
            with warnings.catch_warnings():
                warnings.simplefilter("error", velomark_log.MetadataWarning)   # every record on the clock
                exec(compile(recipe("align"), "docs/analysis.md", "exec"), namespace)
        finally:
            os.chdir(here)
        events, nearest, frame = (namespace[n].set_index("event") if n != "frame" else namespace[n]
                                  for n in ("events", "nearest", "frame"))
        self.assertEqual(list(events.index), ["before", "seen", "after"])
        first, last = frame["Time"].min(), frame["Time"].max()
        self.assertTrue(math.isnan(events.loc["before", "Time"]), "stamped before logging started: no run")
        self.assertLess(events.loc["before", "monotonic"], frame["monotonic"].min())
        self.assertLess(frame["monotonic"].min() - events.loc["before", "monotonic"], 60)
        seen = events.loc["seen"]
        latency = seen["Time"] - float(seen["seenTime"])
        # Seen after the record was taken, and soon after (some 2 ms here; any other clock is off by far more).
        self.assertGreaterEqual(latency, 0)
        self.assertLess(latency, 2)
        self.assertGreaterEqual(seen["Time"], first)
        self.assertGreater(events.loc["after", "Time"], last)
        self.assertLess(events.loc["after", "Time"] - last, 60)
        self.assertEqual(frame.loc[frame["line"] == nearest.loc["after", "line"], "Time"].item(), last)
