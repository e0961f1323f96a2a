"""pip install ./tools in a fresh virtual environment on Debian's Python (made with
--system-site-packages, so Debian's pandas and matplotlib serve): the velomark-log command with
every command in its help and the version, and the module as the README imports it, finding its
schema outside the source tree."""
import os
import shutil
import subprocess
import unittest

from logtool_support import HOSTILE_DRIVE, ROOT, ScratchTest, run_drive

import velomark_log
from velomark_log import cli


class InstallTest(ScratchTest):
    def test_pip_install_gives_the_command_and_the_module(self):
        venv = self.folder / "venv"
        made = subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)],
                              capture_output=True, text=True)
        if made.returncode != 0:
            raise unittest.SkipTest(f"no venv on this Python (Debian's python3-venv): {made.stderr.strip()}")
        # A copy of the tree's tools and docs, so that the build leaves nothing in the source tree.
        for part in ("tools", "docs"):
            shutil.copytree(ROOT / part, self.folder / "src" / part, ignore=shutil.ignore_patterns("__pycache__"))
        env = dict(os.environ, PIP_DISABLE_PIP_VERSION_CHECK="1", PYTHONDONTWRITEBYTECODE="1")
        done = subprocess.run([str(venv / "bin" / "pip"), "install", "./tools"], cwd=self.folder / "src",
                              capture_output=True, text=True, env=env, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        shutil.rmtree(self.folder / "src")  # the installed tool must stand on its own

        command = str(venv / "bin" / "velomark-log")
        done = subprocess.run([command, "--help"], capture_output=True, text=True, cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        commands = cli.parser()._subparsers._group_actions[0].choices
        self.assertEqual(set(commands), {"check", "summary", "package", "plot", "report", "to-replay"})
        for name in commands:
            self.assertIn(name, done.stdout)
        done = subprocess.run([command, "--version"], capture_output=True, text=True)
        self.assertEqual(done.stdout.strip(), f"velomark-log {velomark_log.__version__}")

        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        done = subprocess.run([command, "check", str(log)], capture_output=True, text=True, cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(": ok: 30 records", done.stdout)
        # The installed report carries the chart library it cuts from Debian's plotly.js.
        done = subprocess.run([command, "report", str(log), "-o", "report.html"], capture_output=True, text=True,
                              cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        page = (self.folder / "report.html").read_text(encoding="utf-8")
        self.assertIn('<script type="application/octet-stream" id="chart-library">', page)
        self.assertIn("Charts drawn by plotly.js", page)
        code = ("import velomark_log; frame = velomark_log.load('data/Log'); "
                "print(velomark_log.__file__, len(frame), velomark_log.__version__)")
        done = subprocess.run([str(venv / "bin" / "python"), "-W", "ignore", "-c", code], capture_output=True,
                              text=True, cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        where, records, version = done.stdout.split()
        self.assertTrue(where.startswith(str(venv)), where)
        self.assertEqual((records, version), ("30", velomark_log.__version__))
