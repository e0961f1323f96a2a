"""to-replay: one instance's records as a replay file of the reference host (docs/scenarios.md),
one JSON line per record, giving every getter the record holds."""
import json
import math

import pandas as pd

from . import output, schema

# Replay field -> the columns it takes, in order (three for a vector or rotation).
_VECTORS = {
    "position": "position", "direction": "direction", "speedVector": "speedVectInMetresPerSecond",
    "localAcceleration": "localAccelInMetresPerSecond2", "rotationalSpeed": "rotSpeedInRadsPerSecond",
    "rotationalAcceleration": "rotAccelInRadsPerSecond", "laneDirection": "laneDirection",
}
_SCALARS = {
    "yawAngle": "yawAngle", "pitchAngle": "pitchAngle", "rollAngle": "rollAngle", "rpm": "RPM",
    "gearNumber": "gearNumber", "speedInKmPerHour": "speedInKmPerHour",
    "speedInMetresPerSecond": "speedInMetresPerSecond", "distanceTravelled": "distanceTravelled",
    "steering": "steering", "steeringVelocity": "steeringVelocity", "turningCurvature": "turningCurvature",
    "throttle": "throttle", "brake": "brake", "automaticControl": "automaticControl",
    "dragForce": "dragForce", "mass": "mass", "wheelBase": "wheelBase", "inIntersection": "inIntersection",
    "distanceAlongRoad": "distanceAlongRoad", "distanceToLeftBorder": "distanceToLeftBorder",
    "distanceToRightBorder": "distanceToRightBorder", "carriagewayWidth": "carriagewayWidth",
    "offsetFromRoadCenter": "offsetFromRoadCenter", "offsetFromLaneCenter": "offsetFromLaneCenter",
    "roadLongitudinalSlope": "roadLongitudinalSlope", "roadLateralSlope": "roadLateralSlope",
    "laneNumber": "laneNumber", "laneCurvature": "laneCurvature",
}
_AXES = {"rotSpeedInRadsPerSecond", "rotAccelInRadsPerSecond"}


class NotReplayable(ValueError):
    """A record holds a value that a replay file cannot give (JSON has no NaN or infinity)."""


def _components(prefix):
    names = ("Yaw", "Pitch", "Roll") if prefix in _AXES else ("X", "Y", "Z")
    return [f"{prefix} {n}" for n in names]


def _plain(value, line, column):
    if isinstance(value, (bool, str)) or value is None:
        return value
    if isinstance(value, float) or hasattr(value, "dtype") and value.dtype.kind == "f":
        value = float(value)
        if not math.isfinite(value):
            raise NotReplayable(f"line {line}: {column} is {value}, which a replay file cannot give")
        return value
    return int(value)


def replay_lines(frame):
    """The replay objects of a frame's records, in order, one per record."""
    for line, record in zip(frame["line"], frame.to_dict("records")):
        # An empty Model with an ID is a model whose name is empty; without an ID there is no model.
        if pd.isna(record["ID"]):
            out = {"model": None}
        else:
            out = {"model": "" if pd.isna(record["Model"]) else record["Model"], "instanceId": int(record["ID"])}
        out["description"] = record["description"]
        for field, prefix in _VECTORS.items():
            out[field] = [_plain(record[c], line, c) for c in _components(prefix)]
        for field, column in _SCALARS.items():
            out[field] = _plain(record[column], line, column)
        out["lightState"] = [n for n in schema.LIGHT_NAMES if n in record["lightState"]]
        # N/A numbers mean no trailer; an empty name with numbers is a trailer whose name is empty.
        if pd.isna(record["trailerAngle"]) and pd.isna(record["trailerWheelbase"]):
            out["trailer"] = None
        else:
            out["trailer"] = "" if pd.isna(record["trailer"]) else record["trailer"]
            for column in schema.TRAILER_NUMBERS:
                out[column] = _plain(record[column], line, column)
        out["road"] = None if pd.isna(record["road"]) else record["road"]
        yield out


def write_replay(frame, out, reads=None):
    """Writes the records of the frame (one instance) to the file out, whole or not at all
    (output.opened; never onto a file of reads); returns how many."""
    count = 0
    with output.opened(out, reads, newline="\n") as file:
        for line in replay_lines(frame):
            file.write(json.dumps(line, ensure_ascii=False, allow_nan=False) + "\n")
            count += 1
    return count
