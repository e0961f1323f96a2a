"""The log tool's modules import in one direction, with no cycle: the commands on top, then the
pictures, then which cars a picture features, then the measures, then reading the files and the
rules every command shares. The report learns the user's car without loading matplotlib."""
import ast
import importlib.util
import json
import pathlib
import subprocess
import sys
import unittest

from logtool_support import ROOT, ScratchTest, run_drive

TOOLS = ROOT / "tools"
PACKAGE = TOOLS / "velomark_log"
DEMO_DRIVE = ROOT / "examples" / "demo" / "demo_drive.json"  # one car under manual control
# Top to bottom: a module imports modules of its own layer or of the layers below it, never above.
LAYERS = (
    ("commands", {"__main__", "cli", "report_command", "package", "replay"}),
    ("pictures", {"plot", "report", "chart_script"}),
    ("cars", {"cars"}),
    ("measures", {"measures", "reversals"}),
    ("reading", {"__init__", "check", "dependencies", "discovery", "echo", "frame", "metadata", "output", "reader",
                 "runs", "schema", "status", "steps"}),
)


def package_imports(path):
    """{module of the package: the line of its first import} of one module's source, the imports
    inside functions included (relative ones, and velomark_log.X)."""
    found = {}

    def add(name, line):
        found.setdefault(name if (PACKAGE / f"{name}.py").is_file() else "__init__", line)

    for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"), str(path))):
        if isinstance(node, ast.ImportFrom):
            if node.level == 0 and (node.module or "").partition(".")[0] != "velomark_log":
                continue
            module = node.module if node.level else node.module.partition(".")[2]
            if module:
                add(module.partition(".")[0], node.lineno)
            else:
                for alias in node.names:
                    add(alias.name, node.lineno)
        elif isinstance(node, ast.Import):
            for alias in node.names:
                top, _, rest = alias.name.partition(".")
                if top == "velomark_log":
                    add(rest.partition(".")[0] or "__init__", node.lineno)
    return found


def import_graph():
    return {path.stem: package_imports(path) for path in sorted(PACKAGE.glob("*.py"))}


class LayerTest(unittest.TestCase):
    def setUp(self):
        self.graph = import_graph()
        self.layer = {module: number for number, (_, modules) in enumerate(LAYERS) for module in modules}

    def test_every_module_has_one_layer(self):
        placed = [module for _, modules in LAYERS for module in modules]
        self.assertEqual(len(placed), len(set(placed)), "a module in two layers")
        self.assertEqual(sorted(placed), sorted(self.graph), "LAYERS is to name each module of velomark_log once")

    def test_no_module_imports_one_above_it(self):
        upward = [f"{source}.py:{line} imports {target} ({LAYERS[self.layer[target]][0]}, above "
                  f"{LAYERS[self.layer[source]][0]})"
                  for source, imports in self.graph.items() for target, line in imports.items()
                  if source in self.layer and target in self.layer and self.layer[target] < self.layer[source]]
        self.assertEqual(upward, [])

    def test_no_import_cycle(self):
        state = {}  # module: "open" while the modules it imports are followed, "done" after

        def cycle_from(module, path):
            path = path + [module]
            state[module] = "open"
            for target in sorted(self.graph[module]):
                if state.get(target) == "open":  # on the path: back to where the path passed it
                    return path[path.index(target):] + [target]
                found = cycle_from(target, path) if target not in state else None
                if found:
                    return found
            state[module] = "done"
            return None

        for module in sorted(self.graph):
            cycle = cycle_from(module, []) if module not in state else None
            self.assertIsNone(cycle, " -> ".join(cycle or []))

    def test_the_graph_reads_lazy_and_relative_imports(self):
        # The check is only as good as its reading of the imports: these are known arrows.
        self.assertIn("report_command", self.graph["cli"])  # inside parser()
        self.assertIn("__init__", self.graph["cli"])  # from . import __version__
        self.assertIn("cars", self.graph["report"])
        self.assertIn("metadata", self.graph["output"])  # inside a method


# Runs one command in this process's Python and prints its status and the matplotlib modules loaded.
PROBE = """import json, sys
sys.path.insert(0, sys.argv[1])
from velomark_log.cli import main
status = main(sys.argv[2:])
print(json.dumps({"status": status, "matplotlib": [m for m in sys.modules if m.partition(".")[0] == "matplotlib"]}))
"""


class MatplotlibTest(ScratchTest):
    def test_the_report_draws_without_matplotlib(self):
        if importlib.util.find_spec("plotly") is None:
            self.skipTest("the report needs Debian's python3-plotly")
        logs = [str(log) for log in run_drive(DEMO_DRIVE, self.folder)]
        # plot is the control: the probe sees matplotlib where it is loaded.
        for command, out, loads in (("report", "drive.html", False), ("plot", "drive.png", True)):
            with self.subTest(command):
                done = subprocess.run([sys.executable, "-c", PROBE, str(TOOLS), command, *logs, "-o",
                                       str(self.folder / out)], capture_output=True, text=True,
                                      stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, 0, done.stderr)
                probe = json.loads(done.stdout.splitlines()[-1])
                self.assertEqual(probe["status"], 0, done.stderr)
                self.assertEqual(bool(probe["matplotlib"]), loads, probe["matplotlib"][:5])
                self.assertGreater((self.folder / out).stat().st_size, 0)
        # The report found the user's car, by the rule it shares with plot.
        page = (self.folder / "drive.html").read_text(encoding="utf-8")
        self.assertTrue("(the user's car)" in page, "the page names no user's car")


if __name__ == "__main__":
    unittest.main()
