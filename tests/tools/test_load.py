"""load(): a hostile drive's log as 59 typed columns equal to the values replayed in, quoted host
texts exactly, and a folder as one frame with a file column."""
import json
import warnings

import numpy as np
import pandas as pd

import velomark_log
from logtool_support import DRIVES, HOSTILE_DRIVE, ScratchTest, log_lines, run_drive, with_fields, write_lines
from velomark_log import measures, schema

# Replay field -> columns (docs/scenarios.md), and whether the host holds it as a Single.
VECTORS = {"position": "position", "direction": "direction", "speedVector": "speedVectInMetresPerSecond",
           "localAcceleration": "localAccelInMetresPerSecond2", "laneDirection": "laneDirection",
           "rotationalSpeed": "rotSpeedInRadsPerSecond", "rotationalAcceleration": "rotAccelInRadsPerSecond"}
SCALARS = {"yawAngle": "yawAngle", "pitchAngle": "pitchAngle", "rollAngle": "rollAngle", "rpm": "RPM",
           "gearNumber": "gearNumber", "speedInKmPerHour": "speedInKmPerHour",
           "speedInMetresPerSecond": "speedInMetresPerSecond", "distanceTravelled": "distanceTravelled",
           "steering": "steering", "steeringVelocity": "steeringVelocity", "turningCurvature": "turningCurvature",
           "throttle": "throttle", "brake": "brake", "dragForce": "dragForce", "mass": "mass",
           "wheelBase": "wheelBase", "trailerAngle": "trailerAngle", "trailerPitchAngle": "trailerPitchAngle",
           "trailerWheelbase": "trailerWheelbase", "distanceAlongRoad": "distanceAlongRoad",
           "distanceToLeftBorder": "distanceToLeftBorder", "distanceToRightBorder": "distanceToRightBorder",
           "carriagewayWidth": "carriagewayWidth", "offsetFromRoadCenter": "offsetFromRoadCenter",
           "offsetFromLaneCenter": "offsetFromLaneCenter", "roadLongitudinalSlope": "roadLongitudinalSlope",
           "roadLateralSlope": "roadLateralSlope", "laneNumber": "laneNumber", "laneCurvature": "laneCurvature"}


def written(column, value):
    """The value a reader gets back from the column's text form: Singles widened, general numbers
    to 15 significant digits, two-decimal ones to two decimals."""
    field = schema.FIELD[column]
    if field["type"] == "integer":
        return int(value)
    if field.get("hostType") == "single":
        value = float(np.float32(value))
    return float(f"{value:.2f}") if field["textForm"] == "two-decimal" else float(f"{float(value):.15g}")


def expected_records(replay_file, start):
    """The column values of each step of a replayed instance: each line's getters hold until a
    later line gives them anew."""
    state, steps = dict(start), []
    for line in open(DRIVES / replay_file, encoding="utf-8"):
        state.update(json.loads(line))
        steps.append(dict(state))
    rows = []
    for step in steps:
        row = {"Model": step["model"] or pd.NA, "ID": step["instanceId"], "description": step["description"],
               "trailer": step["trailer"] or pd.NA, "road": step["road"] or pd.NA}
        for field, prefix in VECTORS.items():
            axes = ("Yaw", "Pitch", "Roll") if prefix.startswith("rot") else ("X", "Y", "Z")
            if field in step:
                for axis, value in zip(axes, step[field]):
                    row[f"{prefix} {axis}"] = written(f"{prefix} {axis}", value)
        for field, column in SCALARS.items():
            if field in step:
                row[column] = written(column, step[field])
        if step["trailer"] is None:
            for column in ("trailerAngle", "trailerPitchAngle", "trailerWheelbase"):
                row[column] = pd.NA
        lights = step["lightState"]
        if isinstance(lights, int):
            lights = [name for bit, name in enumerate(schema.LIGHT_NAMES) if lights >> bit & 1]
        row["lightState"] = frozenset(lights)
        if "automaticControl" in step:
            row["automaticControl"] = step["automaticControl"]
        row["inIntersection"] = step.get("inIntersection", False)
        rows.append(row)
    return rows


class LoadTest(ScratchTest):
    def test_a_hostile_drive_gives_59_typed_columns_equal_to_the_values_replayed_in(self):
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        frame = velomark_log.load(log)
        self.assertEqual(list(frame.columns), velomark_log.COLUMNS + velomark_log.KEYS)
        dtypes = {name: str(frame[name].dtype) for name in velomark_log.COLUMNS}
        for field in schema.FIELDS:
            wanted = {"number": "float64", "boolean": "bool"}.get(field["type"])
            if field["type"] == "integer":
                wanted = "Int32" if field["name"] == "ID" else "int32"
            elif field["type"] == "string":
                wanted = "object" if field["name"] == "lightState" else "string"
            self.assertEqual(dtypes[field["name"]], wanted, field["name"])
        self.assertEqual(frame["run"].unique().tolist(), [1])

        driven = expected_records("hostile_driven.jsonl", {"model": 'Coupé 12" wheels', "instanceId": 7,
                                                           "description": "N/A", "trailer": "Anhänger"})
        extreme = expected_records("hostile_extreme.jsonl", {"model": "Ghost", "instanceId": 12, "description": ""})
        # Values hold after a replay's last line: the driven car's last state repeats to the end.
        steps = len(frame[frame["ID"] == 10])
        cases = [("driven car", frame[frame["ID"] == 7], driven + [driven[-1]] * (steps - len(driven))),
                 ("ID at its least, Model empty", frame[frame["ID"] == -2147483648], extreme * steps)]
        for name, records, rows in cases:
            with self.subTest(name):
                self.assertEqual(len(records), steps)
                for (line, record), row in zip(records.iterrows(), rows):
                    got = {column: record[column] for column in row}
                    for column, value in row.items():
                        if value is pd.NA:
                            self.assertTrue(pd.isna(got[column]), f"line {line} {column}: {got[column]!r}")
                        else:
                            self.assertEqual(got[column], value, f"line {line} {column}")
                if name == "driven car":
                    self.assertTrue(pd.isna(records["trailerAngle"].iloc[3]), "N/A without a trailer")
                    self.assertEqual(records["description"].iloc[0], "N/A", "a text N/A is no missing value")

        without_model = frame[frame["ID"].isna()]
        self.assertEqual(len(without_model), steps)
        self.assertTrue(without_model["Model"].isna().all())
        self.assertEqual(without_model["description"].iloc[0], "Straßenbahn ☕")
        self.assertEqual(frame.loc[frame["ID"] == 2147483647, "description"].iloc[0], "the largest ID")
        self.assertEqual(frame.loc[frame["ID"] == 10, "lightState"].iloc[-1],
                         frozenset({"LowBeam", "BrakeLight", "RightIndicator"}))

    def test_quoted_host_texts_and_a_folder_of_files(self):
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        lines = log_lines(log)
        record = with_fields(lines[4], {"Model": '"Bus, lang"', "description": '"Bus ""Linie 7"", Zürich\r\nnach\nHafen\r"',
                                        "trailer": '""', "road": '"Rue, Ève"'})
        quoted = self.folder / "Log_20300101000001_quoted.csv"
        write_lines(quoted, lines[:4] + [record] + lines[5:])
        second = self.folder / "Log_20300101000002_second.csv"
        write_lines(second, lines[:3])
        frame = velomark_log.load(self.folder)
        self.assertEqual(list(frame.columns), velomark_log.COLUMNS + velomark_log.KEYS)
        got = frame[(frame["file"] == quoted.name) & (frame["line"] == 5)].iloc[0]
        self.assertEqual((got["Model"], got["description"], got["road"], got["ID"]),
                         ("Bus, lang", 'Bus "Linie 7", Zürich\r\nnach\nHafen\r', "Rue, Ève", 10))
        self.assertTrue(pd.isna(got["trailer"]))
        counts = frame.groupby("file").size().to_dict()
        self.assertEqual(counts, {quoted.name: 30, second.name: 2, f"data/Log/{log.name}": 30})

    def test_a_faulty_file_raises_or_leaves_the_faulty_lines_out(self):
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        lines = log_lines(log)
        planted = self.folder / "faulty.csv"
        write_lines(planted, lines[:4] + [lines[4].replace(",Bus,", ",Bus, lang,")] + lines[5:])
        with self.assertRaisesRegex(velomark_log.LogFormatError, r"faulty\.csv: 1 fault \(line 5: 59 fields expected"):
            velomark_log.load(planted)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            frame = velomark_log.load(planted, errors="skip")
        faults = [w for w in caught if not issubclass(w.category, velomark_log.MetadataWarning)]
        self.assertEqual(len(faults), 1, [str(w.message) for w in caught])
        self.assertEqual(len(frame), 29)
        self.assertNotIn(5, frame["line"].tolist())

    def test_a_file_of_no_records_loads_as_no_rows(self):
        # What the plug-in leaves when logging stops before a car is reported: the header, and an
        # empty line for each object that is no car instance.
        header = schema.HEADER
        for name, lines in (("header.csv", [header]), ("empty_lines.csv", [header, "", ""])):
            with self.subTest(name):
                path = self.folder / name
                write_lines(path, lines)
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore", velomark_log.MetadataWarning)
                    frame = velomark_log.load(path)
                self.assertEqual(len(frame), 0)
                self.assertEqual(list(frame.columns[:59]), velomark_log.COLUMNS)
                self.assertEqual(len(measures.summarize(frame)), 0)

    def test_a_file_written_on_windows_reads_the_same(self):
        # CR LF line breaks and code page 1252, where a character the code page lacks became "?".
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        text = log.read_text(encoding="utf-8")
        windows = self.folder / "Log_windows.csv"
        windows.write_bytes(text.replace("\n", "\r\n").encode("cp1252", errors="replace"))
        self.assertEqual(velomark_log.check_file(windows).faults, [])
        expected = velomark_log.load(log)
        for column in ("description", "Model", "trailer", "road"):
            expected[column] = expected[column].str.replace("☕", "?")
        # The keys come from the file names, which differ, and the copy has no metadata file.
        names = ["file", "session", "startRoad", "driverIndex", "utc", "monotonic"]
        pd.testing.assert_frame_equal(velomark_log.load(windows).drop(columns=names), expected.drop(columns=names))


class StudyTest(ScratchTest):
    """A study's folder tree: keys, UTC and monotonic time from the metadata, each record once."""

    def test_keys_utc_and_monotonic_of_a_study(self):
        import json
        (drive,) = run_drive(HOSTILE_DRIVE, self.folder / "drive")
        lines = log_lines(drive)
        study = self.folder / "study"
        two_runs = study / "P01" / "S2" / "Log_20300101080000_Rue_Ève_0_P_01_.csv"
        two_runs.parent.mkdir(parents=True)
        write_lines(two_runs, lines + lines[1:8])  # a second logging run from line len(lines) + 1
        second = len(lines) + 1
        runs = [{"startUtc": "2030-01-01T08:00:00.123456Z", "startLocal": "2030-01-01T09:00:00.123456+01:00",
                 "monotonicStart": 81234.567890123, "counterFrequency": 1000000000, "startLine": 2,
                 "stopUtc": "2030-01-01T08:00:05.000000Z", "stopTime": 4.876544},
                {"startUtc": "2030-01-01T08:00:30.000001Z", "startLocal": "2030-01-01T09:00:30.000001+01:00",
                 "monotonicStart": 81264.5, "counterFrequency": 1000000000, "startLine": second}]
        meta = {"format": "velomark-log-metadata", "formatVersion": 1,
                "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "Lab"},
                "csv": two_runs.name, "road": "Rue/Ève", "driverIndex": 0, "session": "P 01", "runs": runs}
        two_runs.with_suffix(".json").write_text(json.dumps(meta), encoding="utf-8")
        without = study / "P02" / "Log_20300102080000_Ring_0_P02_.csv"
        without.parent.mkdir()
        write_lines(without, lines)
        disagreeing = study / "P03" / "Log_20300103080000_Ring_0_P03_.csv"
        disagreeing.parent.mkdir()
        write_lines(disagreeing, lines + lines[1:8])
        disagreeing.with_suffix(".json").write_text(json.dumps(dict(meta, csv=disagreeing.name, session="P03", runs=runs[:1])),
                                                    encoding="utf-8")

        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            frame = velomark_log.load(study, two_runs)  # the file twice: its records once
        self.assertEqual([str(w.message) for w in caught], [
            "no utc or monotonic time for the records of 2 files: P02/Log_20300102080000_Ring_0_P02_.csv "
            "(no metadata file); P03/Log_20300103080000_Ring_0_P03_.csv (Log_20300103080000_Ring_0_P03_.json: "
            f"Time falls back at line {second} inside its run 1 (from line 2): a logging run it does not list)"])
        self.assertTrue(frame.index.equals(pd.RangeIndex(len(frame))))
        self.assertEqual(frame.groupby("file").size().to_dict(),
                         {"P01/S2/" + two_runs.name: 36, "P02/" + without.name: 30, "P03/" + disagreeing.name: 36})
        keys = frame.drop_duplicates("file").set_index("file")[["session", "startRoad", "driverIndex"]]
        self.assertEqual(keys.values.tolist(), [["P 01", "Rue/Ève", 0], ["P02", "Ring", 0], ["P03", "Rue/Ève", 0]],
                         "from the metadata when there is one (raw texts), else from the file name")

        timed = frame[frame["file"] == "P01/S2/" + two_runs.name]
        self.assertEqual(timed.groupby("run")["line"].agg(["min", "max", "size"]).values.tolist(),
                         [[2, len(lines), 30], [second, second + 6, 6]])
        for run, entry in zip((1, 2), runs):
            records = timed[timed["run"] == run]
            since = (records["utc"] - pd.Timestamp(entry["startUtc"])).dt.total_seconds()
            self.assertLess((since - records["Time"]).abs().max(), 1e-6, "utc is the run's start + Time")
            self.assertLess((records["monotonic"] - entry["monotonicStart"] - records["Time"]).abs().max(), 1e-6)
        self.assertEqual(str(frame["utc"].dtype), "datetime64[ns, UTC]")
        untimed = frame[frame["file"] != "P01/S2/" + two_runs.name]
        self.assertTrue(untimed["utc"].isna().all() and untimed["monotonic"].isna().all())

    def test_a_time_beyond_what_utc_holds_has_no_utc(self):
        (drive,) = run_drive(HOSTILE_DRIVE, self.folder / "drive")
        lines = log_lines(drive)
        last = max(i for i, line in enumerate(lines) if line)
        lines[last] = "100000000000000" + lines[last][lines[last].index(","):]  # 3 million years
        write_lines(drive, lines)
        frame = velomark_log.load(drive)
        self.assertTrue(pd.isna(frame["utc"].iloc[-1]), frame["utc"].iloc[-1])
        self.assertTrue(frame["utc"].iloc[:-1].notna().all())

    def test_quoted_texts_with_many_line_breaks_read_whole(self):
        # Four host texts of a megabyte each, half of it line breaks: a reader that splits the open
        # record again at every physical line takes hours over this; a linear one, seconds.
        (drive,) = run_drive(HOSTILE_DRIVE, self.folder)
        lines = log_lines(drive)
        texts = {column: "".join(f"{column[0]}\n" if i % 3 else "\r\n" for i in range(350_000))
                 for column in ("Model", "description", "trailer", "road")}
        record = with_fields(lines[1], {c: '"' + t + '"' for c, t in texts.items()})  # the car with a trailer
        path = self.folder / "long_texts.csv"
        write_lines(path, lines[:1] + [record] + lines[2:])
        report = velomark_log.check_file(path)
        self.assertEqual(([str(f) for f in report.faults], report.records), ([], 30))
        frame = velomark_log.load(path)
        got = frame[frame["line"] == 2].iloc[0]
        for column, text in texts.items():
            self.assertEqual(got[column], text, column)
        self.assertEqual(frame.loc[frame["line"] > 2, "line"].min(), 3 + sum(t.count("\n") for t in texts.values()))

    def test_a_real_drive_is_on_the_clocks_read_around_it(self):
        import time
        before, before_monotonic = pd.Timestamp.now(tz="UTC"), time.monotonic()
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        after, after_monotonic = pd.Timestamp.now(tz="UTC"), time.monotonic()
        if not log.with_suffix(".json").exists():
            self.skipTest("this vxhost writes no metadata file")
        with warnings.catch_warnings():
            warnings.simplefilter("error", velomark_log.MetadataWarning)  # the plug-in's metadata agrees
            frame = velomark_log.load(log)
        self.assertTrue(before <= frame["utc"].min() and frame["utc"].max() <= after, (before, frame["utc"].min(), after))
        self.assertTrue(before_monotonic <= frame["monotonic"].min() <= frame["monotonic"].max() <= after_monotonic)
        self.assertEqual(velomark_log.check_file(log).faults, [])
