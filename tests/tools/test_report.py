"""`velomark-log report`: the page of a drive opened in headless Chromium with no network (charts
drawn, hover, linked zoom, a screenshot to look at), faulty input told as check tells it, the
thinning's kept peaks, and the size of a million-record drive's page."""
import datetime
import functools
import json
import os
import pathlib
import shutil
import tempfile
import unittest

import numpy as np
import pandas as pd

from browser_support import Browser, chromium
from logtool_support import (HOSTILE_DRIVE, ROOT, ScratchTest, log_lines, run_drive, run_drive_into_one_file, run_tool,
                             write_lines)
import velomark_log
from velomark_log import report

DEMO_DRIVE = ROOT / "examples" / "demo" / "demo_drive.json"
READY = 'return document.body !== null && document.body.getAttribute("data-drawn") === "yes"'
START_UTC = datetime.datetime(2025, 3, 14, 9, 15, 2, 123456, tzinfo=datetime.timezone.utc)


def output_folder():
    """Where pages and screenshots are kept for a person to look at: VELOMARK_TEST_OUTPUT (CTest sets
    the test's build folder), else a scratch folder that is left in place."""
    folder = pathlib.Path(os.environ.get("VELOMARK_TEST_OUTPUT") or tempfile.mkdtemp(prefix="velomark-report-"))
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def write_metadata(csv, runs, session="DEMO42", road="HarbourRoad", stopped=True, causes=()):
    """The metadata file beside csv, for logging runs of the given (start Time offset, duration) in
    seconds from START_UTC, in the shape the plug-in writes; causes, per run, members to add to its
    entry (startCause, stopCause)."""
    entries = []
    start_lines = [run.first_line for run in velomark_log.check_file(csv).runs]
    for (offset, duration), start_line in zip(runs, start_lines):
        start = START_UTC + datetime.timedelta(seconds=offset)
        local = start.astimezone(datetime.timezone(datetime.timedelta(hours=1)))
        entry = {"startUtc": start.isoformat().replace("+00:00", "Z"), "startLocal": local.isoformat(),
                 "monotonicStart": 81234.5 + offset, "counterFrequency": 1000000000, "startLine": start_line}
        if stopped:
            entry.update(stopUtc=(start + datetime.timedelta(seconds=duration)).isoformat().replace("+00:00", "Z"),
                         stopTime=duration)
        entries.append(entry)
    for entry, members in zip(entries, causes):
        entry.update(members)
    meta = {"format": "velomark-log-metadata", "formatVersion": 1,
            "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "Test vendor"},
            "csv": pathlib.Path(csv).name, "road": road, "driverIndex": 0, "session": session, "runs": entries}
    pathlib.Path(csv).with_suffix(".json").write_text(json.dumps(meta), encoding="utf-8")


# What the page's charts hold, read in the browser: per chart, the line traces whose points lie
# more than two pixels apart on the screen (closer ones plotly leaves undrawn), and how many of
# those have a drawn line with a non-empty outline.
CHARTS_DRAWN = """
return Array.from(document.querySelectorAll(".chart")).map(function (gd) {
  var layout = gd._fullLayout, drawn = {};
  gd.querySelectorAll(".scatterlayer .trace").forEach(function (group) {
    var outlined = Array.from(group.querySelectorAll("path.js-line")).some(function (p) {
      return (p.getAttribute("d") || "").length > 2;
    });
    if (outlined) drawn[group.__data__[0].trace.index] = true;
  });
  var lines = gd._fullData.filter(function (t) {
    if (t.mode !== "lines" || t.visible !== true) return false;
    var xa = layout[t.xaxis.replace("x", "xaxis")], ya = layout[t.yaxis.replace("y", "yaxis")];
    var xs = [], ys = [];
    t.x.forEach(function (x, i) {
      if (x === null || t.y[i] === null) return;
      xs.push(xa.c2p(xa.d2c(x))); ys.push(ya.c2p(ya.d2c(t.y[i])));
    });
    return xs.length > 1 && Math.max(Math.max.apply(null, xs) - Math.min.apply(null, xs),
                                     Math.max.apply(null, ys) - Math.min.apply(null, ys)) > 2;
  });
  return {id: gd.id, svg: gd.querySelectorAll(".main-svg").length, lines: lines.length,
          drawn: lines.filter(function (t) { return drawn[t.index]; }).length};
});"""

# The index of a trace, chosen by its name and y axis.
TRACE_INDEX = """
var gd = document.getElementById(arguments[0]), name = arguments[1], axis = arguments[2];
return gd._fullData.findIndex(function (t) { return t.name.indexOf(name) >= 0 && t.yaxis === axis; });"""

# Where on the screen a point of a trace is.
POINT_ON_SCREEN = """
var gd = document.getElementById(arguments[0]), trace = gd._fullData[arguments[1]], at = arguments[2];
var layout = gd._fullLayout;
var xa = layout[trace.xaxis.replace("x", "xaxis")], ya = layout[trace.yaxis.replace("y", "yaxis")];
var y = ya._offset + ya.l2p(trace.y[at]);
window.scrollTo(0, gd.getBoundingClientRect().top + window.scrollY + y - window.innerHeight / 2);
var box = gd.getBoundingClientRect();
return {x: box.left + xa._offset + xa.d2p(trace.x[at]), y: box.top + y};"""

# The plot area of a subplot on the screen.
PLOT_AREA = """
var gd = document.getElementById(arguments[0]), layout = gd._fullLayout, box = gd.getBoundingClientRect();
var xa = layout[arguments[1]], ya = layout[arguments[2]];
window.scrollTo(0, box.top + window.scrollY + ya._offset + ya._length / 2 - window.innerHeight / 2);
box = gd.getBoundingClientRect();
return {left: box.left + xa._offset, width: xa._length, top: box.top + ya._offset, height: ya._length};"""

# Clears a chart's hover: no label, no hovered point.
UNHOVER = """
var gd = document.getElementById(arguments[0]); Plotly.Fx.unhover(gd); gd._hoverdata = undefined;"""

# The point plotly holds as hovered in a chart and the label it shows, read at one moment, or null.
HOVER_NOW = """
var gd = document.getElementById(arguments[0]), label = gd.querySelector(".hoverlayer .hovertext");
var point = gd._hoverdata && gd._hoverdata[0];
return point && label ? {curve: point.curveNumber, index: point.pointNumber, y: point.y, name: point.data.name,
                         label: label.textContent} : null;"""

# Asks plotly to hover a given point of a trace, as the mouse over it would.
HOVER_POINT = """
var gd = document.getElementById(arguments[0]), trace = gd._fullData[arguments[1]];
Plotly.Fx.hover(gd, [{curveNumber: arguments[1], pointNumber: arguments[2]}], trace.xaxis + trace.yaxis);"""

# Counts the relayouts of a chart (a zoom ends in one) in window.relayouts.
RELAYOUTS_SEEN = """
window.relayouts = 0;
document.getElementById(arguments[0]).on("plotly_relayout", function () { window.relayouts += 1; });"""

X_RANGES = """
var layout = document.getElementById(arguments[0])._fullLayout;
return Object.keys(layout).filter(function (k) { return /^xaxis\\d*$/.test(k); }).sort().map(function (k) {
  return [k, layout[k].range.map(function (v) { return layout[k].r2l(v); })];
});"""


class BrowserCase(ScratchTest):
    """One browser for the cases of a class."""

    @classmethod
    def setUpClass(cls):
        chromium()  # skips the class, saying why, without the browser
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def open_page(self, page):
        self.browser.requests()  # what the browser asked for before this page
        self.browser.console_errors()
        self.browser.open(page, READY)
        # The page itself is all it loads: nothing from the network, no file beside it. (chrome:
        # addresses are the browser's own pages, such as the new tab it starts with.)
        own = f"file://{os.path.abspath(page)}"
        fetched = [url for url in self.browser.requests()
                   if url != own and not url.startswith(("data:", "blob:", "chrome:", "about:"))]
        self.assertEqual(fetched, [], "the page fetched something")
        self.assertEqual(self.browser.console_errors(), [])
        charts = self.browser.driver.execute_script(CHARTS_DRAWN)
        self.assertTrue(charts)
        for chart in charts:
            with self.subTest(chart=chart["id"]):
                self.assertGreater(chart["svg"], 0)
                self.assertGreater(chart["lines"], 0)
                self.assertEqual(chart["drawn"], chart["lines"], "a line of the chart is not drawn")
        return charts

    def mouse_to(self, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        actions = ActionBuilder(self.browser.driver)
        actions.pointer_action.move_to_location(int(round(x)), int(round(y)))
        actions.perform()

    def drag(self, x0, x1, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        actions = ActionBuilder(self.browser.driver)
        pointer = actions.pointer_action
        pointer.move_to_location(int(x0), int(y)).pointer_down()
        for step in range(1, 11):
            pointer.move_to_location(int(x0 + (x1 - x0) * step / 10), int(y))
        pointer.pointer_up()
        actions.perform()


def demo_log_of_two_runs(folder, tries=10):
    """The demo drive run fast into one file whose two logging runs are told apart without the
    metadata too, by Time falling back. On a loaded machine the second run's first record may come
    later after its start than the whole first run lasted: then Time does not fall back, and the
    drive is run again."""
    for attempt in range(tries):
        log = run_drive_into_one_file(DEMO_DRIVE, pathlib.Path(folder) / f"drive{attempt}")
        if len(velomark_log.check_file(log).runs) == 2:
            return log
    raise AssertionError(f"the demo drive's second run did not start again at Time 0 in {tries} tries")


class DemoReportTest(BrowserCase):
    """The demo drive (two logging runs in one file, run fast) with its metadata, and the same drive
    without: UTC on the time axis, and Time."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.out = output_folder()
        cls.drive = pathlib.Path(tempfile.mkdtemp(prefix="velomark-report-drive-"))
        log = demo_log_of_two_runs(cls.drive)
        cls.with_meta = cls.drive / "Log_with_metadata.csv"
        shutil.copy(log, cls.with_meta)
        write_metadata(cls.with_meta, [(0, 0.02), (10, 0.02)], causes=[
            {"startCause": {"kind": "waypointCommand", "text": "* LOG START *"},
             "stopCause": {"kind": "waypointCommand", "text": "* LOG <STOP> *"}},
            {"startCause": {"kind": "scenarioEvent", "text": "Start Logs"}, "stopCause": {"kind": "endOfDriving"}}])
        cls.without = cls.drive / "Log_without_metadata.csv"
        shutil.copy(log, cls.without)
        cls.real_meta = json.loads(log.with_suffix(".json").read_text(encoding="utf-8"))  # vxhost's
        killed = cls.drive / "Log_killed.csv"  # its host was killed: the runs have no stop
        shutil.copy(log, killed)
        write_metadata(killed, [(100, 0), (110, 0)], session="S<b>&", stopped=False,
                       causes=[{"startCause": {"kind": "scenarioEvent", "text": "Start Logs"}}])
        cls.page = cls.out / "report_demo.html"
        status, cls.stdout, cls.stderr = run_tool("report", cls.with_meta, log, cls.without, killed,
                                                  "-o", cls.page)
        assert status == 0, cls.stderr

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.drive, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.open_page(self.page)

    def test_header_runs_and_charts(self):
        self.assertIn(f"{self.page}: 8 logging runs of 4 files", self.stdout)
        self.assertIn(f"no metadata file {self.without.with_suffix('.json').name}: its records have no UTC", self.stderr)
        self.assertEqual(self.stderr.count("no metadata file"), 1, self.stderr)
        text = self.browser.driver.find_element("tag name", "body").text
        for shown in ("session DEMO42", "HarbourRoad", "14.1.0", "2025-03-14T09:15:02.123456Z",
                      "2025-03-14T10:15:02.123456+01:00", "2025-03-14T09:15:12.143456Z",
                      "2025-03-14T10:15:12.143456+01:00", "logging run 2 of 2", "no UTC: the time axis is Time",
                      "session DEMO42, S<b>&", "not stopped in order",
                      self.real_meta["runs"][1]["startUtc"], self.real_meta["runs"][1]["stopUtc"],
                      "The measures of velomark-log summary", "sdlp", "brakeApplications", "LowBeamOn"):
            self.assertIn(shown, text)
        self.assertEqual(len(self.browser.driver.find_elements("css selector", ".chart")), 16)
        # The runs' causes, where the metadata tells them (hand-written here), in the runs' headings.
        headings = [h.text for h in self.browser.driver.find_elements("tag name", "h2")][1:]
        self.assertEqual(headings[0], f'{self.with_meta.name}: logging run 1 of 2: started by waypoint command '
                                      '"* LOG START *", stopped by waypoint command "* LOG <STOP> *"')
        self.assertEqual(headings[1], f'{self.with_meta.name}: logging run 2 of 2: started by scenario event '
                                      '"Start Logs", stopped at the end of driving')
        self.assertEqual(headings[4], f"{self.without.name}: logging run 1 of 2")
        self.assertEqual(headings[6], 'Log_killed.csv: logging run 1 of 2: started by scenario event "Start Logs"')
        # The chart library is carried packed: the page of four files stays small.
        self.assertLess(self.page.stat().st_size, 2_000_000)
        self.assertIn("carried in this page", text)
        kinds = self.browser.driver.execute_script(
            "return ['times-0', 'times-2', 'times-4'].map(function (id) {"
            "  return document.getElementById(id)._fullLayout.xaxis.type; })")
        self.assertEqual(kinds, ["date", "date", "linear"])
        self.browser.screenshot(self.out / "report_demo.png")

    def test_hover_shows_the_value_with_its_unit(self):
        # What the label shows of the hovered point; "<" stands for the label's end (a pedal has no unit).
        cases = [("times-0", "y", "speedInKmPerHour {:.3f} km/h"), ("times-0", "y2", "throttle {:.3f}<"),
                 ("times-4", "y", "speedInKmPerHour {:.3f} km/h"), ("paths-0", "y", "Y {:.2f} m")]
        driver = self.browser.driver
        for chart, axis, shown in cases:
            with self.subTest(chart=chart, shown=shown):
                trace = driver.execute_script(TRACE_INDEX, chart, "the user's car", axis)
                self.assertGreaterEqual(trace, 0)
                # Plotly asked to hover point 40: the label is that point's, with its value and unit.
                driver.execute_script(UNHOVER, chart)
                driver.execute_script(HOVER_POINT, chart, trace, 40)
                told = self.hover_told(chart, lambda seen: seen["curve"] == trace and seen["index"] == 40)
                self.assertIn("the user's car", told["name"])
                self.assertIn("the user's car", told["label"])
                self.assertIn(shown.format(told["y"]), told["label"] + "<")
                # The mouse on that point: plotly hovers a point of that line (it throttles its hover
                # events, so which one depends on the machine's load), and its label is that point's.
                driver.execute_script(UNHOVER, chart)
                point = driver.execute_script(POINT_ON_SCREEN, chart, trace, 40)
                self.mouse_to(point["x"], point["y"])
                told = self.hover_told(chart, lambda seen: seen["curve"] == trace)
                self.assertIn(shown.format(told["y"]), told["label"] + "<")

    def hover_told(self, chart, wanted, timeout=30):
        """The point plotly holds as hovered, with the chart's label, once it is a wanted one: both
        are read at one moment, so the label is that point's. A failure when none comes within
        timeout seconds."""
        from selenium.webdriver.support.ui import WebDriverWait

        def settled(driver):
            told = driver.execute_script(HOVER_NOW, chart)
            return told if told is not None and wanted(told) else False
        return WebDriverWait(self.browser.driver, timeout, poll_frequency=0.05).until(
            settled, f"plotly holds no wanted hovered point with a label in {chart}")

    def test_zooming_one_time_chart_moves_its_partners(self):
        before = self.browser.driver.execute_script(X_RANGES, "times-0")
        paths = self.browser.driver.execute_script(X_RANGES, "paths-0")
        area = self.browser.driver.execute_script(PLOT_AREA, "times-0", "xaxis", "yaxis")
        left, middle = area["left"], area["top"] + area["height"] / 2
        self.browser.driver.execute_script(RELAYOUTS_SEEN, "times-0")
        self.drag(left + 0.3 * area["width"], left + 0.6 * area["width"], middle)
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(self.browser.driver, 30, poll_frequency=0.05).until(
            lambda d: d.execute_script("return window.relayouts > 0;"), "the zoom ended in no relayout")
        after = self.browser.driver.execute_script(X_RANGES, "times-0")
        self.assertEqual(len(after), 5)
        width = before[0][1][1] - before[0][1][0]
        first = after[0][1]
        self.assertAlmostEqual((first[1] - first[0]) / width, 0.3, delta=0.03)
        for name, span in after[1:]:
            with self.subTest(axis=name):
                self.assertAlmostEqual(span[0], first[0], delta=width * 1e-6)
                self.assertAlmostEqual(span[1], first[1], delta=width * 1e-6)
        # The paths are on the road plane, not on the time axis: they stay.
        self.assertEqual(self.browser.driver.execute_script(X_RANGES, "paths-0"), paths)


class HostileDriveTest(BrowserCase):
    """The hostile drive's texts, with markup in a model's name and a script in the session, stay
    text: nothing is fetched or run, and the page shows them as they are."""

    MODEL = "<img src=http://198.51.100.7/x.png onerror=alert(1)>"
    SESSION = "</script><script>document.title='changed'</script>"

    def test_texts_stay_text(self):
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        write_lines(log, [line.replace(",Bus,", f",{self.MODEL},") for line in log_lines(log)])
        meta = json.loads(log.with_suffix(".json").read_text(encoding="utf-8"))
        log.with_suffix(".json").write_text(json.dumps(dict(meta, session=self.SESSION)), encoding="utf-8")
        page = output_folder() / "report_hostile.html"
        status, out, err = run_tool("report", log, "-o", page)
        self.assertEqual(status, 0, out + err)
        self.open_page(page)
        driver = self.browser.driver
        self.assertEqual(driver.title, f"Velomark drive report: session {self.SESSION}")
        self.assertEqual(driver.execute_script("return document.images.length"), 0)
        shown = self.MODEL[:24]  # names are cut as plot cuts them
        self.assertIn(f"ID 10 {shown}", driver.execute_script("return document.getElementById('times-0').textContent"))
        self.assertIn(self.MODEL, driver.find_element("tag name", "body").text)  # the table has it whole
        self.browser.screenshot(page.with_suffix(".png"))


class BadInputTest(ScratchTest):
    """A torn or faulty file is told as check tells it and left out, the rest is on the page; the
    exit status is check's."""

    @classmethod
    def setUpClass(cls):
        cls.drive = pathlib.Path(tempfile.mkdtemp(prefix="velomark-report-drive-"))
        cls.log = run_drive_into_one_file(DEMO_DRIVE, cls.drive)
        cls.lines = log_lines(cls.log)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.drive, ignore_errors=True)

    def test_faulty_files_are_told_and_left_out(self):
        L = self.lines
        torn = self.folder / "torn.csv"
        write_lines(torn, L[:-1] + [L[-1][:70]], last_break=False)
        shifted = self.folder / "shifted.csv"
        write_lines(shifted, L[:5] + [L[5].replace("Your car", "Your, car")] + L[6:])
        sound = self.folder / "sound.csv"
        shutil.copy(self.log, sound)
        (self.folder / "sub").mkdir()
        page = self.folder / "out.html"
        cases = [
            ("torn last line", [torn, sound], 1, [f"{torn}:{len(L)}: torn last line"], (len(L) - 2) + (len(L) - 1)),
            ("shifted record", [shifted], 1, [f"{shifted}:6: 59 fields expected, found 60"], len(L) - 2),
            ("unreadable and sound", [self.folder / "missing.csv", sound], 2, ["missing.csv: No such file"], len(L) - 1),
            ("a folder without logs", [self.folder / "sub", sound], 2, ["no log files in this folder"], len(L) - 1),
        ]
        for name, files, status, told, records in cases:
            with self.subTest(name):
                page.unlink(missing_ok=True)
                got, out, err = run_tool("report", *files, "-o", page)
                self.assertEqual(got, status, out + err)
                for line in told:
                    self.assertIn(line, out + err)
                self.assertIn("left out", out)
                text = page.read_text(encoding="utf-8")
                self.assertIn("Left out:", text)
                self.assertIn(f"; {records} records.", text)
        # check's own words and status for the same file.
        check_status, check_out, _ = run_tool("check", torn)
        got, out, _ = run_tool("report", torn, "-o", page)
        self.assertEqual(got, check_status)
        self.assertIn(check_out.strip(), out)

    def test_metadata_that_is_not_valid_is_told_as_check_tells_it(self):
        log = self.folder / "Log_x.csv"
        shutil.copy(self.log, log)
        good = json.loads(self.log.with_suffix(".json").read_text(encoding="utf-8"))
        for name, text in [("not JSON", "{"), ("another format", json.dumps(dict(good, format="other"))),
                           ("a run too many", json.dumps(dict(good, csv=log.name, runs=good["runs"] * 2)))]:
            with self.subTest(name):
                log.with_suffix(".json").write_text(text, encoding="utf-8")
                check_status, check_out, _ = run_tool("check", log)
                status, out, err = run_tool("report", log, "-o", self.folder / "r.html")
                self.assertEqual((status, check_status), (1, 1), out + err)
                self.assertIn(check_out.strip(), out)
                page = (self.folder / "r.html").read_text(encoding="utf-8")
                self.assertIn("no UTC: the time axis is Time", page)
                self.assertIn(f"; {len(self.lines) - 1} records.", page)

    def test_nothing_to_report_and_bad_arguments(self):
        empty = self.folder / "empty.csv"  # a torn header and nothing else
        write_lines(empty, [self.lines[0]], last_break=False)
        cases = [
            (["report", empty, "-o", self.folder / "r.html"], 1, "no records to report"),
            (["report", self.log, "-o", self.folder / "r.png"], 2, "the page must be .html"),
            (["report", self.log], 2, "the following arguments are required: -o"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args[1:]):
                got, out, err = run_tool(*args)
                self.assertEqual(got, status, out + err)
                self.assertIn(message, err)
                self.assertFalse((self.folder / "r.html").exists())


class ChartLibraryTest(unittest.TestCase):
    def test_the_page_carries_plotlys_core_packed(self):
        import base64
        import gzip
        from plotly.offline import get_plotlyjs

        from velomark_log import chart_script
        bundle = get_plotlyjs()
        core = chart_script.core_only(bundle)
        self.assertIsNotNone(core, "the bundle's shape is not known: the page would carry it whole")
        self.assertLess(len(core), len(bundle) / 2)
        self.assertIn("'./traces/scatter'", core)  # the one trace type the page draws
        for gone in ("../src/traces/scatter3d", "../src/traces/choroplethmapbox", "../src/traces/sankey"):
            self.assertNotIn(gone, core)
        self.assertIsNone(chart_script.core_only("var Plotly = {};"))  # another shape: used whole
        packed, name = chart_script.packed()
        code = gzip.decompress(base64.b64decode(packed)).decode("utf-8")
        self.assertTrue(code.startswith("/**\n* plotly.js v"), "the library's notice is lost")
        self.assertIn("core", name)


class ThinningTest(unittest.TestCase):
    def test_every_peak_is_kept(self):
        rng = np.random.default_rng(29)
        walk = np.cumsum(rng.normal(size=100_003))
        walk[[5, 50_000, 99_990]] += [80, -90, 70]  # one-sample spikes
        with_gaps = walk.copy()
        with_gaps[1000:1003] = np.nan
        for name, values, buckets in [("walk", walk, 500), ("spikes, few buckets", walk, 7),
                                      ("gaps", with_gaps, 500), ("short line", walk[:1000], 500)]:
            with self.subTest(name):
                kept = report.thin([values], buckets)
                n = len(values)
                self.assertTrue(np.all(np.diff(kept) > 0))
                self.assertEqual((kept[0], kept[-1]), (0, n - 1))
                self.assertLessEqual(len(kept), max(n if n <= 4 * buckets else 0, 5 * buckets))
                size = -(-n // buckets)
                # A point that is the largest or smallest within a bucket's width on both sides is
                # a peak at any zoom of the thinned line: it must be drawn.
                finite = np.where(np.isnan(values), -np.inf, values)
                lowest = np.where(np.isnan(values), np.inf, values)
                window = np.lib.stride_tricks.sliding_window_view
                pad_hi = np.concatenate([np.full(size, -np.inf), finite, np.full(size, -np.inf)])
                pad_lo = np.concatenate([np.full(size, np.inf), lowest, np.full(size, np.inf)])
                peaks = np.flatnonzero((window(pad_hi, 2 * size + 1).max(axis=1) == finite) |
                                       (window(pad_lo, 2 * size + 1).min(axis=1) == lowest))
                self.assertTrue(np.isin(peaks, kept).all(), "a peak is lost")
                for spike in (5, 50_000, 99_990):
                    if spike < n:
                        self.assertIn(spike, kept)
                if np.isnan(values).any():
                    self.assertTrue(np.isnan(values[kept]).any(), "a gap is closed")

    def test_paths_keep_the_extremes_of_both_coordinates(self):
        t = np.linspace(0, 60, 50_000)
        x, y = 100 * np.cos(t), 50 * np.sin(3 * t)
        kept = report.thin([x, y], 100)
        for values in (x, y):
            self.assertEqual(values[kept].max(), values.max())
            self.assertEqual(values[kept].min(), values.min())
        self.assertLess(len(kept), 700)


def large_drive(instances=100, steps=10_000):
    """A million records (by default) as load gives them: one logging run of many cars, the first
    one under manual control, with a rare hard braking of the user's car that thinning must keep.
    Every column is that of a record of the demo drive where it does not vary here."""
    with tempfile.TemporaryDirectory(prefix="velomark-report-drive-") as folder:
        log = run_drive_into_one_file(DEMO_DRIVE, folder)
        template = velomark_log.load(log).iloc[:1]
    count = instances * steps
    frame = template.iloc[np.zeros(count, dtype=int)].reset_index(drop=True)
    time = np.repeat(np.arange(steps) / 60.0, instances) + np.tile(np.arange(instances) * 1e-4, steps)
    ident = np.tile(np.arange(1, instances + 1), steps)
    phase = time / 7 + ident
    frame["Time"], frame["ID"] = time, pd.array(ident, dtype="Int32")
    frame["Model"] = pd.array(np.where(ident == 1, "Sedan", "Van"), dtype="string")
    frame["position X"], frame["position Y"] = time * 12 + ident * 5.0, 3.5 * np.sin(phase)
    frame["speedInKmPerHour"], frame["throttle"] = 45 + 10 * np.sin(phase / 3), 0.5 + 0.5 * np.sin(phase)
    frame["brake"], frame["steering"] = 0.0, 0.1 * np.sin(time)
    frame["offsetFromLaneCenter"], frame["automaticControl"] = 0.3 * np.sin(phase * 5), ident != 1
    frame["distanceTravelled"] = time * 12
    frame["lightState"] = np.where((np.arange(count) // (instances * 600)) % 2 == 1,
                                   frozenset(["LowBeam", "LeftIndicator"]), frozenset(["LowBeam"]))
    frame.loc[(ident == 1) & (np.arange(count) // instances == steps // 3), "brake"] = 1.0
    frame.at[(steps // 2) * instances, "lightState"] = frozenset(["LowBeam", "HighBeam"])  # for one record
    frame["file"], frame["line"] = pd.array(["Log_large.csv"] * count, dtype="string"), np.arange(2, count + 2)
    frame["utc"] = pd.Series(pd.NaT, index=frame.index, dtype="datetime64[ns, UTC]")
    return frame


@functools.lru_cache(maxsize=None)
def large_page(instances=100, steps=10_000):
    """The page of large_drive() and what write_page returned; made once for the tests that use it."""
    page = output_folder() / f"report_large_{instances}.html"
    frame = large_drive(instances, steps)
    return page, report.write_page(page, [report.source("Log_large.csv", None, frame)], [frame], [])


# The width on the screen of the lights' trace whose row names the light.
LIGHT_WIDTH = """
var gd = document.getElementById(arguments[0]), light = arguments[1];
var index = gd._fullData.findIndex(function (t) { return t.yaxis === "y5" && t.y.some(function (y) {
  return y !== null && y.indexOf(light) >= 0; }); });
var width = null;
gd.querySelectorAll(".scatterlayer .trace").forEach(function (group) {
  if (group.__data__[0].trace.index === index) width = group.getBoundingClientRect().width;
});
return width;"""


class LargeDriveTest(unittest.TestCase):
    def test_large_drives_give_small_thinned_pages(self):
        # A million records of 100 cars, and of 1,000 cars (beyond ten grey cars: a band).
        for instances, steps in [(100, 10_000), (1000, 1000)]:
            with self.subTest(instances=instances):
                page, (runs, drawn, total) = large_page(instances, steps)
                self.assertEqual((runs, total), (1, 6 * instances * steps))  # the path and five series
                self.assertLessEqual(drawn, report.POINT_BUDGET)
                self.assertLess(page.stat().st_size, report.PAGE_SIZE_LIMIT)
                text = page.read_text(encoding="utf-8")
                self.assertIn('id="thinned">Lines thinned for display', text)
                self.assertEqual("The 999 other instances are drawn as a grey band" in text, instances == 1000)
                figures = json.loads(text.split('<script type="application/json" id="figures">')[1].split("</script>")[0])
                brake = [t for t in figures["times-0"]["data"] if "user" in t.get("name", "") and t["yaxis"] == "y2"
                         and t["line"].get("dash") == "dot"]
                self.assertEqual(len(brake), 1)
                self.assertEqual(max(brake[0]["y"]), 1.0, "the user's one hard braking is thinned away")
class LargeDriveInBrowserTest(BrowserCase):
    def test_the_thinned_pages_draw_every_chart(self):
        for instances, steps in [(100, 10_000), (1000, 1000)]:
            with self.subTest(instances=instances):
                page, _ = large_page(instances, steps)
                self.open_page(page)
                self.browser.screenshot(page.with_suffix(".png"))
                # The user's car has its high beam on for one record of the drive's 10,000 or
                # 1,000 steps: at the full view that is still a mark some pixels wide.
                width = self.browser.driver.execute_script(LIGHT_WIDTH, "times-0", "HighBeam")
                self.assertIsNotNone(width, "no trace of the one-record light")
                self.assertGreaterEqual(width, 6)


if __name__ == "__main__":
    unittest.main()
