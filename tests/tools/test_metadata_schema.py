"""The metadata file's JSON Schema as an independent validator (ajv) reads it: the metadata files of
real drives (runs by waypoint and by scenario event, two runs in one file, texts from the hostile
drive) are valid, and files that break its rules are refused. The schema is the metadata's one shape:
the tool's own rules (velomark_log/metadata.py, for check's plain reasons without python3-jsonschema)
are held to it here, member by member and file by file."""
import json
import pathlib
import re
import subprocess

from logtool_support import HOSTILE_DRIVE, ScratchTest, log_entry, node_reader, run_drive
from velomark_log import metadata

SCHEMA = pathlib.Path(__file__).resolve().parents[2] / "docs" / "velomark-log-metadata.schema.json"

SMALL = {
    "name": "small drive", "duration": 1, "stepsPerSecond": 10,
    "roads": [{"name": "Quai Zoé", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2}],
    "instances": [{"id": 1, "driven": True, "model": "Sedan", "road": "Quai Zoé", "lane": 2,
                   "speedProfile": [{"time": 0, "speed": 72}]}],
}


def entry(time, on):
    return {"time": time, "entries": [log_entry(0, on)]}


class MetadataSchemaTest(ScratchTest):
    def validate(self, *files):
        done = subprocess.run(["node", node_reader("validate_metadata.js"), str(SCHEMA), *map(str, files)],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)["files"]

    def drive(self, name, scenario):
        path = self.folder / f"{name}.json"
        path.write_text(json.dumps(scenario), encoding="utf-8")
        logs = run_drive(path, self.folder / name)
        return [log.with_suffix(".json") for log in logs]

    def test_the_metadata_of_real_drives_is_valid_and_broken_files_are_refused(self):
        by_waypoint = dict(SMALL, duration=3)
        by_waypoint["roads"] = [dict(SMALL["roads"][0], waypoints=[
            {"name": "on", "distance": 10, "commands": ["* LOG START *"]},
            {"name": "off", "distance": 30, "commands": ["* LOG STOP *"]}])]
        twice = dict(SMALL, scenario={"name": "twice", "events": [entry(0, 1), entry(0.3, 0), entry(0.5, 1), entry(0.8, 0)]})
        files = self.drive("waypoint", by_waypoint) + self.drive("twice", twice)
        files += [log.with_suffix(".json") for log in run_drive(HOSTILE_DRIVE, self.folder / "hostile")]
        self.assertTrue(all(f.is_file() for f in files), files)
        results = self.validate(*files)
        self.assertEqual([(r["valid"], r["errors"]) for r in results], [(True, [])] * len(files))
        self.assertIn(2, [len(json.loads(f.read_text(encoding="utf-8"))["runs"]) for f in files])

        good = json.loads(files[0].read_text(encoding="utf-8"))
        run = good["runs"][0]
        self.assertEqual((run["startCause"], run["stopCause"]),
                         ({"kind": "waypointCommand", "text": "* LOG START *"}, {"kind": "waypointCommand", "text": "* LOG STOP *"}))
        utc, local = run["startUtc"], run["startLocal"]
        # Files from before the causes, and every cause the plug-in writes, are valid.
        fine = {"no causes": dict(good, runs=[{k: v for k, v in run.items() if not k.endswith("Cause")}])}
        for kind in ("endOfDriving", "scenarioStopped", "unload", "startWhileLogging"):
            fine[kind] = dict(good, runs=[dict(run, stopCause={"kind": kind})])
        fine["scenario event"] = dict(good, runs=[dict(run, startCause={"kind": "scenarioEvent", "text": "E"},
                                                       stopCause={"kind": "scenarioEvent", "text": "E"})])
        fine["a leap day"] = dict(good, runs=[dict(run, startUtc="2028-02-29" + utc[10:], startLocal="2000-02-29" + local[10:])])
        fine["the last instant of a year"] = dict(good, runs=[dict(run, startUtc="2027-12-31T23:59:59.999999Z")])
        fine_paths = []
        for label, document in fine.items():
            path = self.folder / f"fine {label}.json"
            path.write_text(json.dumps(document), encoding="utf-8")
            fine_paths.append(path)
        self.assertEqual([(r["valid"], r["errors"]) for r in self.validate(*fine_paths)], [(True, [])] * len(fine_paths))

        broken = {
            "month 13, day 45, hour 25": dict(good, runs=[dict(run, startUtc="2027-13-45T25:61:61.000000Z")]),
            "day 31 of April": dict(good, runs=[dict(run, startUtc="2027-04-31" + utc[10:])]),
            "February 29 of a common year": dict(good, runs=[dict(run, startUtc="2100-02-29" + utc[10:])]),
            "minute 61": dict(good, runs=[dict(run, stopUtc=run["stopUtc"][:14] + "61" + run["stopUtc"][16:])]),
            "second 60": dict(good, runs=[dict(run, startUtc=utc[:17] + "60" + utc[19:])]),
            "offset +99:99": dict(good, runs=[dict(run, startLocal=local[:-6] + "+99:99")]),
            "offset with seconds": dict(good, runs=[dict(run, startLocal=local[:-6] + "+05:45:30")]),
            "a mistyped stopUTC": dict(good, runs=[dict(run, stopUTC=run["stopUtc"])]),
            "an unknown member at the top": dict(good, note="mine"),
            "an unknown member of plugin": dict(good, plugin=dict(good["plugin"], build="x")),
            "a start cause of a stop's kind": dict(good, runs=[dict(run, startCause={"kind": "unload"})]),
            "a waypoint stop without its text": dict(good, runs=[dict(run, stopCause={"kind": "waypointCommand"})]),
            "an unload with a text": dict(good, runs=[dict(run, stopCause={"kind": "unload", "text": "x"})]),
            "a cause with another member": dict(good, runs=[dict(run, startCause=dict(run["startCause"], at=1))]),
            "an unknown stop kind": dict(good, runs=[dict(run, stopCause={"kind": "crash"})]),
            "a stop cause without the stop": dict(good, runs=[{k: v for k, v in run.items() if k not in ("stopUtc", "stopTime")}]),
            "half a stop": dict(good, runs=[{k: v for k, v in run.items() if k != "stopTime"}]),
            "UTC without Z": dict(good, runs=[dict(run, startUtc=run["startUtc"][:-1])]),
            "start line 1": dict(good, runs=[dict(run, startLine=1)]),
            "another format": dict(good, format="velomark-log"),
            "no session": {k: v for k, v in good.items() if k != "session"},
        }
        paths = []
        for label, document in broken.items():
            path = self.folder / f"{label}.json"
            path.write_text(json.dumps(document), encoding="utf-8")
            paths.append(path)
        refused = self.validate(*paths)
        self.assertEqual([r["valid"] for r in refused], [False] * len(paths),
                         [(p.name, r["errors"]) for p, r in zip(paths, refused)])
        # The tool's own rules give the schema's verdict on each of these files.
        self.assertEqual([p.name for p in fine_paths + files if metadata._shape_problems(json.loads(p.read_text(encoding="utf-8")))], [])
        self.assertEqual([p.name for p in paths if not metadata._shape_problems(json.loads(p.read_text(encoding="utf-8")))], [])

    def test_the_tools_rules_name_the_schemas_members_and_kinds(self):
        shape = json.loads(SCHEMA.read_text(encoding="utf-8"))
        kinds = {name: shape["$defs"][name]["properties"]["kind"]["enum"] for name in ("commandCause", "otherStopCause")}
        self.assertEqual(
            (list(metadata.TOP_MEMBERS), list(metadata.PLUGIN_MEMBERS), list(metadata.RUN_MEMBERS),
             list(metadata._TEXT_CAUSES), list(metadata._STOP_ONLY_CAUSES)),
            (list(shape["properties"]), list(shape["properties"]["plugin"]["properties"]),
             list(shape["$defs"]["run"]["properties"]), kinds["commandCause"], kinds["otherStopCause"]))

    def test_the_docs_describe_the_schemas_members_and_kinds(self):
        shape = json.loads(SCHEMA.read_text(encoding="utf-8"))
        doc = (SCHEMA.parent / "csv-format.md").read_text(encoding="utf-8")
        section = doc[doc.index("## The metadata file"):]
        example = re.search(r"```json\n(.*?)```", section, re.DOTALL).group(1)
        path = self.folder / "example.json"
        path.write_text(example, encoding="utf-8")
        self.assertEqual([(r["valid"], r["errors"]) for r in self.validate(path)], [(True, [])], "the docs' example")
        rows = re.search(r"^\| field \| value \|\n\|[-|]+\|\n((?:\|[^\n]*\n)+)", section, re.MULTILINE).group(1)
        named = [name for row in rows.splitlines() for name in re.findall(r"`(\w+)`", row.split("|")[1])]
        members = list(shape["properties"]) + list(shape["$defs"]["run"]["properties"])
        self.assertEqual(sorted(named), sorted(members), "the table of fields names each member once")
        kinds = shape["$defs"]["commandCause"]["properties"]["kind"]["enum"] + \
            shape["$defs"]["otherStopCause"]["properties"]["kind"]["enum"]
        self.assertEqual(sorted(set(re.findall(r'\{"kind": "(\w+)"', rows))), sorted(kinds))
