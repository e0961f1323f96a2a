"""What an install brings: pip install ./tools in a fresh virtual environment on Debian's Python
(made with --system-site-packages, so Debian's packages serve), the velomark-log command with every
command in its help and the version, and the module as the README imports it, finding its schema
outside the source tree; every package the tool imports in its one list of them, each by the name of
the Debian package that holds it, and a missing one named with its install command; the manual page
made from the argument parser."""
import ast
import importlib
import os
import shutil
import subprocess
import sys
import unittest

from logtool_support import HOSTILE_DRIVE, ROOT, TOOL, ScratchTest, run_drive

import velomark_log
from velomark_log import cli, dependencies

sys.path.insert(0, str(ROOT / "tools"))
import make_manpage  # noqa: E402

COMMANDS = cli.parser()._subparsers._group_actions[0].choices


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
        self.assertEqual(set(COMMANDS), {"check", "summary", "package", "plot", "report", "to-replay"})
        for name in COMMANDS:
            self.assertIn(name, done.stdout)
        done = subprocess.run([command, "--version"], capture_output=True, text=True)
        self.assertEqual(done.stdout.strip(), f"velomark-log {velomark_log.__version__}")
        code = "import importlib.metadata as m; print('\\n'.join(m.requires('velomark-log')))"
        done = subprocess.run([str(venv / "bin" / "python"), "-c", code], capture_output=True, text=True)
        self.assertEqual(done.stdout.splitlines(), [n.pip for n in dependencies.required()] +
                         [f'{n.pip}; extra == "{n.extra}"' for n in dependencies.recommended()], done.stderr)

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


def imported_packages():
    """The top-level names that the tool's modules import, Python's own and its own left out."""
    names = set()
    for path in (ROOT / "tools" / "velomark_log").glob("*.py"):
        for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"))):
            if isinstance(node, ast.Import):
                names |= {alias.name.partition(".")[0] for alias in node.names}
            elif isinstance(node, ast.ImportFrom) and node.level == 0:
                names.add(node.module.partition(".")[0])
    return names - set(sys.stdlib_module_names) - {"velomark_log"}


class DependenciesTest(ScratchTest):
    def test_the_list_is_what_the_tool_imports_by_the_debian_packages_that_hold_them(self):
        self.assertEqual(imported_packages(), {n.module for n in dependencies.NEEDED})
        if not shutil.which("dpkg"):
            self.skipTest("no dpkg to ask which package holds a module")
        for needed in dependencies.NEEDED:
            with self.subTest(needed.module):
                try:
                    module = importlib.import_module(needed.module)
                except ImportError:
                    self.skipTest(f"{needed.debian} is not installed here")
                owner = subprocess.run(["dpkg", "-S", os.path.realpath(module.__file__)], capture_output=True, text=True)
                self.assertEqual(owner.stdout.partition(":")[0], needed.debian, owner.stderr)

    def test_a_missing_package_is_named_with_its_install_command(self):
        # The tool run with one package hidden from its imports, as on a machine without it.
        hide = ("import runpy, sys\n"
                "HIDDEN = sys.argv[1]\n"
                "class Hidden:\n"
                "    def find_spec(self, name, path=None, target=None):\n"
                "        if name.partition('.')[0] == HIDDEN:\n"
                "            raise ModuleNotFoundError(f'No module named {name!r}', name=name)\n"
                "sys.meta_path.insert(0, Hidden())\n"
                "sys.argv = [sys.argv[2]] + sys.argv[3:]\n"
                "runpy.run_path(sys.argv[0], run_name='__main__')\n")
        for hidden, debian, command in (("plotly", "python3-plotly", ["report", "x.csv", "-o", "x.html"]),
                                        ("matplotlib", "python3-matplotlib", ["plot", "x.csv", "-o", "x.png"])):
            with self.subTest(hidden):
                done = subprocess.run([sys.executable, "-c", hide, hidden, str(TOOL), *command], capture_output=True,
                                      text=True, cwd=self.folder)
                self.assertEqual(done.returncode, cli.UNREADABLE, done.stderr)
                self.assertEqual(done.stderr, f"velomark-log: velomark-log {command[0]} needs the Python package "
                                              f"{hidden}, which is not installed: apt install {debian} "
                                              f"(or pip install {hidden})\n")
                self.assertFalse((self.folder / command[3]).exists())


class ManualPageTest(ScratchTest):
    def test_the_page_has_every_command_and_option_of_the_parser(self):
        sys.path.insert(0, str(ROOT / "tests" / "package"))
        from check_installed_docs import manual_page_faults, rendering_faults
        page = make_manpage.page("1.2.3", "2026-12-31")
        self.assertEqual(manual_page_faults(page, cli.parser()), [])
        for name in COMMANDS:
            self.assertIn(f"velomark\\-log {name.replace('-', chr(92) + '-')}", page.split(".SH SYNOPSIS")[1])
        # The check finds a command the page lacks.
        without = page.replace('.SS "velomark\\-log plot:', '.SS "velomark\\-log plotting:')
        self.assertEqual(manual_page_faults(without, cli.parser()), ["velomark-log(1) has no section for the command plot"])
        path = self.folder / "velomark-log.1"
        path.write_text(page, encoding="utf-8")
        self.assertEqual(rendering_faults(path), [])
