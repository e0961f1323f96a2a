"""`velomark-log check`: a real log is sound, each planted fault is found at its line, quoted host
texts (comma, double quote, CR, LF) are sound, and the logging runs are found where Time falls."""
import pathlib
import shutil
import subprocess
import tempfile

import velomark_log
from logtool_support import HOSTILE_DRIVE, TOOL, ScratchTest, log_lines, run_drive, run_tool, with_fields, write_lines



def with_field(line, column, value):
    return with_fields(line, {column: value})


class HostileDriveLog(ScratchTest):
    """The log of the hostile drive, run once for the class, as self.log and its self.lines."""

    @classmethod
    def setUpClass(cls):
        cls.drive_folder = pathlib.Path(tempfile.mkdtemp(prefix="velomark-log-drive-"))
        (cls.log,) = run_drive(HOSTILE_DRIVE, cls.drive_folder)
        cls.lines = log_lines(cls.log)
        # The drive's first report: the driven car, an instance without model, an object that is
        # no car (an empty line), the bus, an instance whose Model is empty, the tram.
        assert cls.lines[3] == "" and cls.lines[2].split(",")[1:3] == ["", ""], cls.lines[:8]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.drive_folder, ignore_errors=True)


class CheckTest(HostileDriveLog):
    def planted(self, lines, last_break=True):
        path = self.folder / "planted.csv"
        write_lines(path, lines, last_break)
        return path

    def test_the_log_of_a_hostile_drive_is_sound(self):
        status, out, err = run_tool("check", self.log)
        self.assertEqual((status, err), (0, ""), out)
        summary = [line for line in out.strip().splitlines() if "warning: no metadata file" not in line]
        self.assertEqual(len(summary), 1, out)
        self.assertIn(": ok: 30 records of 5 instances", summary[0])
        self.assertIn("1 logging run (run 1 from line 2, 30 records", summary[0])
        self.assertIn("6 empty lines", summary[0])

    def test_each_planted_fault_is_found_at_its_line(self):
        L = self.lines
        last = len(L)
        cases = [
            ("torn last line", L[:-1] + [L[-1][:60]], False, last, "torn last line: it ends after"),
            ("whole last record without its line break", L, False, last, "without a line break (torn)"),
            ("shifted record", L[:2] + [L[2].replace("Straßenbahn ☕", "Straßenbahn, ☕")] + L[3:], True, 3,
             "59 fields expected, found 60 (a host text holding a comma that is not quoted"),
            ("record split by a bare line break", L[:4] + L[4].replace(",Bus,", ",B\nus,").split("\n") + L[5:], True,
             [5, 6], "(a line break inside a host text that is not quoted splits a record)"),
            ("two-decimal with one decimal", L[:4] + [with_field(L[4], "position X", "50.0")] + L[5:], True, 5,
             "column 5 position X: '50.0' is not a number with exactly two decimals"),
            ("general with a trailing zero", L[:1] + [with_field(L[1], "yawAngle", "0.10")] + L[2:], True, 2,
             "column 8 yawAngle: '0.10' is not a number in the general form"),
            ("general in lower-case scientific form", L[:1] + [with_field(L[1], "rollAngle", "1e20")] + L[2:], True, 2,
             "column 10 rollAngle: '1e20'"),
            ("general with 16 significant digits", L[:6] + [with_field(L[6], "RPM", "800.0000000000001")] + L[7:],
             True, 7, "column 14 RPM"),
            ("integer beyond 32 bits", L[:6] + [with_field(L[6], "ID", "2147483648")] + L[7:], True, 7,
             "column 3 ID: '2147483648' is not a 32-bit integer"),
            ("unknown light name", L[:4] + [with_field(L[4], "lightState", "  LowBeam  FogLight")] + L[5:], True, 5,
             "column 36 lightState: 'FogLight' is no light name"),
            ("lights out of bit order", L[:4] + [with_field(L[4], "lightState", "  LowBeam  BrakeLight")] + L[5:],
             True, 5, "out of bit order"),
            ("N/A outside the trailer's numbers", L[:4] + [with_field(L[4], "mass", "N/A")] + L[5:], True, 5,
             "column 39 mass: N/A, which stands only in the trailer's three numbers"),
            ("N/A after a trailer name", L[:1] + [with_fields(L[1], dict.fromkeys(
                ["trailerAngle", "trailerPitchAngle", "trailerWheelbase"], "N/A"))] + L[2:], True, 2, "column 41 trailer: 'Anhänger' before N/A"),
            ("ID empty with a model", L[:4] + [with_field(L[4], "ID", "")] + L[5:], True, 5,
             "column 3 ID: empty while Model is 'Bus'"),
            ("boolean text", L[:4] + [with_field(L[4], "automaticControl", "manual")] + L[5:], True, 5,
             "column 37 automaticControl: 'manual' is not 'Auto' or 'Manual'"),
            ("CR LF in an LF file", L[:5] + [L[5] + "\r"] + L[6:], True, 6, "CR LF line break where the file's lines end with LF"),
            ("no header", L[1:], True, 1, "no header line: the file starts with a record"),
            ("header without its trailing comma", [L[0][:-1]] + L[1:], True, 1, "lacks the comma after its last name"),
            ("second header", L[:8] + [L[0]] + L[8:], True, 9, "a second header line"),
            ("quote never closed", L[:-1] + [with_field(L[-1], "description", '"open')], True, last,
             "a quoted host text is never closed"),
        ]
        for name, lines, last_break, at, message in cases:
            with self.subTest(name):
                at = at if isinstance(at, list) else [at]
                path = self.planted(lines, last_break)
                report = velomark_log.check_file(path)
                self.assertEqual([(f.line, message in f.message) for f in report.faults], [(n, True) for n in at],
                                 [str(f) for f in report.faults])
                status, out, _ = run_tool("check", path)
                self.assertEqual(status, 1)
                for line in at:
                    self.assertIn(f"{path}:{line}: ", out)

    def test_quoted_host_texts_are_sound_and_one_record_each(self):
        L = self.lines
        quoted = with_fields(L[4], {"description": '"Bus ""Linie 7"", Zürich\r\nnach\nHafen"', "Model": '"Bus, lang"',
                                    "road": '"Rue, Ève"'})
        path = self.planted(L[:4] + [quoted] + L[5:])
        report = velomark_log.check_file(path)
        self.assertEqual([str(f) for f in report.faults], [])
        self.assertEqual((report.records, report.lines), (30, len(L) + 2))

    def test_logging_runs_begin_where_time_falls(self):
        L = self.lines
        again = [with_field(line, "Time", "0.00001") if i == 0 else line for i, line in enumerate(L[1:8])]
        report = velomark_log.check_file(self.planted(L + again))
        self.assertEqual(report.faults, [])
        self.assertEqual([(r.number, r.first_line, r.records) for r in report.runs],
                         [(1, 2, 30), (2, len(L) + 1, 6)])

    def test_exit_status_two_for_unreadable_files_and_bad_arguments(self):
        cases = [
            (["check", self.folder / "missing.csv"], "missing.csv: No such file or directory"),
            (["check", self.folder], "no log files in this folder"),
            (["check"], "the following arguments are required: FILE"),
            (["check", self.log, "--max-faults", "many"], "invalid int value"),
            (["check", self.log, "--max-faults", "-1"], "N is 0 or more"),
            (["summary", self.log, "--encoding", "no-such"], "no such encoding: no-such"),
            (["plot", self.log, "-o", self.folder / "out.jpg"], "must be .png or .svg"),
            (["to-replay", self.log, "-o", self.folder / "x.jsonl"], "the following arguments are required: --id"),
            (["no-such-command"], "invalid choice"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = run_tool(*args)
                self.assertEqual(status, 2, out + err)
                self.assertEqual(len(err.strip().splitlines()), 1, err)
                self.assertIn(message, err)

    def test_help_of_each_command(self):
        for command in ("check", "summary", "package", "plot", "to-replay"):
            with self.subTest(command):
                status, out, _ = run_tool(command, "--help")
                self.assertEqual(status, 0)
                self.assertIn(f"usage: velomark-log {command}", out)

    def test_a_terminal_sees_a_progress_line_that_is_cleared(self):
        # A log of 100,000 lines (some 25 MB, a long file), read under a pseudo-terminal as a shell runs it.
        path = self.folder / "long.csv"
        body = [line for line in self.lines[1:] if line]
        write_lines(path, [self.lines[0]] + body * (100_000 // len(body)))
        script = self.folder / "typescript"
        done = subprocess.run(["script", "-qec", f"/usr/bin/python3 {TOOL} check {path}", str(script)],
                              capture_output=True, stdin=subprocess.DEVNULL)
        shown = done.stdout.decode()
        self.assertEqual(done.returncode, 0, shown)
        self.assertRegex(shown, r"\r\S*long\.csv: \d+% \(\d+ lines\)")
        self.assertIn("\r\x1b[K", shown)
        self.assertIn(": ok: 99990 records", shown)
        # Not on a terminal: no progress line.
        status, out, err = run_tool("check", path)
        self.assertEqual((status, err), (0, ""))


def metadata_for(csv_path, runs, **changes):
    """A metadata file as the plug-in writes it, with runs starting at the given lines."""
    data = {"format": "velomark-log-metadata", "formatVersion": 1,
            "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "Lab"},
            "csv": pathlib.Path(csv_path).name, "road": "Rue Ève", "driverIndex": 0, "session": "P01",
            "runs": [{"startUtc": f"2030-01-01T08:00:0{i}.000000Z", "startLocal": f"2030-01-01T09:00:0{i}.000000+01:00",
                      "monotonicStart": 1000.0 + i, "counterFrequency": 1000000000, "startLine": line,
                      "stopUtc": f"2030-01-01T08:00:0{i}.500000Z", "stopTime": 0.5} for i, line in enumerate(runs)]}
    data.update(changes)
    return data


class CheckMetadataAndHostileFilesTest(HostileDriveLog):
    def two_runs(self):
        path = self.folder / "Log_20300101000000_Rue Ève_0_P01_.csv"
        write_lines(path, self.lines + self.lines[1:8])
        return path, len(self.lines) + 1

    def test_the_metadata_file_missing_invalid_or_disagreeing(self):
        import json
        path, second = self.two_runs()
        meta = path.with_suffix(".json")
        cases = [
            ("missing", None, 0, ["warning: no metadata file Log_20300101000000_Rue Ève_0_P01_.json"]),
            ("agrees", metadata_for(path, [2, second]), 0, []),
            ("not JSON", "{runs: [", 1, ["is not UTF-8 JSON"]),
            ("wrong version", metadata_for(path, [2, second], formatVersion=2), 1, ["formatVersion"]),
            ("run without its UTC zone", metadata_for(path, [2, second]) | {"runs": [
                dict(metadata_for(path, [2])["runs"][0], startUtc="2030-01-01T08:00:00.000000")]}, 1, ["startUtc"]),
            ("one run listed of two", metadata_for(path, [2]), 1,
             [f"Time falls back at line {second} inside its run 1 (from line 2)"]),
            # A run may begin where Time does not fall back (its first report came late): its
            # startLine numbers the runs.
            ("a run where Time does not fall back", metadata_for(path, [2, 9, second]), 0,
             ["3 logging runs (run 1 from line 2, 6 records", "run 2 from line 9, 24 records", f"run 3 from line {second}, 6"]),
            ("records before the first run", metadata_for(path, [5, second]), 1,
             ["records from line 2, before its first run's startLine 5"]),
            ("a run after the file's end", metadata_for(path, [2, second, second + 50]), 1,
             [f"run 3 starts at line {second + 50}, after the file's"]),
            ("another file's", metadata_for(path, [2, second], csv="Log_other.csv"), 1, ["csv names 'Log_other.csv', not this file"]),
        ]
        for name, data, wanted_status, messages in cases:
            with self.subTest(name):
                if data is None:
                    meta.unlink(missing_ok=True)
                else:
                    meta.write_text(data if isinstance(data, str) else json.dumps(data), encoding="utf-8")
                status, out, err = run_tool("check", path)
                self.assertEqual((status, err), (wanted_status, ""), out)
                for message in messages:
                    self.assertIn(message, out)
                if wanted_status == 0 and data is not None:
                    self.assertNotIn("metadata", out)
                    self.assertNotIn("warning", out)

    def test_torn_header_encodings_and_bounded_echo(self):
        header = self.lines[0]
        record = self.lines[4]
        utf16 = self.folder / "utf16.csv"
        utf16.write_bytes(("\n".join(self.lines) + "\n").encode("utf-16"))  # with its byte order mark
        cases = [
            ("header without its line break", header, ["torn header: the header line ends without its line break"]),
            ("half a header", header[:100], ["torn header: the file ends after 100 of the header's"]),
            ("a megabyte in a number's field", "\n".join([header, with_field(record, "mass", "9" * 1_000_000)]) + "\n",
             ["column 39 mass: '" + "9" * 60 + "'... (cut: 1000000 characters in all)"]),
            ("an escape sequence in a light text", "\n".join([header, with_field(record, "lightState", "\x1b[2J\x1b[H")]) + "\n",
             ["'\\x1b[2J\\x1b[H' is not light names"]),
        ]
        for name, text, messages in cases:
            with self.subTest(name):
                path = self.folder / "hostile.csv"
                path.write_text(text, encoding="utf-8")
                status, out, err = run_tool("check", path)
                self.assertEqual(status, 1, out + err)
                self.assertLess(max(len(line) for line in out.splitlines()), 400, out[:2000])
                self.assertNotIn("\x1b", out)
                for message in messages:
                    self.assertIn(message, out)
        status, out, err = run_tool("check", utf16)
        self.assertEqual(status, 1, out + err)
        faults = [line for line in out.splitlines() if line.startswith(f"{utf16}:1:")]
        self.assertEqual(faults, [f"{utf16}:1: the file is UTF-16 little-endian by its byte order mark, which the plug-in "
                                  "never writes (it writes UTF-8 or code page 1252); read as utf-16-le"])
        self.assertIn(": 1 fault: 30 records of 5 instances", out)

    def test_nul_in_a_host_text_is_a_warning_and_loads_exactly(self):
        path = self.folder / "nul.csv"
        write_lines(path, self.lines[:4] + [with_field(self.lines[4], "description", "Bus\x00 7")] + self.lines[5:])
        status, out, err = run_tool("check", path)
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn(f"{path}:5: warning: a host text holds NUL (U+0000)", out)
        frame = velomark_log.load(path)
        self.assertEqual(frame.loc[frame["line"] == 5, "description"].iloc[0], "Bus\x00 7")
