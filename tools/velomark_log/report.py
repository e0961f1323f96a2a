"""report: a drive as one self-contained HTML page to open in a browser: a header from the metadata
files, a table per logging run and instance, and per logging run the paths on the road plane and
linked time charts (speed, pedals, steering, lateral position in the lane, lights) that zoom and
pan together. Lines are thinned for display so that a long drive stays small and quick to open."""
import datetime
import html
import json

import numpy as np
import pandas as pd

from . import cars, output, schema

# Points drawn in all the lines of one page, however many runs and instances it has. With the
# packed chart library (some 0.4 MB) a page stays well under PAGE_SIZE_LIMIT bytes whatever the
# drive; tests hold a million-record drive and one of a thousand instances to it.
POINT_BUDGET = 400_000
PAGE_SIZE_LIMIT = 16 << 20
MIN_BUCKETS = 64          # a thinned line keeps up to this many buckets before longer lines get more
BAND_FROM = 10            # more grey instances than this are drawn as one band per series
BAND_BINS = 1000          # stretches of time of a band
OTHER_PATHS = 500         # paths drawn of the grey instances, at most
LIGHT_INSTANCES = 6       # instances given rows of lights: the user's car first
PANEL_HEIGHT, LIGHT_ROW = 170, 18  # pixels
LIGHT_MARK_BELOW = 1 / 200  # a light's stretch shorter than this part of the run gets a mark: some 6 pixels
LABEL_CHAR_WIDTH = 7      # pixels of a character of an axis label, at most, in plotly's 12-pixel font
# Without a known user's car the first instances get colours of their own (none the user's red),
# the rest grey.
PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b", "#e377c2", "#17becf", "#bcbd22"]
_PANELS = [  # (column, title, axis title: the schema's unit when None) of the time charts, top to bottom
    ("speedInKmPerHour", "speed", None),
    ("throttle", "throttle (solid) and brake (dotted)", "pedal (0 to 1)"),
    ("steering", "steering", "the host's unit"),
    ("offsetFromLaneCenter", "lateral position in the lane (offset from the lane's centre)", None),
]  # and the lights last


def thin(columns, buckets):
    """The indices of the points to draw of a line whose values are the arrays in columns (equal
    lengths): the whole line cut into `buckets` runs of consecutive points, and of each run its
    first and last point and, for every column, the point of its smallest and largest value and the
    first not-a-number (a gap). So every minimum and maximum of a bucket is drawn: no peak is lost,
    and with buckets no wider than a pixel the line looks as it would with every point."""
    n = len(columns[0])
    if n <= 4 * buckets:
        return np.arange(n)
    size = -(-n // buckets)
    starts = np.arange(0, n, size)
    keep = [starts, np.minimum(starts + size, n) - 1]
    rows = len(starts)
    for values in columns:
        values = np.asarray(values, dtype="float64")
        gap = np.isnan(values)
        padded = np.full(rows * size, np.nan)
        padded[:n] = values
        grid = padded.reshape(rows, size)
        keep.append(starts + np.argmax(np.where(np.isnan(grid), -np.inf, grid), axis=1))
        keep.append(starts + np.argmin(np.where(np.isnan(grid), np.inf, grid), axis=1))
        if gap.any():
            gaps = np.zeros(rows * size, dtype=bool)
            gaps[:n] = gap
            gaps = gaps.reshape(rows, size)
            keep.append((starts + np.argmax(gaps, axis=1))[gaps.any(axis=1)])
    indices = np.unique(np.concatenate(keep))
    return indices[indices < n]


def _unit(column):
    unit = schema.FIELD[column].get("unit", "1")
    return "" if unit == "1" else f" {unit}"


def _display(values):
    """Numbers as the page draws them: not-a-number and the infinities as gaps."""
    values = np.asarray(values, dtype="float64").copy()
    values[~np.isfinite(values)] = np.nan
    return values


# --- what goes on the page -----------------------------------------------------------------------

class _Run:
    """One logging run of one file: its records (a frame of `load`)."""

    def __init__(self, file, number, count, records, entry=None):
        self.file, self.number, self.count, self.records, self.entry = file, number, count, records, entry
        self.start = records["utc"].iloc[0] - pd.Timedelta(seconds=records["Time"].iloc[0]) \
            if records["utc"].notna().all() else None

    def times(self, frame):
        """The x values of the run's time charts: UTC as milliseconds since 1970 (plotly's dates)
        when load knows it, else Time in seconds."""
        if self.start is None:
            return frame["Time"].to_numpy(dtype="float64")
        return frame["utc"].to_numpy().astype("datetime64[ns]").astype("int64") / 1e6


def _entries(meta, frame):
    """The metadata's entry of each run of the frame: the one whose start is the run's start as
    load found it (load matches the runs to the metadata's), None without a UTC."""
    entries = {}
    for number, records in frame.groupby("run", sort=True):
        entries[number] = None
        if meta is None or records["utc"].isna().any():
            continue
        start = records["utc"].iloc[0] - pd.Timedelta(seconds=records["Time"].iloc[0])
        for entry in meta.runs:
            if abs(pd.Timestamp(entry["startUtc"]) - start) < pd.Timedelta(microseconds=2):
                entries[number] = entry
    return entries


def _instances(run):
    """The run's instances, the user's car (the one instance under manual control) first."""
    groups, users_car = cars.instances(run)
    return sorted(groups, key=lambda g: users_car is None or g[0] is not users_car), users_car


def _name(ident, group):
    return cars.label(ident, group["Model"].iloc[0])


class _Budget:
    """The page's points shared among its lines. A line asks for its points with line(), which
    returns a function that gives the indices to draw once share() has cut the budget: every line
    first gets up to MIN_BUCKETS buckets, then the rest in proportion to the lines' lengths, so the
    page draws at most POINT_BUDGET points however many lines it has (with fixed() points that are
    not thinned, such as the bands, taken off first)."""

    def __init__(self):
        self.lines, self.fixed_points, self.total, self.drawn, self._buckets = [], 0, 0, 0, None

    @staticmethod
    def _per_bucket(columns):
        return 2 + 2 * len(columns) + 1  # thin(): first, last, each column's extremes, a gap

    def line(self, columns):
        self.lines.append(columns)
        self.total += len(columns[0])
        number = len(self.lines) - 1

        def indices():
            n, buckets = len(columns[0]), self._buckets[number]
            kept = np.arange(n) if buckets is None else thin(columns, buckets)
            self.drawn += len(kept)
            return kept
        return indices

    def fixed(self, points, stands_for):
        """points drawn as they are in place of stands_for points of the lines (a band)."""
        self.fixed_points += points
        self.drawn += points
        self.total += stands_for

    def share(self):
        lengths = np.array([len(c[0]) for c in self.lines], dtype="float64")
        costs = np.array([self._per_bucket(c) for c in self.lines], dtype="float64")
        budget = max(POINT_BUDGET - self.fixed_points, 0)
        if lengths.sum() + self.fixed_points <= POINT_BUDGET:
            self._buckets = [None] * len(self.lines)
            return
        floor = np.minimum(lengths, MIN_BUCKETS * costs)
        if floor.sum() >= budget:
            target = floor * budget / floor.sum()
        else:
            rest = lengths - floor
            target = floor + rest * (budget - floor.sum()) / max(rest.sum(), 1)
        self._buckets = [max(1, int(t // c)) for t, c in zip(target, costs)]

    @property
    def thinned(self):
        return self.drawn < self.total


def _rounded(values):
    """Drawn values with at most 6 decimals: the page's numbers stay short."""
    return [None if v != v else v for v in np.round(values, 6).tolist()]


def _lights_intervals(times, states):
    """For each light that is on, the (start, end) x values of each stretch of records where it is."""
    result = {}
    for light in schema.LIGHT_NAMES:
        on = np.fromiter((light in s for s in states), dtype=bool, count=len(states))
        if not on.any():
            continue
        edges = np.flatnonzero(np.diff(np.concatenate(([False], on, [False])).astype(np.int8)))
        # A light is on from a record to the instance's next record (to its last, at the end).
        result[light] = [(times[a], times[min(b, len(times) - 1)]) for a, b in zip(edges[::2], edges[1::2])]
    return result


def _light_trace(stretches, label, colour, short):
    """One light of one instance as a bar per stretch it is on, in the row named label. A stretch
    shorter than short (in x) also has a square mark in its middle, so that a light on for one
    record stays visible at the full view of a long drive."""
    xs, sizes = [], []
    for a, b in stretches:
        if b - a < short:
            xs += [a, (a + b) / 2, b, None]
            sizes += [0, LIGHT_ROW * 0.6, 0, 0]
        else:
            xs += [a, b, None]
            sizes += [0, 0, 0]
    trace = dict(type="scatter", mode="lines", x=_rounded(np.array(xs, dtype="float64")),
                 y=[label if v is not None else None for v in xs], line=dict(color=colour, width=LIGHT_ROW * 0.6),
                 showlegend=False)
    if any(sizes):
        trace.update(mode="lines+markers", marker=dict(color=colour, symbol="square", size=sizes, line=dict(width=0)))
    return trace


def _band(times, values, bins):
    """The others' band: per stretch of time, the stretch's middle and the lowest and highest of
    the values in it (not-a-number where the stretch holds none)."""
    finite = np.isfinite(values)
    times, values = times[finite], values[finite]
    if not len(times):
        return np.array([]), np.array([]), np.array([])
    low_t, high_t = times.min(), times.max()
    width = (high_t - low_t) / bins or 1.0
    slot = np.minimum(((times - low_t) / width).astype(np.int64), bins - 1)
    grouped = pd.Series(values).groupby(slot)
    lowest = grouped.min().reindex(range(bins)).to_numpy()
    highest = grouped.max().reindex(range(bins)).to_numpy()
    return low_t + (np.arange(bins) + 0.5) * width, lowest, highest


class _Figures:
    """The two figures of one run as plotly's JSON: the paths, and the linked time charts. Lines
    hold their points until finish(), when the page's budget has been shared."""

    def __init__(self, run, budget):
        self.run, self.budget, self.pending = run, budget, []
        self.paths_note = self.band_note = ""
        self.paths, self.charts = self._build()

    def _line(self, trace, x, y, columns):
        """A line trace whose points are thinned by the budget (columns: what thinning keeps the extremes of)."""
        self.pending.append((trace, x, y, self.budget.line(columns)))
        return trace

    def finish(self):
        for trace, x, y, indices in self.pending:
            kept = indices()
            trace["x"], trace["y"] = _rounded(x[kept]), _rounded(y[kept])
        self.pending = []
        return self.paths, self.charts

    def _build(self):
        from plotly.subplots import make_subplots

        run = self.run
        instances, users_car = _instances(run.records)
        utc = run.start is not None
        x_hover = "%{x|%H:%M:%S.%L} UTC" if utc else "Time %{x:.3f} s"
        paths, starts, ends = [], {"x": [], "y": [], "text": []}, {"x": [], "y": [], "text": []}
        lit = {number: _lights_intervals(run.times(group), group["lightState"].tolist())
               for number, (_, group) in enumerate(instances[:LIGHT_INSTANCES])}
        light_count = max(sum(len(on) for on in lit.values()), 2)
        every_time = run.times(run.records)
        short = (every_time.max() - every_time.min()) * LIGHT_MARK_BELOW
        # A panel is PANEL_HEIGHT pixels high, the lights' one a row of LIGHT_ROW pixels per light.
        heights = [PANEL_HEIGHT] * len(_PANELS) + [LIGHT_ROW * light_count]
        charts = make_subplots(rows=len(_PANELS) + 1, cols=1, shared_xaxes=True, row_heights=heights,
                               vertical_spacing=90 / (sum(heights) + 90 * len(_PANELS)),
                               subplot_titles=[t for _, t, _ in _PANELS] + ["lights on"])
        data = []  # the time charts' traces, as plain dicts: plotly's checks of each would be slow

        def axes(row):
            suffix = "" if row == 1 else str(row)
            return {"xaxis": "x" + suffix, "yaxis": "y" + suffix}
        own_of = [users_car is not None and ident is users_car or (users_car is None and number < len(PALETTE))
                  for number, (ident, _) in enumerate(instances)]
        greys = [number for number, own in enumerate(own_of) if not own]
        banded = len(greys) > BAND_FROM
        drawn_paths = set(greys[:OTHER_PATHS]) | {n for n, own in enumerate(own_of) if own}
        light_rows = []  # (instance number, order, label)
        # The first instances (the user's car first of all) are drawn last, over the others.
        for number, (ident, group) in reversed(list(enumerate(instances))):
            users = users_car is not None and ident is users_car
            # Names go into the charts escaped: plotly reads tags and entities in texts.
            name = html.escape(_name(ident, group) + (" (the user's car)" if users else ""), quote=False)
            own = own_of[number]
            colour = cars.USER_COLOUR if users else PALETTE[number] if own else cars.OTHER_GREY
            style = dict(legendgroup=f"instance {number}" if own else "others", showlegend=False, name=name,
                         line=dict(color=colour, width=2.4 if users else 1.4 if own else 1))
            x, y = _display(group["position X"]), _display(group["position Y"])
            if number in drawn_paths:
                paths.append(self._line(dict(type="scatter", mode="lines",
                                             hovertemplate="%{fullData.name}<br>X %{x:.2f} m, Y %{y:.2f} m<extra></extra>",
                                             **style), x, y, [x, y]))
                for marks, at in ((starts, 0), (ends, -1)):
                    marks["x"].append(_rounded(x[[at]])[0])
                    marks["y"].append(_rounded(y[[at]])[0])
                    marks["text"].append(name)
            else:
                self.budget.fixed(0, len(x))  # a path not drawn
            times = run.times(group)
            if own or not banded:
                for row, (column, _, _) in enumerate(_PANELS, 1):
                    series = [(column, {})] if column != "throttle" else [("throttle", {}), ("brake", {"dash": "dot"})]
                    for col, dash in series:
                        values = _display(group[col])
                        trace = dict(type="scatter", mode="lines",
                                     hovertemplate=f"%{{fullData.name}}<br>{x_hover}<br>{col} %{{y:.3f}}{_unit(col)}"
                                                   "<extra></extra>", **style, **axes(row))
                        trace["line"] = dict(trace["line"], **dash)
                        if own and row == 1:
                            trace["showlegend"] = True
                        data.append(self._line(trace, times, values, [values]))
            if number in lit:
                for light, stretches in lit[number].items():
                    label = html.escape(f"{_name(ident, group)}: {light}", quote=False)
                    light_rows.append((number, len(light_rows), label))
                    data.append(dict(_light_trace(stretches, label, colour, short), name=name,
                                     hovertemplate=f"%{{y}} on<br>{x_hover}<extra></extra>", **axes(len(_PANELS) + 1)))
        if banded:
            self._bands(data, instances, greys, axes, x_hover, cars.OTHER_GREY)
        if len(greys) > OTHER_PATHS:
            self.paths_note = f"paths of the first {OTHER_PATHS} of the {len(greys)} other instances"
        if greys:
            data.append(dict(type="scatter", mode="lines", x=[None], y=[None], name="other cars", legendgroup="others",
                             line=dict(color=cars.OTHER_GREY, width=1), hoverinfo="skip", **axes(1)))
        for marks, symbol, what in ((starts, "circle", "start"), (ends, "square", "end")):
            paths.append(dict(type="scatter", mode="markers", name=what, x=marks["x"], y=marks["y"], text=marks["text"],
                              marker=dict(symbol=symbol, size=9, color="white", line=dict(color="black", width=1.5)),
                              hovertemplate=f"%{{text}}: {what}<br>X %{{x:.2f}} m, Y %{{y:.2f}} m<extra></extra>"))
        path_title = "paths on the road plane (o start, □ end)" + (f"; {self.paths_note}" if self.paths_note else "")
        path_layout = dict(height=520, margin=dict(l=70, r=20, t=40, b=50), hovermode="closest",
                           title=dict(text=html.escape(path_title, quote=False), font=dict(size=14)),
                           xaxis=dict(title="position X (m)", automargin=False),
                           yaxis=dict(title="position Y (m)", scaleanchor="x", scaleratio=1, automargin=False),
                           legend=dict(orientation="h"), plot_bgcolor="#fafafa")
        # Margins wide enough for the lights' names: plotly would otherwise widen them itself once
        # drawn and draw the whole chart again (automargin), which doubles its drawing time.
        left = max(70, 16 + int(LABEL_CHAR_WIDTH * max((len(html.unescape(r[2])) for r in light_rows), default=0)))
        charts.update_layout(height=sum(heights) + 90 * len(_PANELS) + 110, hovermode="closest",
                             margin=dict(l=left, r=20, t=40, b=70), legend=dict(orientation="h", y=1.04),
                             plot_bgcolor="#fafafa")
        charts.update_xaxes(automargin=False)
        charts.update_yaxes(automargin=False)
        for row, (column, _, axis) in enumerate(_PANELS, 1):
            charts.update_yaxes(title_text=axis or schema.FIELD[column]["unit"], row=row, col=1)
        charts.update_yaxes(type="category", categoryorder="array",
                            categoryarray=[label for *_, label in sorted(light_rows, reverse=True)],
                            row=len(_PANELS) + 1, col=1)
        charts.update_xaxes(type="date" if utc else "linear", showticklabels=True)
        charts.update_xaxes(title_text="UTC" if utc else "Time (s since logging was switched on)",
                            row=len(_PANELS) + 1, col=1)
        lights_note = (f" (the first {LIGHT_INSTANCES} of {len(instances)} instances)"
                       if len(instances) > LIGHT_INSTANCES else "")
        charts.layout.annotations[-1].text = ("lights on" if light_rows else "lights on: none") + lights_note
        layout = json.loads(charts.to_json())["layout"]
        return dict(data=paths, layout=path_layout), dict(data=data, layout=layout)

    def _bands(self, data, instances, greys, axes, x_hover, colour):
        """The grey instances as one band per series: their lowest and highest value over time."""
        others = pd.concat([instances[n][1] for n in greys])
        times = self.run.times(others)
        bins = int(min(BAND_BINS, max(len(others) // len(greys), 2)))
        self.band_note = (f"the {len(greys)} other instances are drawn as a grey band from their lowest to their "
                          "highest value")
        for row, (column, _, _) in enumerate(_PANELS, 1):
            for col in ([column] if column != "throttle" else ["throttle", "brake"]):
                middle, lowest, highest = _band(times, _display(others[col]), bins)
                for edge, values, fill in (("lowest", lowest, None), ("highest", highest, "tonexty")):
                    trace = dict(type="scatter", mode="lines", x=_rounded(middle), y=_rounded(values),
                                 name=f"the {len(greys)} other instances", legendgroup="others", showlegend=False,
                                 line=dict(color=colour, width=0.5), connectgaps=False,
                                 hovertemplate=f"%{{fullData.name}}: {edge}<br>{x_hover}<br>{col} %{{y:.3f}}"
                                               f"{_unit(col)}<extra></extra>", **axes(row))
                    if fill:
                        trace.update(fill=fill, fillcolor="rgba(154,154,154,0.35)")
                    data.append(trace)
                self.budget.fixed(2 * len(middle), len(others))


# --- the page ------------------------------------------------------------------------------------

_STYLE = """
body { font-family: system-ui, sans-serif; margin: 1.5em; color: #222; max-width: 1400px; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; } h2 { font-size: 1.2em; margin-top: 2em; border-top: 1px solid #ccc; padding-top: 0.8em; }
table { border-collapse: collapse; font-size: 0.85em; margin: 0.5em 0; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: right; white-space: nowrap; }
th { background: #eee; position: sticky; top: 0; }
td.text, th.text { text-align: left; }
.note { background: #fff6d6; border-left: 4px solid #e0b000; padding: 0.4em 0.8em; margin: 0.4em 0; }
.fault { background: #fde8e8; border-left: 4px solid #c62828; padding: 0.4em 0.8em; margin: 0.4em 0; }
.run { display: grid; grid-template-columns: 1fr; gap: 0.5em; }
.causes { font-weight: normal; }
.made { color: #666; font-size: 0.85em; }
.scroll { max-height: 24em; max-width: 100%; overflow: auto; display: inline-block; }
"""


def _table(frame, headings=None):
    """A DataFrame as an HTML table, texts escaped; headings maps a column to its heading and the
    heading's tooltip."""
    headings = headings or {}

    def heading(column):
        text, tip = headings.get(column, (column, ""))
        kind = ' class="text"' if frame[column].dtype == object else ""
        return f'<th{kind} title="{html.escape(tip)}">{html.escape(str(text))}</th>'
    head = "".join(heading(c) for c in frame.columns)
    rows = []
    for values in frame.itertuples(index=False):
        cells = []
        for value in values:
            if isinstance(value, float):
                cells.append(f"<td>{value:.6g}</td>")
            else:
                cells.append(f'<td class="text">{html.escape("" if value is None or value is pd.NA else str(value))}</td>')
        rows.append("<tr>" + "".join(cells) + "</tr>")
    return f"<table><tr>{head}</tr>{''.join(rows)}</table>"


def _summary_table(frames):
    """The measures of `velomark-log summary`: one row per logging run and instance."""
    from .measures import LIGHT_MEASURES, MEASURES, summarize
    table = summarize(pd.concat(frames, ignore_index=True))
    table["startUtc"] = table["startUtc"].map(lambda t: "" if pd.isna(t) else t.isoformat())
    table = table.astype({c: object for c in table.columns if str(table[c].dtype) in ("string", "Int32")})
    described = dict(MEASURES, **{c: ("s", f"seconds with {light} on") for c, light in LIGHT_MEASURES.items()})
    headings = {c: (f"{c} ({unit})" if unit and unit != "1" else c, what) for c, (unit, what) in described.items()}
    return _table(table.drop(columns=[c for c in LIGHT_MEASURES if not (table[c] > 0).any()]), headings)


def _local(utc, like):
    """utc in the time zone of the ISO text like (the run's local start)."""
    return utc.tz_convert(pd.Timestamp(like).tz).isoformat()


def _header(sources, frames):
    rows = []
    for source, frame in zip(sources, frames):
        for number, entry in source["entries"].items():
            stop_utc = entry.get("stopUtc") if entry else None
            session, road = (frame[k].iloc[0] for k in ("session", "startRoad"))
            rows.append({"file": source["name"], "session": "unknown" if pd.isna(session) else session,
                         "road": "unknown" if pd.isna(road) else road, "plug-in": source["plugin"] or "unknown",
                         "run": f"{number} of {len(source['entries'])}",
                         "start UTC": entry["startUtc"] if entry else "unknown",
                         "start local": entry["startLocal"] if entry else "",
                         "stop UTC": stop_utc or ("not stopped in order" if entry else "unknown"),
                         "stop local": _local(pd.Timestamp(stop_utc), entry["startLocal"]) if stop_utc else ""})
    return _table(pd.DataFrame(rows)) if rows else ""


_STOPPED = {"endOfDriving": "stopped at the end of driving", "scenarioStopped": "stopped when the scenario stopped",
            "unload": "stopped when the plug-in was unloaded",
            "startWhileLogging": "stopped by another start of logging"}
_BY = {"waypointCommand": "waypoint command", "scenarioEvent": "scenario event"}


def causes(entry):
    """What started and stopped a run, as the metadata tells it (optional members: files written
    before them have neither): e.g. 'started by waypoint command "* LOG START *"'."""
    told = []
    for member, verb in (("startCause", "started"), ("stopCause", "stopped")):
        cause = (entry or {}).get(member)
        if not isinstance(cause, dict) or not isinstance(cause.get("kind"), str):
            continue
        kind, text = cause["kind"], cause.get("text")
        if kind in _BY:
            told.append(f'{verb} by {_BY[kind]} "{text}"' if isinstance(text, str) else f"{verb} by {_BY[kind]}")
        elif verb == "stopped" and kind in _STOPPED:
            told.append(_STOPPED[kind])
        else:
            told.append(f"{verb}: {kind}")
    return told


def source(name, meta, frame):
    """What the page tells of one file beside its records: its name, the plug-in's version and each
    run's metadata entry (None where unknown). meta is the file's metadata (velomark_log.metadata)."""
    return {"name": name, "plugin": meta.data["plugin"]["version"] if meta else None,
            "entries": _entries(meta, frame)}


def write_page(out, sources, frames, left_out, reads=None):
    """Writes the page: frames hold each file's sound records (a frame of `load` each), sources
    what is told of them (source()), left_out what could not be used. Returns (runs drawn, points
    drawn, points in the lines)."""
    from .chart_script import LOADER, packed
    runs = []
    for info, frame in zip(sources, frames):
        for number, records in frame.groupby("run", sort=True):
            runs.append(_Run(info["name"], number, len(info["entries"]), records, info["entries"].get(number)))
    budget = _Budget()
    built = [_Figures(run, budget) for run in runs]
    budget.share()
    figures = [figure.finish() for figure in built]
    library, library_name = packed()
    summary = _summary_table(frames)
    sessions = sorted({str(v) for f in frames for v in f["session"].dropna().unique()})
    roads = sorted({str(v) for f in frames for v in f["startRoad"].dropna().unique()})
    title = "Velomark drive report" + (f": session {', '.join(sessions)}" if sessions else "")
    parts = [f"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{html.escape(title)}</title>",
             f"<style>{_STYLE}</style><script>{LOADER}</script></head><body>",
             f"<h1>{html.escape(title)}</h1>",
             f"<p>Road {html.escape(', '.join(roads) or 'unknown')}; {len(runs)} logging run{'s' if len(runs) != 1 else ''} "
             f"of {len(sources)} file{'s' if len(sources) != 1 else ''}; {sum(len(f) for f in frames)} records. "
             f"Made {datetime.datetime.now(datetime.timezone.utc).isoformat(timespec='seconds')} by velomark-log report.</p>",
             '<div class="scroll">' + _header(sources, frames) + "</div>"]
    for problem in left_out:
        parts.append(f'<div class="fault">Left out: {html.escape(problem)}</div>')
    if budget.thinned:
        parts.append(f'<div class="note" id="thinned">Lines thinned for display: {budget.drawn} of {budget.total} '
                     "points drawn. Every minimum and maximum of each stretch of a line is kept, so no peak is lost; "
                     "the table and hover values are the logged numbers of the points drawn (a band's, the lowest "
                     "and highest of its stretch of time).</div>")
    parts.append('<h2>Runs and instances</h2><p>The measures of velomark-log summary, each with its unit; the '
                 'mouse over a heading tells what it measures.</p><div class="scroll">' + summary + "</div>")
    figure_json = []
    for i, (run, figure, (paths, charts)) in enumerate(zip(runs, built, figures)):
        span = run.records["Time"].max() - run.records["Time"].min()
        when = f", from {run.start.isoformat()}" if run.start else " (no UTC: the time axis is Time)"
        told = causes(run.entry)
        parts.append(f"<h2>{html.escape(run.file)}: logging run {run.number} of {run.count}"
                     + (f'<span class="causes">: {html.escape(", ".join(told))}</span>' if told else "") + "</h2>"
                     f"<p>{len(run.records)} records of {run.records['ID'].nunique(dropna=False)} instances over "
                     f"{span:.2f} s{html.escape(when)}.</p>"
                     + "".join(f'<div class="note">{html.escape(note[0].upper() + note[1:])}.</div>'
                               for note in (figure.band_note, figure.paths_note) if note)
                     + f'<div class="run"><div class="chart paths" id="paths-{i}"></div>'
                     f'<div class="chart times" id="times-{i}"></div></div>')
        figure_json += [(f"paths-{i}", paths), (f"times-{i}", charts)]
    data = json.dumps({name: figure for name, figure in figure_json}, allow_nan=False, separators=(",", ":"))
    parts.append('<script type="application/json" id="figures">' + data.replace("</", "<\\/") + "</script>")
    parts.append(f'<p class="made">Charts drawn by {html.escape(library_name)}, carried in this page '
                 "(it needs no network).</p>")
    parts.append(f'<script type="application/octet-stream" id="chart-library">{library}</script>')
    parts.append("""<script>
velomarkWithCharts(function () {
  var figures = JSON.parse(document.getElementById("figures").textContent);
  var config = {responsive: true, displaylogo: false, scrollZoom: false};
  var drawn = Object.keys(figures).map(function (id) {
    return Plotly.newPlot(id, figures[id].data, figures[id].layout, config);
  });
  Promise.all(drawn).then(function () { document.body.setAttribute("data-drawn", "yes"); });
});
</script></body></html>""")
    text = "".join(parts)
    output.write_text(out, text, reads)
    return len(runs), budget.drawn, budget.total
