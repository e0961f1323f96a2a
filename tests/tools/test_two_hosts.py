"""Two programs logging into one file name at once: their records interleave, and both runs'
startLine may be 2. `check` warns, naming both runs, and passes the file; `load` keeps every
record and gives it the run whose Time sequence it continues, certain where no other run's Time
allows it. Shown on a hand-made file and on two vxhost processes started in the same second."""
import datetime
import json
import os
import pathlib
import subprocess
import time
import warnings

import pandas as pd

import velomark_log
from velomark_log.measures import summarize
from logtool_support import (ROOT, ScratchTest, log_entry, log_lines, run_drive, run_tool,
                             vxhost, with_fields, write_lines)
from velomark_log.runs import RunPlan

START = datetime.datetime(2030, 1, 1, 8, 0, tzinfo=datetime.timezone.utc)
# (host, Time) in the file's order from line 2: host A's run started at START, B's 0.1 s later;
# each record stands where its clock (start + Time) puts it. A's run lasts 0.45 s, B's 0.6 s.
INTERLEAVED = [("A", 0.10), ("B", 0.01), ("A", 0.20), ("B", 0.11), ("A", 0.30), ("B", 0.21), ("A", 0.40), ("B", 0.55)]


def run_entry(start_seconds, line, stop=0.45):
    at = START + datetime.timedelta(seconds=start_seconds)
    entry = {"startUtc": at.strftime("%Y-%m-%dT%H:%M:%S.%fZ"), "startLocal": at.strftime("%Y-%m-%dT%H:%M:%S.%f+00:00"),
             "monotonicStart": 5000.0 + start_seconds, "counterFrequency": 1000000000, "startLine": line}
    if stop is not None:
        stop_at = at + datetime.timedelta(seconds=stop)
        entry |= {"stopUtc": stop_at.strftime("%Y-%m-%dT%H:%M:%S.%fZ"), "stopTime": stop}
    return entry


def loaded(path, encoding=None):
    """load(path) and the warnings it gave."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        frame = velomark_log.load(path, encoding=encoding)
    return frame, caught


class InterleavedFileTest(ScratchTest):
    @classmethod
    def setUpClass(cls):
        folder = pathlib.Path(os.environ.get("TMPDIR", "/tmp"))
        cls.record = log_lines(run_drive(ROOT / "examples" / "demo" / "demo_drive.json", folder / f"two-{os.getpid()}")[0])[1]

    @classmethod
    def tearDownClass(cls):
        import shutil
        shutil.rmtree(pathlib.Path(os.environ.get("TMPDIR", "/tmp")) / f"two-{os.getpid()}", ignore_errors=True)

    def fixture(self, records, runs):
        path = self.folder / "Log_20300101080000_HarbourRoad_0_P_.csv"
        lines = [velomark_log.schema.HEADER]
        for host, t in records:
            lines.append(with_fields(self.record, {"Time": f"{t:g}", "description": f"host {host} car"}))
        write_lines(path, lines)
        data = {"format": "velomark-log-metadata", "formatVersion": 1,
                "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "Lab"}, "csv": path.name,
                "road": "HarbourRoad", "driverIndex": 0, "session": "P", "runs": runs}
        path.with_suffix(".json").write_text(json.dumps(data), encoding="utf-8")
        return path

    def test_check_warns_and_load_keeps_each_record_with_the_run_its_time_allows(self):
        n = None  # no run known
        cases = [  # name, runs, records, the run of each record, first shared line, records on shared lines, reason
            # Line 3: below run 1's Time so far; line 9: past run 1's stop.
            ("second run from line 3", [run_entry(0, 2), run_entry(0.1, 3, 0.6)], INTERLEAVED, [1, 2, n, n, n, n, n, 2],
             3, 7, "run 2 started before run 1 stopped"),
            ("both runs from line 2", [run_entry(0, 2), run_entry(0.1, 2, 0.6)], INTERLEAVED, [n, n, n, n, n, n, n, 2],
             2, 8, "run 2 started before run 1 stopped"),
            ("the first run lists no stop", [run_entry(0, 2, stop=None), run_entry(0.1, 3, 0.6)], INTERLEAVED,
             [1, 2, n, n, n, n, n, n], 3, 7, "run 1 lists no stop, and Time falls back after run 2's startLine"),
        ]
        for name, runs, records, wanted, line, shared, reason in cases:
            for encoding in (None, "cp1252"):  # load reads in one piece, or through check's line scanner
                with self.subTest(name, encoding=encoding):
                    path = self.fixture(records, runs)
                    status, out, err = run_tool("check", path)
                    self.assertEqual((status, err), (0, ""), out)
                    unknown = wanted.count(None)
                    self.assertIn(f"{path}:{line}: warning: runs 1 and 2 logged into this file at once ({reason}): "
                                  f"from line {line} their records are interleaved and cannot be told apart by line; "
                                  f"of these {shared} records, {shared - unknown} are told apart by Time (no other "
                                  f"run's Time allows them) and {unknown} could be of more than one run", out)
                    self.assertIn(f"ok: {len(records)} records of 1 instance (ID 1), 2 logging runs (run 1 from line 2, "
                                  f"{wanted.count(1)} records", out)
                    self.assertIn(f"{wanted.count(2)} records over", out.split("; run 2 from line ")[1])
                    self.assertIn(f"; {unknown} records of runs that logged at once, not told apart)", out)

                    frame, caught = loaded(path, encoding)
                    self.assertEqual(str(frame["run"].dtype), "Int32")
                    self.assertEqual([None if pd.isna(run) else run for run in frame["run"]], wanted)
                    self.assertEqual([str(w.message).split(": ", 1)[1] for w in caught],
                                     [out.split(": warning: ", 1)[1].split("\n")[0]])
                    self.assertTrue(all(w.category is velomark_log.InterleavedRunsWarning for w in caught))
                    starts = {1: START, 2: START + datetime.timedelta(seconds=0.1)}
                    self.assertEqual([None if pd.isna(utc) else utc for utc in frame["utc"]],
                                     [None if run is None else starts[run] + datetime.timedelta(seconds=t)
                                      for run, (_, t) in zip(wanted, records)])
                    self.assertEqual(frame["monotonic"].isna().tolist(), [run is None for run in wanted])
                    # The measures of each run are of its told records alone.
                    table = summarize(frame)
                    self.assertEqual(dict(zip(table["run"], table["records"])),
                                     {run: wanted.count(run) for run in (1, 2) if wanted.count(run)})

    def test_a_record_no_listed_run_can_hold_is_a_fault(self):
        # Time 0.005 after both runs' records: below every run's Time so far, so a third run.
        path = self.fixture(INTERLEAVED + [("C", 0.005)], [run_entry(0, 2), run_entry(0.1, 3, 0.6)])
        status, out, _ = run_tool("check", path)
        self.assertEqual(status, 1, out)
        self.assertIn("Time falls back at line 10", out)
        frame, caught = loaded(path)
        self.assertEqual(len(frame), 9)
        self.assertTrue(frame["utc"].isna().all())
        self.assertTrue(any(w.category is velomark_log.MetadataWarning for w in caught))
        # Runs that did not overlap in time are numbered by line alone: Time falling back inside one is a run
        # the metadata does not list.
        path = self.fixture(INTERLEAVED, [run_entry(0, 2), run_entry(0.6, 3)])
        status, out, _ = run_tool("check", path)
        self.assertEqual(status, 1, out)
        self.assertIn("Time falls back at line 5 inside its run 2", out)
        self.assertNotIn("at once", out)

    def test_a_run_without_a_stop_before_one_whose_time_never_falls_back_is_numbered_by_line(self):
        # A host killed while logging, and another run into its file later in its second.
        records = [("A", 0.10), ("A", 0.20), ("B", 0.01), ("B", 0.11)]
        path = self.fixture(records, [run_entry(0, 2, stop=None), run_entry(0.3, 4, 0.6)])
        status, out, _ = run_tool("check", path)
        self.assertEqual(status, 0, out)
        self.assertNotIn("warning", out)
        self.assertIn("2 logging runs (run 1 from line 2, 2 records over 0.1 s; run 2 from line 4, 2 records", out)
        frame, caught = loaded(path)
        self.assertEqual((frame["run"].tolist(), caught), ([1, 1, 2, 2], []))


def two_host_drive(host, cars=5, seconds=60):
    """A drive that logs from its start: its cars' descriptions name the host, so each record
    tells which host wrote it."""
    instances = [{"id": i, "driven": i == 1, "model": "Sedan", "description": f"host {host} car {i}", "road": "Shared",
                  "lane": 1 + i % 2, "startDistance": 10 * i, "speedProfile": [{"time": 0, "speed": 50}],
                  "controls": [{"time": 0, "lights": ["LowBeam"], "throttle": 0.3}]} for i in range(1, cars + 1)]
    return {"name": f"host {host}", "duration": seconds, "stepsPerSecond": 60,
            "roads": [{"name": "Shared", "centreLine": [[0, 0], [5000, 0]], "carriagewayWidth": 7, "lanes": 2}],
            "instances": instances,
            "scenario": {"name": "Both", "events": [{"time": 0, "name": "Log", "entries": [log_entry(0, 1)]}]}}


class TwoHostsTest(ScratchTest):
    def run_both(self, tries=8):
        """Runs two vxhost processes at once into one data folder, started just after a second of
        the wall clock begins so that their files share the name; again when they did not."""
        scenarios = []
        for host in "AB":
            scenarios.append(self.folder / f"{host}.json")
            scenarios[-1].write_text(json.dumps(two_host_drive(host)), encoding="utf-8")
        for attempt in range(tries):
            data = self.folder / f"try{attempt}"
            time.sleep(1.02 - time.time() % 1)
            processes = [subprocess.Popen([vxhost(), "run", str(s), "--data-folder", str(data)], stdin=subprocess.DEVNULL,
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=dict(os.environ, LC_ALL="C.UTF-8"))
                         for s in scenarios]
            for process in processes:
                out = process.communicate(timeout=120)[0]
                self.assertEqual(process.returncode, 0, out)
            files = sorted((data / "Log").glob("*.csv"))
            if len(files) == 1:
                return files[0]
        self.fail(f"the two hosts never logged into one file name in {tries} tries")

    def test_two_vxhost_processes_in_one_second(self):
        path = self.run_both()
        meta = json.loads(path.with_suffix(".json").read_text(encoding="utf-8"))
        self.assertEqual(len(meta["runs"]), 2)
        status, out, err = run_tool("check", path)
        self.assertEqual((status, err), (0, ""), out)
        plan = RunPlan(meta["runs"])
        if plan.overlaps:
            self.assertIn("warning: runs 1 and 2 logged into this file at once", out)
        else:  # the second started after the first had stopped: no line is shared
            self.assertNotIn("warning", out)

        frame, caught = loaded(path)
        self.assertEqual(len(frame), len(log_lines(path)) - 1)  # every record kept
        self.assertEqual(set(frame["description"].str.slice(0, 6)), {"host A", "host B"})
        self.assertEqual([w.category for w in caught], [velomark_log.InterleavedRunsWarning] * bool(plan.overlaps))
        # Every record whose run is known is in its host's run, and no record whose run is known
        # has the run of the other host's.
        known = frame[frame["run"].notna()]
        run_of_host = {h: set(known["run"][known["description"].str.startswith(f"host {h}")]) for h in "AB"}
        self.assertTrue(all(len(runs) <= 1 for runs in run_of_host.values()), run_of_host)
        self.assertFalse(run_of_host["A"] & run_of_host["B"], run_of_host)
        unknown = frame[frame["run"].isna()]
        self.assertTrue(unknown["utc"].isna().all() and unknown["monotonic"].isna().all())
        if not plan.overlaps:
            self.assertEqual(len(unknown), 0)
        for run in (1, 2):
            start = datetime.datetime.fromisoformat(meta["runs"][run - 1]["startUtc"].replace("Z", "+00:00"))
            mine = known[known["run"] == run]
            self.assertTrue((((mine["utc"] - start).dt.total_seconds() - mine["Time"]).abs() < 1e-6).all())
