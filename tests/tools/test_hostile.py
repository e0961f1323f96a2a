"""Every command of the log tool over one table of hostile inputs: metadata nested deep, impossible
times, numbers JSON does not have, a key given twice, unknown members, folders and files that
cannot be read (as a user other than root), link loops, non-logs given by name or lying in a study
folder, an output folder that is missing or a folder at the output's name. No command may end in a
Python traceback; where a refusal is due, the command exits non-zero with a line naming the file."""
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

from logtool_support import TOOL, HostileLogTest

# The commands, each over the inputs and into the scratch folder's out/ (OUT); LOG is the case's log.
COMMANDS = {
    "check": ["check", "INPUT"],
    "summary": ["summary", "INPUT"],
    "summary --csv": ["summary", "INPUT", "--csv", "OUT/measures.csv"],
    "plot": ["plot", "INPUT", "-o", "OUT/drive.png"],
    "report": ["report", "INPUT", "-o", "OUT/drive.html"],
    "to-replay": ["to-replay", "LOG", "--id", "7", "-o", "OUT/one.jsonl"],
    "package": ["package", "FOLDER"],
}
ALL = set(COMMANDS)
READERS = ALL - {"package"}  # the commands that read the records of the files given
METADATA_FAULT = READERS  # summary, plot and to-replay go on without UTC, naming the file, and exit 1
NOBODY = 65534


def _metadata(edit):
    """A case that rewrites the metadata file: edit(text of the object) gives the new text."""
    def build(study, log):
        meta = log.with_suffix(".json")
        meta.write_text(edit(meta.read_text(encoding="utf-8")), encoding="utf-8")
        return log, meta.name
    return build


def _run_member(member, value):
    def edit(text):
        data = json.loads(text)
        data["runs"][0][member] = value
        return json.dumps(data)
    return _metadata(edit)


def _nested(depth):
    def edit(text):
        data = json.loads(text)
        return json.dumps(data)[:-1] + ', "deep": ' + "[" * depth + "]" * depth + "}"
    return _metadata(edit)


def _replaced(old, new):
    return _metadata(lambda text: text.replace(old, new, 1))


def _raw_member(member, raw):
    """The run's member given as the JSON text raw (what json.dumps would not write)."""
    return _metadata(lambda text: re.sub(f'"{member}": [^,}}\n]+', f'"{member}": {raw}', text, count=1))


def _unreadable_subfolder(study, log):
    sub = study / "sub"
    sub.mkdir()
    shutil.copy(log, sub / log.name)
    sub.chmod(0)
    return study, "sub"


def _unreadable_log(study, log):
    log.chmod(0)
    return log, log.name


def _unreadable_metadata(study, log):
    log.with_suffix(".json").chmod(0)
    return log, log.with_suffix(".json").name


def _link_loop(study, log):
    loop = study / "Log_20300101000000_loop_0__.csv"
    loop.symlink_to(loop.name)
    return loop, loop.name


def _link_loop_in_folder(study, log):
    _link_loop(study, log)
    return study, "loop"


def _metadata_by_name(study, log):
    return log.with_suffix(".json"), f"its log is {log.name}"


def _picture_by_name(study, log):
    picture = study / "drive.png"
    picture.write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(range(256)))
    return picture, "drive.png: not a log file"


def _stray_byte(study, log):
    data = log.read_bytes()
    assert data.count("é".encode()) > 1
    log.write_bytes(data.replace("é".encode(), b"\xe9", 1))  # one é as Latin-1 writes it
    return log, log.name


def _summary_in_study(study, log):
    (study / "measures.csv").write_text("file,run,ID\nLog_X.csv,1,1\n", encoding="utf-8")
    return study, "1 .csv file passed over"


def _folders_at_the_outputs(study, log):
    for name in ("measures.csv", "drive.png", "drive.html", "one.jsonl"):
        (study.parent / "out" / name).mkdir()
    (study / "datapackage.json").mkdir()
    return log, "a folder stands at the output's name"


def _name_of_no_utf8(study, log):
    named = study / os.fsdecode(b"Log_20300101000000_R\xff_0__.csv")
    log.rename(named)
    log.with_suffix(".json").rename(named.with_suffix(".json"))
    return named, "R\\udcff"  # as the tool escapes it


def _lone_surrogate(study, log):
    meta = log.with_suffix(".json")
    meta.write_text(meta.read_text(encoding="utf-8").replace('"session": ""', '"session": "\\ud800"'), encoding="utf-8")
    return log, meta.name


def _fifo_in_folder(study, log):
    os.mkfifo(study / "Log_20300101000000_fifo_0__.csv")
    return study, "fifo_0__.csv: cannot be read (not a regular file)"


def _missing_output_folder(study, log):
    return log, "OUT/none/"


# Case -> (build(study, log) -> (input, a text the refusal line holds), the commands that must fail).
CASES = {
    "metadata nested 10,000 deep": (_nested(10_000), METADATA_FAULT),
    "metadata nested 990 deep": (_nested(990), METADATA_FAULT),
    "startUtc on 30 February": (_run_member("startUtc", "2027-02-30T10:00:00.000000Z"), METADATA_FAULT),
    "startUtc at hour 25": (_run_member("startUtc", "2027-01-02T25:00:00.000000Z"), METADATA_FAULT),
    "startUtc in year 2300": (_run_member("startUtc", "2300-01-02T10:00:00.000000Z"), METADATA_FAULT),
    "stopUtc at minute 61": (_run_member("stopUtc", "2027-01-02T10:61:00.000000Z"), METADATA_FAULT),
    "startLocal offset +99:99": (_run_member("startLocal", "2027-01-02T10:00:00.000000+99:99"), METADATA_FAULT),
    "monotonicStart NaN": (_raw_member("monotonicStart", "NaN"), METADATA_FAULT),
    "monotonicStart -Infinity": (_raw_member("monotonicStart", "-Infinity"), METADATA_FAULT),
    "monotonicStart 1e400": (_raw_member("monotonicStart", "1e400"), METADATA_FAULT),
    "monotonicStart a 400-digit whole number": (_raw_member("monotonicStart", "9" * 400), METADATA_FAULT),
    "a key twice": (_replaced('"startLine": ', '"startLine": 3, "startLine": '), METADATA_FAULT),
    "a mistyped stopUTC": (_run_member("stopUTC", "2027-01-02T10:00:00.000000Z"), METADATA_FAULT),
    "a startLine beyond 64 bits": (_run_member("startLine", 10 ** 30), METADATA_FAULT),
    "a stopCause of no kind": (_run_member("stopCause", {"kind": "explosion"}), METADATA_FAULT),
    "a startCause without its text": (_run_member("startCause", {"kind": "waypointCommand"}), METADATA_FAULT),
    "an unreadable subfolder": (_unreadable_subfolder, ALL - {"to-replay"}),  # to-replay reads the log
    "an unreadable log": (_unreadable_log, ALL),
    "an unreadable metadata file": (_unreadable_metadata, METADATA_FAULT),
    "a link loop given by name": (_link_loop, ALL),  # package reads its folder, where the loop is
    "a link loop in a folder": (_link_loop_in_folder, ALL - {"to-replay"}),
    "a metadata file given by name": (_metadata_by_name, READERS),
    "a picture given by name": (_picture_by_name, READERS),
    "a stray Latin-1 byte": (_stray_byte, set()),
    "a summary's CSV in the study": (_summary_in_study, set()),
    # Its metadata names the file before it was renamed; package cannot name it in JSON.
    "a log whose name is no UTF-8": (_name_of_no_utf8, METADATA_FAULT | {"package"}),
    "a lone surrogate in the session": (_lone_surrogate, METADATA_FAULT),
    "a FIFO in a folder": (_fifo_in_folder, ALL - {"to-replay"}),
    "an output folder that does not exist": (_missing_output_folder, ALL - {"check", "summary", "package"}),
    "a folder at each output's name": (_folders_at_the_outputs, ALL - {"check", "summary"}),
}
# Cases whose inputs a user other than root must meet (root reads every file).
AS_NOBODY = {"an unreadable subfolder", "an unreadable log", "an unreadable metadata file"}


def _as_nobody():
    """The command prefix that runs a command as the user nobody, or None when there is no way."""
    if os.geteuid() != 0:
        return []  # not root: permissions hold already
    for prefix in (["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"],
                   ["runuser", "-u", "nobody", "--"]):
        if shutil.which(prefix[0]) and subprocess.run(prefix + ["true"], capture_output=True).returncode == 0:
            return prefix
    return None


class HostileInputTest(HostileLogTest):
    def _study(self, name):
        """A fresh study folder holding the drive's log and metadata file, readable by every user."""
        study = self.folder / name.replace(" ", "-").replace(",", "") / "study"
        study.mkdir(parents=True)
        for path in (self.log, self.log.with_suffix(".json")):
            shutil.copy(path, study / path.name)
        (study.parent / "out").mkdir()
        (study.parent / "mpl").mkdir()
        for folder in (self.folder, study.parent, study, study.parent / "out", study.parent / "mpl"):
            folder.chmod(0o777)
        return study, study / self.log.name

    def _run(self, prefix, command, given, log, folder, out):
        words = [str(given) if w == "INPUT" else str(log) if w == "LOG" else str(folder) if w == "FOLDER"
                 else w.replace("OUT", str(out)) for w in COMMANDS[command]]
        done = subprocess.run(prefix + [sys.executable, str(TOOL)] + words, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, env=dict(os.environ, MPLCONFIGDIR=str(folder.parent / "mpl")))
        return done.returncode, done.stdout, done.stderr

    def test_no_command_ends_in_a_traceback_and_each_refusal_names_the_file(self):
        nobody = _as_nobody()
        for name, (build, failing) in CASES.items():
            if name in AS_NOBODY and nobody is None:
                print(f"\n  {name}: not tried: no way to run a command as a user other than root here",
                      file=sys.stderr)
                continue
            study, log = self._study(name)
            given, named = build(study, log)
            out = study.parent / "out"
            if name == "an output folder that does not exist":
                out = out / "none"
            folder = given if given.is_dir() else study
            log = given if not given.is_dir() else log
            prefix = nobody if name in AS_NOBODY else []
            for command in COMMANDS:
                with self.subTest(case=name, command=command):
                    status, stdout, stderr = self._run(prefix, command, given, log, folder, out)
                    self.assertNotIn("Traceback", stderr)
                    if command in failing:
                        self.assertNotEqual(status, 0, stdout + stderr)
                        self.assertIn(named.replace("OUT", str(out.parent)), stdout + stderr)
                    else:
                        self.assertEqual(status, 0, stdout + stderr)


class MetadataShapeTest(HostileLogTest):
    """check takes exactly the members a metadata file has and the causes' shapes, and refuses
    every other shape with the reason."""

    def test_the_causes_and_members_check_takes_and_refuses(self):
        import velomark_log
        from velomark_log import metadata
        base = json.loads(self.log.with_suffix(".json").read_text(encoding="utf-8"))
        log = self.folder / self.log.name
        shutil.copy(self.log, log)
        waypoint = {"kind": "waypointCommand", "text": "* LOG START *"}
        taken = {
            "no causes": {},
            "a waypoint's start, the end of driving": {"startCause": waypoint, "stopCause": {"kind": "endOfDriving"}},
            "a scenario event's start and stop": {"startCause": {"kind": "scenarioEvent", "text": ""},
                                                  "stopCause": {"kind": "scenarioEvent", "text": "Velomark log"}},
            "each stop without a text": {"stopCause": {"kind": "startWhileLogging"}},
            "a start whose run never stopped": {"startCause": waypoint, "stopUtc": None},
        }
        refused = {
            "a stop's kind as a start": ({"startCause": {"kind": "endOfDriving"}}, "startCause is not an object whose kind"),
            "a text where none is": ({"stopCause": {"kind": "unload", "text": "x"}}, "has a text, which only"),
            "no text where one is": ({"stopCause": {"kind": "waypointCommand"}}, "has no text"),
            "a text that is no text": ({"startCause": {"kind": "scenarioEvent", "text": 3}}, "has no text"),
            "a member more": ({"startCause": dict(waypoint, at=1)}, "startCause: unknown member 'at'"),
            "a cause that is a text": ({"stopCause": "unload"}, "stopCause is not an object"),
            "a stopCause without a stop": ({"stopCause": {"kind": "unload"}, "stopUtc": None},
                                           "stopCause without stopUtc and stopTime"),
            "a mistyped stopUTC": ({"stopUTC": "2027-01-02T10:00:00.000000Z"}, "unknown member 'stopUTC'"),
            "a member more at the top": ({"top": {"notes": 1}}, "the object: unknown member 'notes'"),
            "a member more in plugin": ({"plugin": {"build": 1}}, "plugin: unknown member 'build'"),
            "an offset of 24 hours": ({"startLocal": "2027-01-02T10:00:00.000000+24:00"}, "is no offset from UTC"),
        }
        cases = [(name, change, None) for name, change in taken.items()] + \
                [(name, change, reason) for name, (change, reason) in refused.items()]
        for name, change, reason in cases:
            with self.subTest(case=name):
                data = json.loads(json.dumps(base))
                run = data["runs"][0]
                for key, value in change.items():
                    if key == "top":
                        data.update(value)
                    elif key == "plugin":
                        data["plugin"].update(value)
                    elif value is None:
                        run.pop("stopUtc"), run.pop("stopTime")
                        if "stopCause" not in change:  # a run that never stopped has no stopCause either
                            run.pop("stopCause", None)
                    else:
                        run[key] = value
                log.with_suffix(".json").write_text(json.dumps(data), encoding="utf-8")
                meta, problems = metadata.read(log)
                report = velomark_log.check_file(log)
                if reason is None:
                    self.assertEqual((problems, report.faults), ([], []))
                    self.assertIsNotNone(meta)
                else:
                    self.assertIsNone(meta)
                    self.assertTrue(any(reason in p for p in problems), problems)
                    self.assertTrue(report.faults)


if __name__ == "__main__":
    unittest.main()
