"""The measures a driving study reports, per logging run and instance, from a frame of `load`.
docs/analysis.md defines each with its unit; MEASURES lists them in table order."""
import json
import pathlib

import numpy as np
import pandas as pd

from . import output, reversals, schema, steps

BRAKE_THRESHOLD = 0.1  # pedal share (0 to 1) above which a brake from 0 counts as an application
MOVING_SPEED = 0.5  # m/s: time headway is taken only above this speed
HEADWAY_LIMIT, TTC_LIMIT = 1.0, 3.0  # s: the thresholds of timeBelowHeadway1s and timeBelowTtc3s

# The options of summarize, with their defaults; each is written with the results.
OPTIONS = {
    "srrCutoff": (0.6, "Hz", "cut-off of the second-order Butterworth low-pass applied to the steering"),
    "srrGap": (3.0, "", "least movement of the filtered steering from the last extreme counted that makes "
                        "a reversal, in degrees when steeringScale is given, else in the steering's unit"),
    "steeringScale": (None, "deg", "degrees per steering unit; none: the steering is left in the host's unit"),
    "vehicleWidth": (1.8, "m", "vehicle width: a record departs the road where a border is nearer than half of it"),
}

GROUP = ["file", "run", "ID"]
# name -> (unit, what it is), in the order of the table.
MEASURES = {
    "session": ("", "the session of the run that made the file"),
    "startRoad": ("", "the road under the driven car when the file was made"),
    "startUtc": ("UTC", "when the logging run started (Time 0), in UTC: 2030-01-01T08:00:00.250000Z"),
    "duration": ("s", "Time of the instance's last record minus Time of its first, in this run"),
    "records": ("", "the instance's records in this run"),
    "distance": ("m", "distanceTravelled at the last record minus at the first"),
    "speedMean": ("km/h", "mean of speedInKmPerHour over the records"),
    "speedSd": ("km/h", "standard deviation of speedInKmPerHour (population: divided by the count)"),
    "speedMin": ("km/h", "least speedInKmPerHour"),
    "speedMax": ("km/h", "greatest speedInKmPerHour"),
    "sdlp": ("m", "standard deviation of offsetFromLaneCenter (population), lane changes included; "
                  "the reference point is the host's position of the instance"),
    "sdlpSample": ("m", "standard deviation of offsetFromLaneCenter, sample form (divided by the count less 1)"),
    "sdlpInLane": ("m", "pooled standard deviation of offsetFromLaneCenter over the stretches of one road and "
                        "lane number, each about its own mean (squared deviations summed over the count less "
                        "the stretches): lane changes are not weaving"),
    "steeringSd": ("1", "standard deviation of steering (population), in the host's steering unit"),
    "steeringReversalRate": ("1/min", "steering reversals per minute of the instance's span: steering resampled "
                                      "to 20 Hz, low-passed (second-order Butterworth, srrCutoff), a reversal "
                                      "where it moves by srrGap from the last extreme counted; empty for a span "
                                      "under two periods of the cut-off"),
    "maxDeceleration": ("m/s2", "the largest deceleration along the car: minus the least "
                                "localAccelInMetresPerSecond2 X, 0 when it never falls below 0"),
    "brakeApplications": ("", f"times brake rises above {BRAKE_THRESHOLD} after it was 0 (a run that "
                              "starts with the brake pressed does not count that press)"),
    "laneChanges": ("", "records whose laneNumber differs from the record before on the same road"),
    "timeHeadwayMean": ("s", "mean over the records with a lead and a speed above 0.5 m/s of the gap to the lead "
                             "divided by speedInMetresPerSecond; the lead is the nearest instance of the same step "
                             "ahead on the same road and lane number, the gap the difference of "
                             "distanceAlongRoad (reference points, no vehicle lengths)"),
    "timeHeadwayMin": ("s", "least time headway, as for timeHeadwayMean"),
    "timeBelowHeadway1s": ("s", "seconds with a lead and a time headway under 1 s"),
    "ttcMin": ("s", "least time to collision: the gap divided by the closing speed (own speed along the lane "
                    "less the lead's, in the direction of travel), while closing"),
    "timeBelowTtc3s": ("s", "seconds with a lead and a time to collision under 3 s"),
    "roadDepartures": ("", "stretches of consecutive records with distanceToLeftBorder or "
                           "distanceToRightBorder under half of vehicleWidth"),
    "roadDepartureTime": ("s", "seconds of those stretches"),
}
LIGHT_MEASURES = {f"{name}On": name for name in schema.LIGHT_NAMES}  # seconds with each light on


def _light_bits(lights):
    """Each record's lights as the bits of LIGHT_NAMES: each distinct set is looked at once."""
    bits = {}
    for lights_on in lights.unique():
        bits[lights_on] = sum(1 << i for i, name in enumerate(schema.LIGHT_NAMES) if name in lights_on)
    return lights.map(bits).to_numpy(dtype=np.int64)


def _lead_gaps(frame):
    """For each record: the gap (m) to its lead in the same step, and the closing speed (m/s) on it;
    NaN without a lead. The lead is the nearest other record of the step on the same road and lane
    number ahead in the direction of travel (the sign of the speed along laneDirection)."""
    count = len(frame)
    lane_direction = frame[[f"laneDirection {a}" for a in "XYZ"]].to_numpy()
    velocity = frame[[f"speedVectInMetresPerSecond {a}" for a in "XYZ"]].to_numpy()
    along = np.einsum("ij,ij->i", velocity, lane_direction)
    distance = frame["distanceAlongRoad"].to_numpy()
    # Every placed record may be a lead; only one with a direction along the lane has one.
    usable = frame["road"].notna().to_numpy() & ~np.isnan(distance)
    moving = np.isfinite(along) & (along != 0)
    gap, closing = np.full(count, np.nan), np.full(count, np.nan)
    rows = np.flatnonzero(usable)
    if not len(rows):
        return gap, closing
    place = pd.DataFrame({"file": frame["file"].to_numpy()[rows], "run": frame["run"].to_numpy()[rows],
                          "step": frame["step"].to_numpy()[rows], "road": frame["road"].to_numpy()[rows],
                          "lane": frame["laneNumber"].to_numpy()[rows]})
    lane_of = place.groupby(list(place.columns), sort=False).ngroup().to_numpy()
    order = np.lexsort((distance[rows], lane_of))
    sorted_rows, lane_sorted, dist_sorted = rows[order], lane_of[order], distance[rows][order]
    # Records at one distance are not ahead of each other: look past the whole tie.
    tie = np.r_[True, (lane_sorted[1:] != lane_sorted[:-1]) | (dist_sorted[1:] != dist_sorted[:-1])]
    block = np.cumsum(tie) - 1
    starts = np.flatnonzero(tie)
    tie_start, tie_end = starts[block], np.r_[starts[1:] - 1, len(order) - 1][block]
    ahead_pos, behind_pos = tie_end + 1, tie_start - 1
    forward = along[sorted_rows] > 0
    lead_pos = np.where(forward, ahead_pos, behind_pos)
    inside = (lead_pos >= 0) & (lead_pos < len(order))
    lead_pos = np.clip(lead_pos, 0, len(order) - 1)
    has_lead = inside & (lane_sorted[lead_pos] == lane_sorted) & moving[sorted_rows]
    own, lead = sorted_rows[has_lead], sorted_rows[lead_pos[has_lead]]
    gap[own] = np.abs(distance[lead] - distance[own])
    lead_along = np.einsum("ij,ij->i", velocity[lead], lane_direction[own])
    closing[own] = np.sign(along[own]) * (along[own] - lead_along)
    return gap, closing


def summarize(frame, srr_cutoff=OPTIONS["srrCutoff"][0], srr_gap=OPTIONS["srrGap"][0],
              steering_scale=OPTIONS["steeringScale"][0], vehicle_width=OPTIONS["vehicleWidth"][0]):
    """One row per file, logging run and instance (ID; <NA> for the instance without a model), in
    the frame's order, with the keys, Model and the measures of MEASURES and LIGHT_MEASURES
    (seconds with each light on: from each record with the light on to the instance's next record).
    The options are those of OPTIONS; docs/analysis.md defines each measure."""
    if not vehicle_width > 0 or not srr_gap > 0 or (steering_scale is not None and not steering_scale > 0):
        raise ValueError("the vehicle width, the reversal gap and the steering scale must be above 0")
    reversals.butterworth_lowpass(srr_cutoff, reversals.RESAMPLE_RATE)  # refuses a cut-off it cannot filter
    frame = frame.sort_values(["file", "line"], kind="stable")
    # A record that two programs' runs may share has no run (load warns of it): it counts for neither.
    if frame["run"].isna().any():
        frame = frame[frame["run"].notna()]
    if "step" not in frame.columns:
        frame = steps.add_steps(frame.copy())
    ident = frame["ID"].astype("float64").fillna(np.inf)  # the instance without a model as one group
    # Each record's group, numbered in the order of the groups' first records: every measure below
    # is taken by this number, so every row holds its own instance's values.
    codes = frame.groupby([frame["file"], frame["run"], ident], sort=False).ngroup().to_numpy()
    grouped = frame.groupby(codes, sort=True)
    count = len(frame)
    positions = np.arange(count)
    first = np.full(codes.max() + 1 if count else 0, count, dtype=np.int64)
    np.minimum.at(first, codes, positions)
    last = np.zeros_like(first)
    np.maximum.at(last, codes, positions)
    first, last = frame.index[first], frame.index[last]

    # The instances' records interleave in the file: "next" and "before" are the same instance's.
    time = frame["Time"]
    to_next = (grouped["Time"].shift(-1) - time).fillna(0.0).to_numpy()
    brake = frame["brake"].to_numpy()
    state = pd.Series(np.where(brake <= 0, 0.0, np.where(brake > BRAKE_THRESHOLD, 1.0, np.nan)), index=frame.index)
    state = state.groupby(codes).ffill()
    previous = state.groupby(codes).shift()
    applications = ((state == 1) & (previous == 0)).to_numpy()
    lane_before, road_before = grouped["laneNumber"].shift(), grouped["road"].shift()
    lane_change = (lane_before.notna() & (frame["laneNumber"] != lane_before)
                   & (frame["road"] == road_before).fillna(False)).to_numpy(dtype=bool)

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
    offset = grouped["offsetFromLaneCenter"]
    out["sdlp"], out["sdlpSample"] = offset.std(ddof=0).to_numpy(), offset.std(ddof=1).to_numpy()
    out["sdlpInLane"] = _sdlp_in_lane(frame, codes, grouped)
    out["steeringSd"] = grouped["steering"].std(ddof=0).to_numpy()
    times, steering = frame["Time"].to_numpy(), frame["steering"].to_numpy()
    out["steeringReversalRate"] = [
        reversals.reversal_rate(times[at], steering[at], srr_cutoff, srr_gap, steering_scale)
        for at in (grouped.indices[code] for code in range(len(first)))]
    out["maxDeceleration"] = np.maximum(-grouped["localAccelInMetresPerSecond2 X"].min().to_numpy(), 0.0)
    sums = pd.DataFrame({"brakeApplications": applications, "laneChanges": lane_change}, index=frame.index)
    bits = _light_bits(frame["lightState"])
    for column, name in LIGHT_MEASURES.items():
        sums[column] = np.where(bits >> schema.LIGHT_NAMES.index(name) & 1, to_next, 0.0)

    gap, closing = _lead_gaps(frame)
    own_speed = frame["speedInMetresPerSecond"].to_numpy()
    headway = np.where(own_speed > MOVING_SPEED, gap / np.where(own_speed > MOVING_SPEED, own_speed, 1), np.nan)
    ttc = np.where(closing > 0, gap / np.where(closing > 0, closing, 1), np.nan)
    sums["timeBelowHeadway1s"] = np.where(headway < HEADWAY_LIMIT, to_next, 0.0)
    sums["timeBelowTtc3s"] = np.where(ttc < TTC_LIMIT, to_next, 0.0)
    half = vehicle_width / 2
    departing = ((frame["distanceToLeftBorder"] < half) | (frame["distanceToRightBorder"] < half)).to_numpy()
    departing_before = pd.Series(departing, index=frame.index).groupby(codes).shift(fill_value=False).to_numpy()
    sums["roadDepartures"] = departing & ~departing_before
    sums["roadDepartureTime"] = np.where(departing, to_next, 0.0)
    totals = sums.groupby(codes).sum()
    for column in sums.columns:
        out[column] = totals[column].to_numpy()
    per_record = pd.DataFrame({"headway": headway, "ttc": ttc, "lead": ~np.isnan(gap)}, index=frame.index)
    by_group = per_record.groupby(codes)
    with_lead = by_group["lead"].any().to_numpy()
    out["timeHeadwayMean"] = by_group["headway"].mean().to_numpy()
    out["timeHeadwayMin"] = by_group["headway"].min().to_numpy()
    out["ttcMin"] = by_group["ttc"].min().to_numpy()
    for column in ("timeBelowHeadway1s", "timeBelowTtc3s"):   # no lead ever: no value, not 0 s
        out[column] = np.where(with_lead, out[column], np.nan)

    out = out[["file", "run", "ID", "Model"] + list(MEASURES) + list(LIGHT_MEASURES)]
    out = out.astype({"file": "string", "session": "string", "startRoad": "string", "ID": "Int32",
                      "Model": "string", "run": "int32", "records": "int64",
                      "brakeApplications": "int64", "laneChanges": "int64", "roadDepartures": "int64"})
    out["startUtc"] = pd.to_datetime(out["startUtc"], utc=True)
    return out


def _sdlp_in_lane(frame, codes, grouped):
    """The pooled deviation of offsetFromLaneCenter over each instance's stretches of one road and
    lane number: sum of squared deviations about each stretch's mean over N - k (N offsets known, k
    stretches holding one)."""
    lane, road = frame["laneNumber"], frame["road"].fillna("\x00none")
    changed = ((lane != grouped["laneNumber"].shift()) | (road != road.groupby(codes).shift())).fillna(True)
    changed = changed.to_numpy(dtype=bool)
    stretch = pd.Series(changed, index=frame.index).groupby(codes).cumsum().to_numpy()
    offset = frame["offsetFromLaneCenter"]
    by_stretch = offset.groupby([codes, stretch])
    deviation = offset - by_stretch.transform("mean")
    squares = (deviation * deviation).groupby(codes).sum().to_numpy()
    known = offset.notna().groupby(codes).sum().to_numpy()
    stretches = (by_stretch.count() > 0).groupby(level=0).sum().reindex(range(len(known)), fill_value=0).to_numpy()
    freedom = known - stretches
    return np.where(freedom > 0, np.sqrt(squares / np.where(freedom > 0, freedom, 1)), np.nan)


# The keys of each row, described for the table's schema.
KEY_COLUMNS = {
    "file": "the log file: its name, or its path from the folder given",
    "run": "the logging run within its file, from 1",
    "ID": "the instance's ID column; empty for the instance without a model",
    "Model": "the instance's first Model in the run",
}
_DATE_FORMAT = "%Y-%m-%dT%H:%M:%S.%fZ"


def _options_text(options):
    scale = options["steeringScale"]
    gap_unit = "degrees" if scale else "steering units"
    return {
        "steeringReversalRate": f" Options: cut-off {options['srrCutoff']:g} Hz, gap {options['srrGap']:g} {gap_unit}"
                                + (f", steering scale {scale:g} degrees per unit." if scale else
                                   ", no steering scale (the host's unit)."),
        "roadDepartures": f" Options: vehicle width {options['vehicleWidth']:g} m.",
        "roadDepartureTime": f" Options: vehicle width {options['vehicleWidth']:g} m.",
    }


def table_schema(table, options):
    """A Frictionless Table Schema of a table of summarize written as CSV: each column's type, its
    unit as the log's schema writes units, its definition, and the options it was made with."""
    described = dict(KEY_COLUMNS, **{name: what for name, (_, what) in MEASURES.items()},
                     **{c: f"seconds with {light} on: from each record with it on to the instance's next record"
                        for c, light in LIGHT_MEASURES.items()})
    units = dict({name: unit for name, (unit, _) in MEASURES.items()}, **{c: "s" for c in LIGHT_MEASURES})
    extra = _options_text(options)
    fields = []
    for name in table.columns:
        dtype = table[name].dtype
        field = {"name": name}
        if pd.api.types.is_datetime64_any_dtype(dtype):
            # Written as _DATE_FORMAT; "any": Table Schema readers differ on fractions of a second.
            field.update(type="datetime", format="any")
        elif pd.api.types.is_integer_dtype(dtype):
            field["type"] = "integer"
        elif pd.api.types.is_float_dtype(dtype):
            field["type"] = "number"
        else:
            field["type"] = "string"
        if field["type"] in ("integer", "number") and name not in KEY_COLUMNS:
            field["unit"] = units[name] or "1"
        field["description"] = described[name] + extra.get(name, "")
        fields.append(field)
    return {"$schema": "https://datapackage.org/profiles/2.0/tableschema.json",
            "title": "Driving measures of velomark-log summary, one row per file, logging run and instance",
            "description": "Beyond the Table Schema properties: 'unit' (as the log's schema writes units: "
                           "m/s2 is metres per second squared, '1' a plain number) and 'options' (the "
                           "options of summary the measures were taken with; docs/analysis.md defines each).",
            "fields": fields, "missingValues": [""],
            "options": dict(options)}


def schema_path_of(path):
    """Where summary's Table Schema goes beside its CSV file: X.csv gives X.schema.json."""
    path = pathlib.Path(path)
    return path.with_name(path.stem + ".schema.json" if path.suffix.lower() == ".csv" else path.name + ".schema.json")


def write_csv(table, path, options, reads=None):
    """The table as CSV at path and its Table Schema beside it, both or neither (never onto a file
    of reads, see output.py); returns the schema's path."""
    schema_path = schema_path_of(path)
    with output.replacing_all([path, schema_path], reads) as (csv_file, schema_file):
        # A file name that is no UTF-8 (kept by Python as lone surrogates) is written as its escapes.
        with open(csv_file, "w", encoding="utf-8", errors="backslashreplace", newline="") as file:
            table.to_csv(file, index=False, date_format=_DATE_FORMAT)
        with open(schema_file, "w", encoding="utf-8", errors="backslashreplace", newline="\n") as file:
            file.write(json.dumps(table_schema(table, options), indent=2) + "\n")
    return schema_path
