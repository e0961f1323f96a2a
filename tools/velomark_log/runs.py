"""Which logging run each record of a file is of, by its metadata's runs: from each run's startLine
on, except where runs overlapped in time (two programs logging into one file name at once, or a
run that lists no stop followed by another). There the runs' records are interleaved and a line
tells nothing: a record is of a run only when no other run's Time allows it, else of no known run
(None)."""
import bisect
import datetime


def _utc_seconds(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp()


class Overlap:
    """Runs that overlapped in time: numbers (from 1), the first line that more than one of them
    can be on (the second one's startLine), the last line any of them can be on, and why they are
    taken to overlap."""

    def __init__(self, numbers, first_line, last_line, reason):
        self.numbers, self.first_line, self.last_line, self.reason = numbers, first_line, last_line, reason
        self.records = self.by_time = 0  # records on its shared lines; of them, those no other run's Time allows

    def warning(self):
        named = ", ".join(str(n) for n in self.numbers[:-1]) + f" and {self.numbers[-1]}"
        return (f"runs {named} logged into this file at once ({self.reason}): from line {self.first_line} "
                f"their records are interleaved and cannot be told apart by line; of these {self.records} "
                f"records, {self.by_time} are told apart by Time (no other run's Time allows them) and "
                f"{self.records - self.by_time} could be of more than one run: `load` gives those no run "
                f"(<NA>) and no UTC (docs/csv-format.md, \"Two programs logging into one file\")")


def _overlaps(runs, unstopped):
    """The groups of runs that overlapped in time (a run that started before all the runs before it
    in its group had stopped; with unstopped, also one after a run that lists no stop), each with
    the reason of its first link."""
    groups, current, end, reason, without_stop = [], None, None, None, None
    for number, run in enumerate(runs, 1):
        start = _utc_seconds(run["startUtc"])
        stop = _utc_seconds(run["stopUtc"]) if "stopUtc" in run else None
        if current is not None and ((end is None and unstopped) or (end is not None and start < end)):
            reason = reason or (f"run {without_stop} lists no stop, and Time falls back after run {number}'s "
                                f"startLine" if end is None else f"run {number} started before run {current[-1]} stopped")
            current.append(number)
            end = None if end is None or stop is None else max(end, stop)
        else:
            if current is not None:
                groups.append((current, reason))
            current, end, reason = [number], stop, None
        if stop is None:
            without_stop = number
    groups.append((current, reason))
    return [(numbers, reason) for numbers, reason in groups if len(numbers) > 1]


def plans(runs):
    """The plan of a metadata file's runs, and a second one, or None: the first takes runs to
    overlap only when their times show it; the second also after a run that lists no stop (its
    host was killed, or is still logging), which a reader takes when the first finds Time falling
    back inside a run."""
    first, second = RunPlan(runs), RunPlan(runs, unstopped=True)
    same = [o.numbers for o in first.overlaps] == [o.numbers for o in second.overlaps]
    return first, None if same else second


class RunPlan:
    """The runs a valid metadata file lists, as the lines and Times their records can have."""

    def __init__(self, runs, unstopped=False):
        self.starts = [run["startLine"] for run in runs]
        self.stop_times = [run.get("stopTime") for run in runs]
        self.overlaps = []
        for numbers, reason in _overlaps(runs, unstopped):
            after = numbers[-1]  # the first run after the group starts where the group's lines end
            last = self.starts[after] - 1 if after < len(runs) else float("inf")
            self.overlaps.append(Overlap(numbers, self.starts[numbers[1] - 1], last, reason))
        self.reset()

    def reset(self):
        """Forget the records assigned so far (a file read again)."""
        self._known = {}  # run -> the Time of its last record known to be of it
        for overlap in self.overlaps:
            overlap.records = overlap.by_time = 0

    def overlap_at(self, line):
        """The overlap whose shared lines hold this line, or None."""
        for overlap in self.overlaps:
            if overlap.first_line <= line <= overlap.last_line:
                return overlap
        return None

    def by_line(self, line):
        """The run a record on this line is of when runs do not overlap there (0: before the first)."""
        return bisect.bisect_right(self.starts, line)

    def run_of(self, line, time):
        """(run, falls back): the record's run, None when more than one run may hold it, and
        whether its Time falls back in every run it could be of (a run the metadata does not
        list). Records are given in the file's order."""
        overlap = self.overlap_at(line)
        if overlap is None:
            number = self.by_line(line)
            falls = number in self._known and time < self._known[number]
            self._known[number] = time
            return number, falls
        # Time only grows within a run, and a run records nothing after its stop.
        allowed = [n for n in overlap.numbers if self.starts[n - 1] <= line and time >= self._known.get(n, 0.0)
                   and (self.stop_times[n - 1] is None or time <= self.stop_times[n - 1])]
        overlap.records += 1
        if not allowed:
            return self.by_line(line), True
        if len(allowed) > 1:
            return None, False
        overlap.by_time += 1
        self._known[allowed[0]] = time
        return allowed[0], False
