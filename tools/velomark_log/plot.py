"""plot: one set of panels per logging run: where each instance drove, its speed, throttle and
brake, and its lights, over the run's Time."""
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the back end is chosen before pyplot loads)

from . import schema  # noqa: E402

_MAX_LISTED = 10  # instances named in a legend and given a row of lights


def _label(ident, group):
    model = group["Model"].iloc[0]
    name = "no model" if ident is None else f"ID {ident}"
    return f"{name} {model}" if isinstance(model, str) and model else name


def _instances(run):
    """The run's instances in the order they are first reported, and the ID of the user's car: the
    log names no driven car, so it is the one instance under manual control, when there is one."""
    keyed = run["ID"].astype("object").where(run["ID"].notna(), None)
    groups = [(ident, run[keyed == ident] if ident is not None else run[keyed.isna()])
              for ident in dict.fromkeys(keyed)]
    manual = [g for g in groups if not g[1]["automaticControl"].all()]
    if len(manual) != 1:
        return groups, None
    return manual + [g for g in groups if g is not manual[0]], manual[0][0]


def _run_panels(axes, run, title):
    paths, speed, controls, lights = axes
    colours = plt.get_cmap("tab10")
    instances, users_car = _instances(run)
    light_rows = []
    for number, (ident, group) in enumerate(instances):
        colour = colours(number % 10)
        driven = users_car is not None and ident == users_car
        label = _label(ident, group) + (" (the user's car)" if driven else "")
        listed = number < _MAX_LISTED
        width = 2.6 if driven else 1.2
        paths.plot(group["position X"], group["position Y"], color=colour, linewidth=width,
                   label=label if listed else None)
        paths.plot(group["position X"].iloc[0], group["position Y"].iloc[0], "o", color=colour, markersize=5)
        paths.plot(group["position X"].iloc[-1], group["position Y"].iloc[-1], ">" if driven else "s",
                   color=colour, markersize=9 if driven else 5, markeredgecolor="black" if driven else colour)
        speed.plot(group["Time"], group["speedInKmPerHour"], color=colour, linewidth=width)
        controls.plot(group["Time"], group["throttle"], color=colour, linewidth=width)
        controls.plot(group["Time"], group["brake"], color=colour, linewidth=width, linestyle="--")
        if listed:
            for light in schema.LIGHT_NAMES:
                on = group["lightState"].map(lambda lights, name=light: name in lights)
                if on.any():
                    light_rows.append((f"{_label(ident, group)}: {light}", group["Time"], on, colour))
    mark = "thick: the user's car, the one under manual control" if users_car is not None else "end marked"
    paths.set_title(f"{title}\npaths (o start; {mark})")
    paths.set_xlabel("position X (m)")
    paths.set_ylabel("position Y (m)")
    paths.set_aspect("equal", adjustable="datalim")
    paths.grid(alpha=0.3)
    unlisted = len(instances) - _MAX_LISTED
    paths.legend(fontsize=8, loc="best", title=f"and {unlisted} more" if unlisted > 0 else None,
                 title_fontsize=8)
    speed.set_title("speed")
    speed.set_xlabel("Time (s since logging was switched on)")
    speed.set_ylabel("speed (km/h)")
    speed.set_ylim(bottom=0)
    speed.grid(alpha=0.3)
    controls.set_title("throttle (solid) and brake (dashed)")
    controls.set_xlabel("Time (s)")
    controls.set_ylabel("pedal (0 to 1)")
    controls.set_ylim(-0.05, 1.05)
    controls.grid(alpha=0.3)
    for row, (name, times, on, colour) in enumerate(light_rows):
        times, on = times.to_numpy(), on.to_numpy()
        starts = [i for i in range(len(on)) if on[i] and (i == 0 or not on[i - 1])]
        for start in starts:
            end = start
            while end + 1 < len(on) and on[end + 1]:
                end += 1
            lights.broken_barh([(times[start], max(times[end] - times[start], 1e-9))], (row - 0.35, 0.7),
                               color=colour)
    lights.set_yticks(range(len(light_rows)), [r[0] for r in light_rows], fontsize=8)
    lights.set_ylim(-0.7, max(len(light_rows), 1) - 0.3)
    lights.invert_yaxis()
    lights.set_xlim(speed.get_xlim())
    listed = f" (the first {_MAX_LISTED} instances)" if len(instances) > _MAX_LISTED else ""
    lights.set_title(("lights on" if light_rows else "lights on: none") + listed)
    lights.set_xlabel("Time (s)")
    lights.grid(axis="x", alpha=0.3)


def plot(frame, out):
    """Writes the panels of every logging run in the frame to out (.png or .svg): one row per run
    of each file. Returns the number of figures written."""
    runs = list(frame.groupby(["file", "run"], sort=True))
    figure, axes = plt.subplots(len(runs), 4, figsize=(22, 5.2 * len(runs)), squeeze=False,
                                gridspec_kw={"width_ratios": [1.3, 1, 1, 1]})
    for row, ((name, number), run) in zip(axes, runs):
        count = frame.loc[frame["file"] == name, "run"].nunique()
        span = run["Time"].iloc[-1] - run["Time"].iloc[0]
        _run_panels(row, run, f"{name}\nlogging run {number} of {count}: {len(run)} records over {span:.2f} s")
    figure.tight_layout()
    figure.savefig(out, dpi=90)
    plt.close(figure)
    return 1
