"""to-replay: a drive logged through the built vxhost, each instance turned into a replay file and
the drive replayed from them logs a file equal to the first in every column but Time."""
import json

import velomark_log
from logtool_support import HOSTILE_DRIVE, ScratchTest, log_entry, run_drive, run_tool
from velomark_log.reader import split_fields
from velomark_log.replay import write_replay


class RoundTripTest(ScratchTest):
    def test_replaying_every_instance_logs_the_same_file_but_for_time(self):
        (first,) = run_drive(HOSTILE_DRIVE, self.folder / "first")
        original = json.loads(HOSTILE_DRIVE.read_text(encoding="utf-8"))
        frame = velomark_log.load(first)
        # The log's first report lists the kind-0 instances in the drive's order: a record with its
        # ID, a record without (no model), or an empty line (an object that is no car).
        logged = [i for i in original["instances"] if i.get("kind", 0) == 0]
        first_lines = first.read_text(encoding="utf-8").split("\n")[1:1 + len(logged)]
        instances = []
        for number, (instance, line) in enumerate(zip(logged, first_lines)):
            replayed = {"id": instance["id"], "road": "Replay", "driven": instance.get("driven", False)}
            if line == "":
                replayed["carInstance"] = False
            else:
                ident = split_fields(line)[0][2]
                replay = self.folder / f"instance{number}.jsonl"
                if ident:
                    status, out, err = run_tool("to-replay", first, "--id", ident, "-o", replay)
                    self.assertEqual(status, 0, err)
                    self.assertIn(f"replay lines of ID {ident}", out)
                else:  # no ID to name it by: the module's writer takes the frame's records
                    write_replay(frame[frame["ID"].isna()], replay)
                replayed["replay"] = replay.name
            instances.append(replayed)
        scenario = {
            "name": "Replay of a logged drive", "duration": original["duration"],
            "stepsPerSecond": original["stepsPerSecond"],
            "roads": [{"name": "Replay", "centreLine": [[0, 0], [10, 0]], "carriagewayWidth": 7, "lanes": 1}],
            "instances": instances,
            "scenario": {"name": "Replay", "events": [{"time": 0, "entries": [log_entry(0, 1)]}]},
        }
        replay_drive = self.folder / "replay_drive.json"
        replay_drive.write_text(json.dumps(scenario, ensure_ascii=False), encoding="utf-8")
        (second,) = run_drive(replay_drive, self.folder / "second")

        old = first.read_text(encoding="utf-8").split("\n")
        new = second.read_text(encoding="utf-8").split("\n")
        self.assertEqual(len(new), len(old))
        self.assertEqual(new[0], old[0])
        for number, (a, b) in enumerate(zip(old[1:], new[1:]), 2):
            self.assertEqual(split_fields(b)[0][1:], split_fields(a)[0][1:], f"line {number}")

    def test_a_value_json_cannot_hold_is_refused_with_its_line(self):
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        lines = log.read_text(encoding="utf-8").split("\n")
        fields = lines[1].split(",")
        fields[velomark_log.COLUMNS.index("RPM")] = "NAN"
        lines[1] = ",".join(fields)
        log.write_text("\n".join(lines), encoding="utf-8")
        status, _, err = run_tool("to-replay", log, "--id", "7", "-o", self.folder / "out.jsonl")
        self.assertEqual(status, 1)
        self.assertIn("line 2: RPM is nan, which a replay file cannot give", err)
