"""plot: one figure per session and road. Each figure has one title (session, road, date, UTC
start) and a row of panels per drive: where each instance drove, its position in the lane, its
speed, throttle and brake, and its lights. The runs of a figure share one time line, UTC, when
the metadata gives it for all of them; else each run has a row of its own over its Time."""
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.dates as mdates  # noqa: E402  (the back end is chosen before pyplot loads)
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

from . import output, schema  # noqa: E402
from .echo import escaped  # noqa: E402

MAX_COLOURED = 10  # up to this many instances each has a colour and a legend entry; beyond, grey
USER_COLOUR = "#d62728"
OTHER_GREY = "#9a9a9a"


def _label(ident, model):
    name = "no model" if pd.isna(ident) else f"ID {ident}"
    return f"{name} {escaped(model)[:24]}" if isinstance(model, str) and model else name


def _instances(frame):
    """[(ID, its records)] in the order first reported, and the ID of the user's car: the log names
    no driven car, so it is the one instance under manual control, when there is exactly one."""
    ident = frame["ID"].astype("float64").fillna(np.inf)  # the instance without a model as one group
    groups = [(frame["ID"].iloc[np.flatnonzero(ident.to_numpy() == key)[0]], records)
              for key, records in frame.groupby(ident, sort=False)]
    manual = [g for g in groups if not g[1]["automaticControl"].all()]
    users_car = manual[0][0] if len(manual) == 1 else None
    if users_car is not None:  # drawn last, over the others
        groups = [g for g in groups if g[0] is not users_car] + manual
    return groups, users_car


def _style(number, ident, users_car, count):
    """Colour, width, z-order and whether it has a legend entry."""
    if users_car is not None and ident is users_car:
        return USER_COLOUR, 2.4, 3, True
    if count > MAX_COLOURED:
        return OTHER_GREY, 0.7, 1, False
    return plt.get_cmap("tab10")((number + 1) % 10), 1.2, 2, True


def _time_of(records, on_utc):
    return records["utc"].dt.tz_convert(None).to_numpy() if on_utc else records["Time"].to_numpy()


def _draw(axes, frame, on_utc):
    """One row of panels: paths, lane position, speed, pedals, lights of the frame's records."""
    paths, lane, speed, pedals, lights = axes
    groups, users_car = _instances(frame)
    light_rows = []
    for number, (ident, records) in enumerate(groups):
        colour, width, order, listed = _style(number, ident, users_car, len(groups))
        label = _label(ident, records["Model"].iloc[0]) + (" (the user's car)" if ident is users_car
                                                           and users_car is not None else "")
        time = _time_of(records, on_utc)
        # Each run as its own line: the time line has a gap between runs, not a stroke across it.
        for first, (_, run) in enumerate(records.groupby(["file", "run"], sort=False)):
            run_time = _time_of(run, on_utc)
            paths.plot(run["position X"], run["position Y"], color=colour, linewidth=width, zorder=order,
                       label=label if listed and first == 0 else None)  # one legend entry per instance
            lane.plot(run_time, run["offsetFromLaneCenter"], color=colour, linewidth=width, zorder=order)
            speed.plot(run_time, run["speedInKmPerHour"], color=colour, linewidth=width, zorder=order)
            if listed:
                pedals.plot(run_time, run["throttle"], color=colour, linewidth=width, zorder=order)
                pedals.plot(run_time, run["brake"], color=colour, linewidth=width, linestyle="--", zorder=order)
        if listed:
            for name in schema.LIGHT_NAMES:
                on = records["lightState"].map(lambda lit, name=name: name in lit).to_numpy()
                if on.any():
                    light_rows.append((f"{_label(ident, records['Model'].iloc[0])}: {name}", time, on, colour))
    for row, (_, time, on, colour) in enumerate(light_rows):
        starts = np.flatnonzero(on & ~np.r_[False, on[:-1]])
        ends = np.flatnonzero(on & ~np.r_[on[1:], False])
        for start, end in zip(starts, ends):
            width = time[end] - time[start] if end > start else (np.timedelta64(1, "ms") if on_utc else 1e-3)
            lights.broken_barh([(time[start], width)], (row - 0.35, 0.7), color=colour)
    lights.set_yticks(range(len(light_rows)), [r[0] for r in light_rows], fontsize=7)
    lights.set_ylim(-0.7, max(len(light_rows), 1) - 0.3)
    lights.invert_yaxis()
    others = len(groups) - (users_car is not None)
    if len(groups) > MAX_COLOURED:
        note = f"the user's car in red, {others} others in grey" if users_car is not None else \
            f"{len(groups)} instances in grey (none alone under manual control)"
    else:
        note = "thick red: the user's car, the one under manual control" if users_car is not None else "a colour per ID"
    paths.set_title(f"paths ({note})", fontsize=9)
    paths.set_xlabel("position X (m)")
    paths.set_ylabel("position Y (m)")
    paths.set_aspect("equal", adjustable="datalim")
    if paths.get_legend_handles_labels()[0]:
        paths.legend(fontsize=7, loc="best")
    for axis, title, unit in ((lane, "position in the lane (offsetFromLaneCenter)", "m"),
                              (speed, "speed", "km/h"), (pedals, "throttle (solid) and brake (dashed)", "0 to 1"),
                              (lights, "lights on" + ("" if light_rows else ": none")
                               + (" (the user's car)" if len(groups) > MAX_COLOURED and users_car is not None else ""), "")):
        axis.set_title(title, fontsize=9)
        if unit:
            axis.set_ylabel(unit)
        axis.set_xlabel("UTC" if on_utc else "Time (s since logging was switched on)")
        axis.grid(alpha=0.3)
        if on_utc:  # ticks as fine as the span needs: a drive of seconds or of an hour
            locator = mdates.AutoDateLocator()
            axis.xaxis.set_major_locator(locator)
            axis.xaxis.set_major_formatter(mdates.ConciseDateFormatter(locator))
    paths.grid(alpha=0.3)
    speed.set_ylim(bottom=0)
    pedals.set_ylim(-0.05, 1.05)
    for axis in (lane, pedals, lights):
        axis.sharex(speed)


def _title(frame, on_utc):
    session, road = frame["session"].iloc[0], frame["startRoad"].iloc[0]
    who = f"session {escaped(session)}" if isinstance(session, str) and session else "no session"
    where = f"road {escaped(road)}" if isinstance(road, str) else "road unknown"
    files, runs = frame["file"].nunique(), frame.groupby(["file", "run"]).ngroups
    if on_utc:
        start = (frame["utc"] - pd.to_timedelta(frame["Time"], unit="s")).min()
        when = f"{start:%Y-%m-%d}, from {start:%H:%M:%S} UTC"
    else:
        stamp = pd.to_datetime(frame["file"].str.extract(r"Log_(\d{14})_", expand=False), format="%Y%m%d%H%M%S",
                               errors="coerce").min()
        when = (f"{stamp:%Y-%m-%d}, from {stamp:%H:%M:%S} local time (no UTC: no metadata)" if not pd.isna(stamp)
                else "time unknown (no metadata)")
    return f"{who} · {where} · {when} · {runs} logging run{'s' if runs != 1 else ''} in {files} file{'s' if files != 1 else ''}"


def figures(frame):
    """One matplotlib figure per session and road of the frame (from load)."""
    keys = [frame["session"].fillna(""), frame["startRoad"].fillna("")]
    out = []
    for _, part in frame.groupby(keys, sort=True):
        on_utc = bool(part["utc"].notna().all())
        rows = [part] if on_utc else [run for _, run in part.groupby(["file", "run"], sort=True)]
        figure, axes = plt.subplots(len(rows), 5, figsize=(26, 5.4 * len(rows)), squeeze=False,
                                    gridspec_kw={"width_ratios": [1.3, 1, 1, 1, 1.2]})
        for row, records in zip(axes, rows):
            _draw(row, records, on_utc)
            if not on_utc:
                name, run = records["file"].iloc[0], records["run"].iloc[0]
                count = part.loc[part["file"] == name, "run"].nunique()
                short = pathlib.PurePosixPath(name).name
                row[0].set_title(f"{escaped(short)}{f', run {run}' if count > 1 else ''}\n" + row[0].get_title(),
                                 fontsize=9)
        figure.suptitle(_title(part, on_utc), fontsize=13)
        figure.tight_layout()
        out.append(figure)
    return out


def plot(frame, out, reads=None):
    """Writes the figures of the frame to out (.png or .svg), the second and later ones to
    OUT-2.png, OUT-3.png, ..., all or none (output.replacing_all; never onto a file of reads);
    returns how many."""
    out = pathlib.Path(out)
    drawn = figures(frame)
    paths = [out if number == 1 else out.with_name(f"{out.stem}-{number}{out.suffix}")
             for number in range(1, len(drawn) + 1)]
    with output.replacing_all(paths, reads) as temporaries:
        for figure, temporary in zip(drawn, temporaries):
            figure.savefig(temporary, dpi=80, format=out.suffix[1:].lower())
            plt.close(figure)
    return len(drawn)
