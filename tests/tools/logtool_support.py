"""What the log tool's tests share: drives run through the built vxhost, scratch folders, the tool
run as a user runs it, and a log's lines."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
TOOL = ROOT / "tools" / "velomark-log"
DRIVES = HERE / "drives"
HOSTILE_DRIVE = DRIVES / "hostile_drive.json"
# The plug-in's scenario-event entry name, read where the plug-in declares it.
LOG_COMMAND_EVENT_NAME = re.search(r'LogCommandEventName\[\] = u"([^"]+)";',
                                   (ROOT / "ui" / "VelomarkFrame.h").read_text(encoding="utf-8")).group(1)


def log_entry(profile, output_on):
    """The plug-in's entry of a scenario event, with its two bytes."""
    return {"name": LOG_COMMAND_EVENT_NAME, "data": [profile, output_on]}


class ScratchTest(unittest.TestCase):
    """A test case with its own folder, removed afterwards."""

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="velomark-log-test-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)


class HostileLogTest(ScratchTest):
    """A test case with the log of the hostile drive, run once for the class, as cls.log."""

    @classmethod
    def setUpClass(cls):
        cls.drive_folder = pathlib.Path(tempfile.mkdtemp(prefix="velomark-log-drive-"))
        (cls.log,) = run_drive(HOSTILE_DRIVE, cls.drive_folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.drive_folder, ignore_errors=True)


def vxhost():
    path = os.environ.get("VXHOST")
    if not path:
        raise unittest.SkipTest("VXHOST (the built vxhost) is not set; CTest sets it")
    return path


def node_reader(script):
    """The path of one of the npm readers' scripts, or a skip when node and the packages are not
    installed (CTest's fixture tools.node_readers_install installs them)."""
    folder = os.environ.get("NODE_READERS")
    if not folder or not shutil.which("node"):
        raise unittest.SkipTest("node and the npm readers (@duckdb/node-api, tableschema) are not installed")
    return str(pathlib.Path(folder) / script)


def run_drive(scenario, folder):
    """Runs the scenario through vxhost with the data folder inside folder; returns the log files."""
    data = pathlib.Path(folder) / "data"
    done = subprocess.run([vxhost(), "run", str(scenario), "--data-folder", str(data)], capture_output=True,
                          text=True, env=dict(os.environ, LC_ALL="C.UTF-8"), stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise AssertionError(f"vxhost run {scenario} failed ({done.returncode}): {done.stderr}")
    files = sorted((data / "Log").glob("*.csv"))
    if not files:
        raise AssertionError(f"vxhost run {scenario} wrote no log file: {done.stdout}")
    return files


def run_drive_into_one_file(scenario, folder, tries=5):
    """Runs a drive that starts logging more than once and returns its one log file. A run's file is
    named after the wall clock's second at its start, so the starts share a file only when they fall
    in one second: when they did not, the drive runs again in a folder of its own."""
    for attempt in range(tries):
        files = run_drive(scenario, pathlib.Path(folder) / f"try{attempt}")
        if len(files) == 1:
            return files[0]
    raise AssertionError(f"vxhost run {scenario} wrote its runs into {len(files)} files in each of {tries} tries")


def run_tool(*args):
    """The tool as a user runs it: its exit status, standard output and standard error."""
    done = subprocess.run([sys.executable, str(TOOL), *map(str, args)], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def log_lines(path):
    """The file's lines without their line breaks (LF only: the files a test writes)."""
    return pathlib.Path(path).read_text(encoding="utf-8").split("\n")[:-1]


def write_lines(path, lines, last_break=True):
    pathlib.Path(path).write_text("\n".join(lines) + ("\n" if last_break else ""), encoding="utf-8")


def with_fields(line, values):
    """A record line of the plug-in (no quoted text in it) with some columns' texts replaced, as
    they are to stand in the file (quotes included)."""
    import velomark_log
    fields = line.split(",")
    for column, text in values.items():
        fields[velomark_log.COLUMNS.index(column)] = text
    return ",".join(fields)
