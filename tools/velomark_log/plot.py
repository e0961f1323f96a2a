"""plot: one row of panels per logging run (a run of a file, from a start of logging to its stop),
over that run's Time: where each instance drove, its position in the lane, its speed, throttle and
brake, and its lights. The runs of one session and road share a figure, at most ROWS_PER_FIGURE
rows, then the next figure; each row is titled with its file, run, UTC start and length. Lines and
light bars break where an instance's records stop for more than GAP_STEPS steps."""
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the back end is chosen before pyplot loads)
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

from . import cars, output, schema  # noqa: E402
from .cars import MAX_COLOURED, OTHER_GREY, USER_COLOUR  # noqa: E402
from .echo import escaped  # noqa: E402
from .steps import add_steps  # noqa: E402

GAP_STEPS = 3  # more steps than this between two records of an instance: a gap, not a line
ROWS_PER_FIGURE = 6
MIN_BAR = 0.004  # the least width of a light bar, as a part of the run's length (one record stays visible)
# The other cars' colours: matplotlib's tab10 without its red (the user's car's) and its grey, and two light ones
PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b", "#e377c2", "#bcbd22", "#17becf", "#aec7e8",
           "#ffbb78"]
DPI = 100
STYLE = {"font.size": 12, "axes.titlesize": 12, "axes.labelsize": 12, "xtick.labelsize": 11,
         "ytick.labelsize": 11, "legend.fontsize": 11, "figure.titlesize": 16}


class _Instance:
    def __init__(self, ident, records, step):
        self.ident, self.records = ident, records
        self.label = cars.label(ident, records["Model"].iloc[0])
        self.manual = not records["automaticControl"].all()
        self.time = records["Time"].to_numpy(dtype="float64")
        # Where the next record comes more than GAP_STEPS steps later, the line stops.
        self.breaks = np.flatnonzero(np.diff(step) > GAP_STEPS) + 1

    def line(self, column):
        """(x, y) of a column over Time, NaN where the records stop, so the line breaks there."""
        values = self.records[column].to_numpy(dtype="float64")
        return np.insert(self.time, self.breaks, np.nan), np.insert(values, self.breaks, np.nan)

    def path(self):
        x, y = (self.records[c].to_numpy(dtype="float64") for c in ("position X", "position Y"))
        return np.insert(x, self.breaks, np.nan), np.insert(y, self.breaks, np.nan)

    def lit(self, name, step_time, least):
        """[(start, width)] of the stretches with the light on, each ending at a gap in the records;
        a stretch lasts to its last record's step, and is at least `least` wide."""
        on = self.records["lightState"].map(lambda lights: name in lights).to_numpy(dtype=bool)
        joined = np.ones(len(on), dtype=bool)  # record i continues the stretch of record i - 1
        joined[0] = False
        joined[self.breaks] = False
        starts = np.flatnonzero(on & ~(np.r_[False, on[:-1]] & joined))
        ends = np.flatnonzero(on & ~(np.r_[on[1:], False] & np.r_[joined[1:], False]))
        return [(self.time[s], max(self.time[e] - self.time[s] + step_time, least)) for s, e in zip(starts, ends)]


def _run_instances(run):
    """The run's instances, the user's car and the instances drawn in colour with their pedals and
    lights, and the step of each record."""
    if "step" not in run.columns:  # a frame not made by load
        run = add_steps(run.copy())
    step = run["step"]
    groups, users_id = cars.instances(run)
    drawn = [_Instance(ident, records, step[records.index].to_numpy()) for ident, records in groups]
    users_car = next((i for i in drawn if users_id is not None and i.ident is users_id), None)
    return drawn, users_car, cars.featured(drawn), step.to_numpy()


def _featured_note(instances, users_car, featured):
    others = len(instances) - len(featured)
    if len(instances) <= MAX_COLOURED:
        return "thick red: the user's car, the one under manual control" if users_car else "a colour per ID"
    if users_car:
        return f"the user's car in red, {others} others in grey"
    rule = "lowest IDs under manual control" if any(i.manual for i in instances) else "lowest IDs"
    return f"{len(featured)} {rule} in colour, {others} others in grey"


def _draw(axes, run):
    """One row of panels: paths, lane position, speed, pedals, lights of one logging run."""
    paths, lane, speed, pedals, lights = axes
    instances, users_car, featured, step = _run_instances(run)
    others = [i for i in featured if i is not users_car]
    colours = {id(i): PALETTE[number % len(PALETTE)] for number, i in enumerate(others)}
    if users_car in featured:
        colours[id(users_car)] = USER_COLOUR
    # The others first and thin, the cars in colour over them, the user's car on top.
    order = [i for i in instances if id(i) not in colours] + others + [i for i in featured if i is users_car]
    for instance in order:
        coloured = id(instance) in colours
        style = {"color": colours.get(id(instance), OTHER_GREY),
                 "linewidth": 2.6 if instance is users_car else 1.5 if coloured else 0.7,
                 "zorder": 3 if instance is users_car else 2 if coloured else 1}
        label = instance.label + (" (the user's car)" if instance is users_car else "")
        paths.plot(*instance.path(), label=label if coloured else None, **style)
        lane.plot(*instance.line("offsetFromLaneCenter"), **style)
        speed.plot(*instance.line("speedInKmPerHour"), **style)
        if coloured:
            pedals.plot(*instance.line("throttle"), **style)
            pedals.plot(*instance.line("brake"), linestyle="--", **style)

    first_steps = np.r_[True, np.diff(step) > 0]
    step_time = float(np.median(np.diff(run["Time"].to_numpy()[first_steps]))) if first_steps.sum() > 1 else 0.0
    span = float(run["Time"].max() - run["Time"].min())
    least = max(span * MIN_BAR, 1e-6)
    light_rows = [(f"{instance.label}: {name}", bars, colours[id(instance)])
                  for instance in featured for name in schema.LIGHT_NAMES
                  for bars in [instance.lit(name, step_time, least)] if bars]
    for row, (_, bars, colour) in enumerate(light_rows):
        lights.broken_barh(bars, (row - 0.35, 0.7), color=colour)
    lights.set_yticks(range(len(light_rows)), [r[0] for r in light_rows],
                      fontsize=11 if len(light_rows) <= 12 else 9)
    lights.set_ylim(-0.7, max(len(light_rows), 1) - 0.3)
    lights.invert_yaxis()

    whose = "" if len(featured) == len(instances) else \
        " of the user's car" if featured == [users_car] else " of the cars in colour"
    paths.set_title(f"paths\n{_featured_note(instances, users_car, featured)}")
    paths.set_xlabel("position X (m)")
    paths.set_ylabel("position Y (m)")
    paths.set_aspect("equal", adjustable="datalim")
    paths.grid(alpha=0.3)
    if paths.get_legend_handles_labels()[0]:
        paths.legend(loc="best")
    for axis, title, unit in ((lane, "position in the lane (offsetFromLaneCenter)", "m"),
                              (speed, "speed", "km/h"),
                              (pedals, f"throttle (solid) and brake (dashed){whose}", "0 to 1"),
                              (lights, f"lights on{whose}" + ("" if light_rows else ": none"), "")):
        axis.set_title(title)
        if unit:
            axis.set_ylabel(unit)
        axis.set_xlabel("Time (s since the run's start)")
        axis.grid(alpha=0.3)
    speed.set_ylim(bottom=0)
    pedals.set_ylim(-0.05, 1.05)
    for axis in (lane, pedals, lights):
        axis.sharex(speed)
    return len(light_rows)


def _run_title(run, runs_in_file):
    name = escaped(pathlib.PurePosixPath(run["file"].iloc[0]).name)
    number = run["run"].iloc[0]
    which = f"run {number} of {runs_in_file}" if runs_in_file > 1 else "its one run"
    if run["utc"].notna().all():
        start = (run["utc"] - pd.to_timedelta(run["Time"], unit="s")).min()
        when = f"from {start:%Y-%m-%d %H:%M:%S} UTC"
    else:
        when = "no UTC (no metadata)"
    length = run["Time"].max() - run["Time"].min()
    count = run["ID"].astype("float64").fillna(np.inf).nunique()
    return f"{name}, {which} · {when} · {length:.3g} s · {count} instance{'s' if count != 1 else ''}"


def _figure_title(part, page, pages):
    session, road = part["session"].iloc[0], part["startRoad"].iloc[0]
    who = f"session {escaped(session)}" if isinstance(session, str) and session else "no session"
    where = f"road {escaped(road)}" if isinstance(road, str) else "road unknown"
    files, runs = part["file"].nunique(), part.groupby(["file", "run"]).ngroups
    more = f" · rows {page * ROWS_PER_FIGURE + 1} to {min(runs, (page + 1) * ROWS_PER_FIGURE)}" if pages > 1 else ""
    return (f"{who} · {where} · {runs} logging run{'s' if runs != 1 else ''} in {files} "
            f"file{'s' if files != 1 else ''}{more}")


def figures(frame):
    """The matplotlib figures of the frame (from load): per session and road, a row per logging run."""
    keys = [frame["session"].fillna(""), frame["startRoad"].fillna("")]
    out = []
    with plt.rc_context(STYLE):
        for _, part in frame.groupby(keys, sort=True):
            runs = [run for _, run in part.groupby(["file", "run"], sort=True)]
            in_file = part.groupby("file")["run"].nunique()
            pages = -(-len(runs) // ROWS_PER_FIGURE)
            for page in range(pages):
                rows = runs[page * ROWS_PER_FIGURE:(page + 1) * ROWS_PER_FIGURE]
                figure = plt.figure(figsize=(24, 5.6 * len(rows) + 0.6), layout="constrained")
                for row, run in zip(np.atleast_1d(figure.subfigures(len(rows), 1)), rows):
                    axes = row.subplots(1, 5, gridspec_kw={"width_ratios": [1.3, 1, 1, 1, 1.3]})
                    _draw(axes, run)
                    row.suptitle(_run_title(run, in_file[run["file"].iloc[0]]), fontsize=13,
                                 fontweight="bold", x=0.01, ha="left")
                figure.suptitle(_figure_title(part, page, pages))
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
            figure.savefig(temporary, dpi=DPI, format=out.suffix[1:].lower())
            plt.close(figure)
    return len(drawn)
