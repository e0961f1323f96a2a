"""The measures a driving study reports, per logging run and instance, from a frame of `load`.
docs/analysis.md defines each with its unit; MEASURES lists them in table order."""
import numpy as np
import pandas as pd

from . import schema

BRAKE_THRESHOLD = 0.1  # pedal share (0 to 1) above which a brake from 0 counts as an application

GROUP = ["file", "run", "ID"]
# name -> (unit, what it is), in the order of the table.
MEASURES = {
    "session": ("", "the session of the run that made the file"),
    "startRoad": ("", "the road under the driven car when the file was made"),
    "startUtc": ("UTC", "when the logging run started (Time 0)"),
    "duration": ("s", "Time of the instance's last record minus Time of its first, in this run"),
    "records": ("", "the instance's records in this run"),
    "distance": ("m", "distanceTravelled at the last record minus at the first"),
    "speedMean": ("km/h", "mean of speedInKmPerHour over the records"),
    "speedSd": ("km/h", "standard deviation of speedInKmPerHour (population: divided by the count)"),
    "speedMin": ("km/h", "least speedInKmPerHour"),
    "speedMax": ("km/h", "greatest speedInKmPerHour"),
    "sdlp": ("m", "standard deviation of offsetFromLaneCenter (population), lane changes included"),
    "steeringSd": ("1", "standard deviation of steering (population), in the host's steering unit"),
    "maxDeceleration": ("m/s2", "the largest deceleration along the car: minus the least "
                                "localAccelInMetresPerSecond2 X, 0 when it never falls below 0"),
    "brakeApplications": ("", f"times brake rises above {BRAKE_THRESHOLD} after it was 0 (a run that "
                              "starts with the brake pressed does not count that press)"),
    "laneChanges": ("", "records whose laneNumber differs from the record before on the same road"),
}
LIGHT_MEASURES = {f"{name}On": name for name in schema.LIGHT_NAMES}  # seconds with each light on


def _light_bits(lights):
    """Each record's lights as the bits of LIGHT_NAMES: each distinct set is looked at once."""
    bits = {}
    for lights_on in lights.unique():
        bits[lights_on] = sum(1 << i for i, name in enumerate(schema.LIGHT_NAMES) if name in lights_on)
    return lights.map(bits).to_numpy(dtype=np.int64)


def summarize(frame):
    """One row per file, logging run and instance (ID; <NA> for the instance without a model), in
    the frame's order, with the keys, Model and the measures of MEASURES and LIGHT_MEASURES
    (seconds with each light on: from each record with the light on to the instance's next record)."""
    frame = frame.sort_values(["file", "line"], kind="stable")
    ident = frame["ID"].astype("float64").fillna(np.inf)  # the instance without a model as one group
    keys = [frame["file"], frame["run"], ident]
    grouped = frame.groupby(keys, sort=False)
    # The instances' records interleave in the file: "next" and "before" are the same instance's.
    time = frame["Time"]
    step = (grouped["Time"].shift(-1) - time).fillna(0.0).to_numpy()
    brake = frame["brake"].to_numpy()
    state = pd.Series(np.where(brake <= 0, 0.0, np.where(brake > BRAKE_THRESHOLD, 1.0, np.nan)), index=frame.index)
    state = state.groupby(keys, sort=False).ffill()
    previous = state.groupby(keys, sort=False).shift()
    applications = ((state == 1) & (previous == 0)).to_numpy()
    lane_before, road_before = grouped["laneNumber"].shift(), grouped["road"].shift()
    lane_change = (lane_before.notna() & (frame["laneNumber"] != lane_before)
                   & (frame["road"] == road_before).fillna(False)).to_numpy(dtype=bool)

    first, last = grouped.head(1).index, grouped.tail(1).index
    out = pd.DataFrame({
        "file": frame.loc[first, "file"].to_numpy(), "run": frame.loc[first, "run"].to_numpy(),
        "ID": frame.loc[first, "ID"].to_numpy(), "Model": grouped["Model"].first().to_numpy(),
        "session": frame.loc[first, "session"].to_numpy(), "startRoad": frame.loc[first, "startRoad"].to_numpy(),
        "startUtc": (frame.loc[first, "utc"] - pd.to_timedelta(frame.loc[first, "Time"], unit="s")).to_numpy(),
        "duration": frame.loc[last, "Time"].to_numpy() - frame.loc[first, "Time"].to_numpy(),
        "records": grouped.size().to_numpy(),
        "distance": frame.loc[last, "distanceTravelled"].to_numpy() - frame.loc[first, "distanceTravelled"].to_numpy(),
    })
    speed = grouped["speedInKmPerHour"]
    out["speedMean"], out["speedSd"] = speed.mean().to_numpy(), speed.std(ddof=0).to_numpy()
    out["speedMin"], out["speedMax"] = speed.min().to_numpy(), speed.max().to_numpy()
    out["sdlp"] = grouped["offsetFromLaneCenter"].std(ddof=0).to_numpy()
    out["steeringSd"] = grouped["steering"].std(ddof=0).to_numpy()
    out["maxDeceleration"] = np.maximum(-grouped["localAccelInMetresPerSecond2 X"].min().to_numpy(), 0.0)
    sums = pd.DataFrame({"brakeApplications": applications, "laneChanges": lane_change}, index=frame.index)
    bits = _light_bits(frame["lightState"])
    for column, name in LIGHT_MEASURES.items():
        sums[column] = np.where(bits >> schema.LIGHT_NAMES.index(name) & 1, step, 0.0)
    totals = sums.groupby(keys, sort=False).sum()
    for column in sums.columns:
        out[column] = totals[column].to_numpy()
    out = out.astype({"file": "string", "session": "string", "startRoad": "string", "ID": "Int32",
                      "Model": "string", "run": "int32", "records": "int64",
                      "brakeApplications": "int64", "laneChanges": "int64"})
    out["startUtc"] = pd.to_datetime(out["startUtc"], utc=True)
    return out
