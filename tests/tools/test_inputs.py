"""What the tool takes as its inputs: a key per file unique among all inputs (same-named files of
two folders stay two files), only logs taken from a folder (the others counted), non-logs given by
name refused in one line, an unreadable subfolder named, and a stray Latin-1 byte in a UTF-8 log
read alone, with a warning, leaving every other text right."""
import importlib.util
import os
import shutil
import subprocess
import sys
import warnings

import velomark_log
from logtool_support import TOOL, HostileLogTest, run_tool
from velomark_log.reader import MixedEncoding


class InputTest(HostileLogTest):
    def copy_log(self, folder, name=None, metadata=True):
        folder.mkdir(parents=True, exist_ok=True)
        out = folder / (name or self.log.name)
        shutil.copy(self.log, out)
        if metadata:
            shutil.copy(self.log.with_suffix(".json"), out.with_suffix(".json"))
        return out

    def test_same_named_files_of_two_folders_stay_two_files(self):
        a = self.copy_log(self.folder / "A")
        b = self.copy_log(self.folder / "B")
        records = len(velomark_log.load(a))
        # Keys as they were where they are unique: a file by its name, a folder's file by its path from it.
        self.assertEqual(velomark_log.load(a)["file"].unique().tolist(), [a.name])
        self.assertEqual(velomark_log.load(self.folder)["file"].unique().tolist(), [f"A/{a.name}", f"B/{b.name}"])
        for given in ([self.folder / "A", self.folder / "B"], [a, b], [self.folder / "A", b]):
            with self.subTest(given=given):
                frame = velomark_log.load(*given)
                self.assertEqual(frame.groupby("file").size().to_dict(), {f"A/{a.name}": records, f"B/{b.name}": records})
                self.assertEqual(frame.groupby("file")["line"].max().tolist(), [frame["line"].max()] * 2)
        status, out, err = run_tool("summary", self.folder / "A", self.folder / "B", "--csv", self.folder / "m.csv")
        self.assertEqual(status, 0, err)
        rows = (self.folder / "m.csv").read_text(encoding="utf-8").splitlines()[1:]
        self.assertEqual(sorted({row.split(",")[0] for row in rows}), [f"A/{a.name}", f"B/{b.name}"])
        status, out, err = run_tool("plot", self.folder / "A", self.folder / "B", "-o", self.folder / "p.png")
        self.assertEqual(status, 0, err)
        self.assertIn("2 logging runs of 2 files", out)

    def test_a_log_given_twice_or_through_a_link_is_taken_once(self):
        log = self.copy_log(self.folder / "A")
        link = self.folder / "link.csv"
        link.symlink_to(log)
        given = [log, self.folder / "A", link]
        status, out, err = run_tool("check", *given)
        self.assertEqual(status, 0, out + err)
        self.assertEqual([line.split(": ")[:2] for line in out.splitlines()], [[str(log), "ok"]])
        if importlib.util.find_spec("plotly") is not None:
            status, out, err = run_tool("report", *given, "-o", self.folder / "r.html")
            self.assertEqual(status, 0, err)
            self.assertIn("of 1 file,", out)

    def test_a_folder_gives_only_its_logs_and_counts_the_others(self):
        study = self.folder / "study"
        log = self.copy_log(study)
        renamed = self.copy_log(study / "sub", "drive one.csv", metadata=False)  # a log by its header
        (study / "measures.csv").write_text("file,run,ID\nx,1,1\n", encoding="utf-8")
        (study / "notes.csv").write_bytes(b"")  # passed over in a folder; given by name, an empty log
        status, out, err = run_tool("summary", study, "--csv", study / "m.csv")
        self.assertEqual(status, 0, err)
        self.assertIn("2 .csv files passed over", err)
        status, out, err = run_tool("check", study)
        self.assertEqual(status, 0, out + err)
        self.assertIn("3 .csv files passed over, not logs (neither the log's header nor a log's name): "
                      "m.csv, measures.csv, notes.csv", err)
        self.assertEqual([line.split(": ")[:2] for line in out.splitlines()
                          if ": warning: " not in line], [[str(log), "ok"], [str(renamed), "ok"]])
        status, out, err = run_tool("check", study / "notes.csv")
        self.assertEqual(status, 1, out + err)
        self.assertIn("notes.csv:1: the file is empty", out)
        self.assertEqual(velomark_log.log_files(study), [log, renamed])

    def test_a_non_log_given_by_name_gets_one_line(self):
        log = self.copy_log(self.folder)
        picture = self.folder / "drive.png"
        picture.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR")
        cases = [(log.with_suffix(".json"), f"not a log file (its log is {log.name})"),
                 (picture, "drive.png: not a log file: it begins neither with the log's header")]
        for given, message in cases:
            for command in (["check"], ["summary"], ["to-replay", "--id", "7", "-o", self.folder / "r.jsonl"]):
                with self.subTest(given=given.name, command=command[0]):
                    status, out, err = run_tool(command[0], given, *command[1:])
                    self.assertEqual(status, 2, out + err)
                    self.assertEqual(err.strip().splitlines(), [err.strip()])
                    self.assertIn(message, err)
        self.assertFalse((self.folder / "r.jsonl").exists())

    def test_an_unreadable_subfolder_is_named_and_fails_the_run(self):
        if os.geteuid() == 0 and not shutil.which("setpriv"):
            self.skipTest("root reads every folder, and setpriv is not at hand to run as another user")
        study = self.folder / "study"
        log = self.copy_log(study)
        self.copy_log(study / "closed")
        for folder in (self.folder, study):
            folder.chmod(0o755)
        (study / "closed").chmod(0)
        prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
        for command in (["check", study], ["summary", study], ["package", study]):
            with self.subTest(command=command[0]):
                done = subprocess.run(prefix + [sys.executable, str(TOOL), *map(str, command)], capture_output=True,
                                      text=True, stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(f"{study / 'closed'}: cannot be read (Permission denied)", done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                if command[0] == "check":  # the readable logs are checked still
                    self.assertIn(f"{log}: ok", done.stdout)

    def test_a_stray_latin1_byte_is_read_alone_and_reported(self):
        data = self.log.read_bytes()
        accent = "é".encode()
        self.assertGreater(data.count(accent), 2)
        first = data.index(accent)
        line = data.count(b"\n", 0, first) + 1
        log = self.folder / self.log.name
        log.write_bytes(data[:first] + b"\xe9" + data[first + len(accent):])  # one é as Latin-1 writes it
        shutil.copy(self.log.with_suffix(".json"), log.with_suffix(".json"))
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            frame = velomark_log.load(log)
        mixed = [str(w.message) for w in caught if issubclass(w.category, MixedEncoding)]
        self.assertEqual(len(mixed), 1, [str(w.message) for w in caught])
        self.assertIn(f":{line}: 1 byte not valid UTF-8", mixed[0])
        expected = velomark_log.load(self.log)
        text_columns = [c for c in velomark_log.COLUMNS if str(expected[c].dtype) == "string"]
        self.assertTrue(frame[text_columns].equals(expected[text_columns]))  # every text, the changed one too
        status, out, err = run_tool("check", log)
        self.assertEqual(status, 0, out + err)
        self.assertIn(f"{log}:{line}: warning: 1 byte not valid UTF-8 in a file otherwise UTF-8", out)
        # A file whose every byte beyond ASCII is no UTF-8 is code page 1252, without a warning.
        cp1252 = self.folder / "Log_20300101000000_Cp_0__.csv"
        cp1252.write_bytes(data.decode("utf-8").encode("cp1252", errors="replace"))
        status, out, err = run_tool("check", cp1252)
        self.assertEqual(status, 0, out + err)
        self.assertNotIn("warning: ", out.replace("warning: no metadata file", ""))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            self.assertIn('Coupé 12" wheels', velomark_log.load(cp1252)["Model"].unique().tolist())
