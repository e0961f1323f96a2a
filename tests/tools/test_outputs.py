"""Every command that writes, against outputs that are its inputs or links, and against writes that
fail half way (a value a replay cannot give, Ctrl-C, a full disk): nothing the run reads is ever
written, no link is followed at an output's name, and a failed write leaves the earlier file as it
was with no temporary file beside it."""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

from logtool_support import TOOL, HostileLogTest, log_lines, run_tool, write_lines

# The commands that write one file, OUT standing for it, INPUT for the study folder, LOG for its log.
WRITERS = {
    "summary --csv": (["summary", "INPUT", "--csv", "OUT"], ".csv"),
    "plot": (["plot", "INPUT", "-o", "OUT"], ".png"),
    "report": (["report", "INPUT", "-o", "OUT"], ".html"),
    "to-replay": (["to-replay", "LOG", "--id", "7", "-o", "OUT"], ".jsonl"),
}
EARLIER = b"the earlier file\n"


def _words(command, study, log, out):
    words, _ = WRITERS[command]
    return [str(study) if w == "INPUT" else str(log) if w == "LOG" else str(out) if w == "OUT" else w for w in words]


def _temporaries(folder):
    return sorted(p.name for p in pathlib.Path(folder).iterdir() if ".tmp" in p.name)


class OutputTest(HostileLogTest):
    def study(self, folder=None):
        """A study folder with the drive's log and metadata file and a second log (a copy without
        metadata); returns the folder, the log and the second log."""
        study = pathlib.Path(folder or self.folder) / "study"
        study.mkdir()
        log = study / self.log.name
        for path in (self.log, self.log.with_suffix(".json")):
            shutil.copy(path, study / path.name)
        second = study / "Log_20300101000000_Other_0__.csv"
        shutil.copy(self.log, second)
        return study, log, second

    def test_no_command_writes_onto_what_it_reads_or_through_a_link(self):
        study, log, second = self.study()
        outside = self.folder / "outside.txt"
        outside.write_bytes(EARLIER)
        files = [log, log.with_suffix(".json"), second, outside]
        before = {path: path.read_bytes() for path in files}
        for command, (_, suffix) in WRITERS.items():
            targets = {
                "a link to the log": ("link", log), "a hard link to the log": ("hard", log),
                "a link to a file outside": ("link", outside), "a dangling link": ("link", self.folder / "none"),
            }
            if suffix in (".csv", ".jsonl"):  # the others refuse these names by their suffix
                targets.update({"the log": (None, log), "its metadata file": (None, log.with_suffix(".json")),
                                "a second log of the folder": (None, second)})
            for what, (kind, target) in targets.items():
                with self.subTest(command=command, output=what):
                    out = target
                    if kind:
                        out = self.folder / f"out-{kind}{suffix}"
                        if out.exists() or out.is_symlink():
                            out.unlink()
                        (out.symlink_to if kind == "link" else out.hardlink_to)(target)
                    status, stdout, stderr = run_tool(*_words(command, study, log, out))
                    self.assertEqual(status, 2, stdout + stderr)
                    self.assertEqual(len(stderr.strip().splitlines()), 1, stderr)
                    self.assertIn("not written", stderr)
                    self.assertEqual({path: path.read_bytes() for path in files}, before)
                    self.assertFalse((self.folder / "none").exists())
                    if kind == "link":
                        self.assertTrue(out.is_symlink())
                    self.assertEqual(_temporaries(self.folder) + _temporaries(study), [])

    def test_package_never_writes_through_links_at_its_names(self):
        study, log, _ = self.study()
        outside = self.folder / "outside.json"
        for name in ("datapackage.json", "velomark-log.schema.json"):
            with self.subTest(link_at=name):
                outside.write_bytes(EARLIER)
                (study / name).symlink_to(outside)
                status, stdout, stderr = run_tool("package", study)
                self.assertEqual(status, 2, stdout + stderr)
                self.assertIn(f"{name}: not written: a link stands", stderr)
                self.assertEqual(len(stderr.strip().splitlines()), 1, stderr)
                self.assertEqual(outside.read_bytes(), EARLIER)
                self.assertFalse((study / "datapackage.json").is_file() and not (study / "datapackage.json").is_symlink())
                (study / name).unlink()
        # A hard link at the name is a file of its own name: replaced, the file it shares stays.
        os.link(outside, study / "datapackage.json")
        status, stdout, stderr = run_tool("package", study)
        self.assertEqual(status, 0, stdout + stderr)
        self.assertEqual(outside.read_bytes(), EARLIER)
        self.assertIn('"resources"', (study / "datapackage.json").read_text(encoding="utf-8"))
        self.assertEqual(_temporaries(study), [])

    def test_a_good_write_replaces_the_earlier_file_whole(self):
        study, log, _ = self.study()
        os.umask(old := os.umask(0o022))
        for command, (_, suffix) in WRITERS.items():
            with self.subTest(command=command):
                out = self.folder / f"out{suffix}"
                out.write_bytes(EARLIER)
                out.chmod(0o600)
                status, stdout, stderr = run_tool(*_words(command, study, log, out))
                self.assertEqual(status, 0, stdout + stderr)
                self.assertNotEqual(out.read_bytes(), EARLIER)
                self.assertEqual(out.stat().st_mode & 0o777, 0o666 & ~old)
                self.assertEqual(_temporaries(self.folder), [])

    def test_a_value_a_replay_cannot_give_half_way_leaves_the_earlier_file(self):
        lines = log_lines(self.log)
        records = [i for i, line in enumerate(lines) if line.startswith("0") and ",7," in line]
        half = records[len(records) // 2]
        fields = lines[half].split(",")
        fields[30] = "NAN"  # steering
        lines[half] = ",".join(fields)
        log = self.folder / "Log_20300101000000_Bad_0__.csv"
        write_lines(log, lines)
        out = self.folder / "one.jsonl"
        out.write_bytes(EARLIER)
        status, stdout, stderr = run_tool("to-replay", log, "--id", "7", "-o", out)
        self.assertEqual(status, 1, stdout + stderr)
        self.assertIn(f"line {half + 1}: steering is nan", stderr)
        self.assertEqual(out.read_bytes(), EARLIER)
        self.assertEqual(_temporaries(self.folder), [])

    def test_ctrl_c_or_a_stop_signal_while_writing_leaves_the_earlier_file(self):
        # A log long enough that its replay file takes a while to write: the drive's records again
        # and again, one logging run, no metadata.
        lines = log_lines(self.log)
        records = [line for line in lines[1:] if line]
        log = self.folder / "Log_20300101000000_Long_0__.csv"
        with open(log, "w", encoding="utf-8") as file:
            file.write(lines[0] + "\n")
            for round_number in range(12_000):
                for line in records:
                    time_text, rest = line.split(",", 1)
                    # Fixed-point: a fast drive's first Time (9.5e-05 s) must not take an exponent.
                    time_value = f"{round_number + float(time_text):.9f}".rstrip("0").rstrip(".")
                    file.write(f"{time_value},{rest}\n")
        out = self.folder / "one.jsonl"
        out.write_bytes(EARLIER)
        for stop, status in ((signal.SIGINT, 130), (signal.SIGTERM, 128 + signal.SIGTERM)):
            with self.subTest(signal=stop.name):
                # Ctrl-C as a user's terminal sends it: not ignored, as it is in a job started in the
                # background, which the tool would inherit.
                process = subprocess.Popen([sys.executable, str(TOOL), "to-replay", str(log), "--id", "7", "-o", str(out)],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                           text=True, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
                deadline = time.monotonic() + 120
                while not _temporaries(self.folder) and process.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.002)
                if not _temporaries(self.folder):
                    out_text, err_text = process.communicate(timeout=60)
                    self.fail(f"the replay file was written before it could be interrupted ({process.returncode}): "
                              f"{out_text[-300:]} {err_text[-600:]}")
                process.send_signal(stop)
                stdout, stderr = process.communicate(timeout=60)
                self.assertEqual(process.returncode, status, stdout + stderr)
                self.assertNotIn("Traceback", stderr)
                self.assertEqual(out.read_bytes(), EARLIER)
                self.assertEqual(_temporaries(self.folder), [])

    def test_a_full_disk_leaves_every_earlier_file(self):
        if os.geteuid() != 0 or not shutil.which("mount"):
            self.skipTest("a small file system to fill needs root and mount")
        disk = self.folder / "disk"
        disk.mkdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", str(disk)],
                          capture_output=True).returncode != 0:
            self.skipTest("no tmpfs can be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", str(disk)], check=False)
        study, log, _ = self.study(disk)
        outs = {command: disk / f"out{suffix}" for command, (_, suffix) in WRITERS.items()}
        earlier = list(outs.values()) + [study / "datapackage.json", study / "velomark-log.schema.json"]
        for path in earlier:
            path.write_bytes(EARLIER)
        filler = os.open(disk / "filler", os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 4096):
                pass
        except OSError:
            pass
        finally:
            os.close(filler)
        runs = [(command, _words(command, study, log, out)) for command, out in outs.items()]
        for command, words in runs + [("package", ["package", str(study)])]:
            with self.subTest(command=command):
                status, stdout, stderr = run_tool(*words)
                self.assertNotEqual(status, 0, stdout + stderr)
                self.assertNotIn("Traceback", stderr)
                self.assertIn("No space left on device", stderr)
                self.assertEqual([path.read_bytes() for path in earlier], [EARLIER] * len(earlier))
                self.assertEqual(_temporaries(disk) + _temporaries(study), [])
