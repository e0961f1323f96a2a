"""The host's steps in a frame of `load`. The log has no step number, but the host reports each
instance once per step, in one order: within a logging run a new step begins at a record whose ID
has already appeared in the current step (a record without an ID never begins one)."""
import numpy as np
import pandas as pd

_NO_ID = np.iinfo(np.int64).min


def _previous_of_same_instance(run_starts, ids):
    """For each record, the position of the same instance's record before it in its run, else -1.
    ids: int64 with _NO_ID for a record without an ID (which has none before it)."""
    count = len(ids)
    run = np.cumsum(run_starts) - 1
    key = run * (1 << 33) + np.where(ids == _NO_ID, 0, ids + (1 << 31))
    order = np.argsort(key, kind="stable")
    previous = np.full(count, -1, dtype=np.int64)
    sorted_key = key[order]
    same = sorted_key[1:] == sorted_key[:-1]
    previous[order[1:][same]] = order[:-1][same]
    previous[ids == _NO_ID] = -1
    return previous


def _step_starts(run_starts, previous):
    """Whether each record begins a step. From a step beginning at b, the next begins at the first
    record whose instance was reported at b or after; each run's first record begins one. The
    chain of beginnings is followed by doubling: log2(records) rounds of whole-array steps."""
    count = len(previous)
    positions = np.arange(count)
    # A run's first record "repeats" everything before it, so it ends any step of the run before.
    previous = np.where(run_starts, positions - 1, previous)
    reach = np.maximum.accumulate(previous)
    # following[b]: the first record whose previous record of its instance is at b or after.
    following = np.empty(count + 1, dtype=np.int64)
    following[:count] = np.searchsorted(reach, positions, side="left")
    following[count] = count
    begins = np.zeros(count + 1, dtype=bool)
    begins[0] = True
    jump = following
    while True:
        begins[jump[begins]] = True   # begins: the chain from 0, one jump further each time doubled
        if jump[0] == count:
            break
        jump = jump[jump]
    return begins[:count]


def add_steps(frame):
    """Adds `step` (int32, from 1 within each file's logging run) and `stepTime` (the Time of the
    step's first record) to a frame of `load`, in the file order of its records."""
    count = len(frame)
    if count == 0:
        frame["step"] = pd.Series(dtype="int32")
        frame["stepTime"] = pd.Series(dtype="float64")
        return frame
    files, runs = frame["file"].to_numpy(dtype=object), frame["run"].to_numpy()
    run_starts = np.ones(count, dtype=bool)
    run_starts[1:] = (runs[1:] != runs[:-1]) | (files[1:] != files[:-1])
    ids = frame["ID"].to_numpy(dtype="float64", na_value=np.nan)
    ids = np.where(np.isnan(ids), _NO_ID, np.nan_to_num(ids)).astype(np.int64)
    begins = _step_starts(run_starts, _previous_of_same_instance(run_starts, ids))
    number = np.cumsum(begins)
    first_of_run = number[run_starts]
    run = np.cumsum(run_starts) - 1
    frame["step"] = (number - first_of_run[run] + 1).astype("int32")
    time = frame["Time"].to_numpy()
    frame["stepTime"] = time[np.flatnonzero(begins)][number - 1]
    return frame
