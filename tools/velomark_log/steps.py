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
    key = run * (1 << 33) + np.where(ids == _NO_ID, 0, ids + (1 << 31) + 1)  # 0 for no ID alone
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
    step's first record) to a frame of `load`. A run's records are taken in their file order, also
    where another run's records come between them (two programs logging into one file); a record
    whose run is not known (<NA>) has neither (`step` is then Int32 with <NA>, `stepTime` NaN)."""
    count = len(frame)
    step = np.zeros(count, dtype=np.int64)
    step_time = np.full(count, np.nan)
    run_column = frame["run"] if count else pd.Series(dtype="int32")
    known = ~run_column.isna().to_numpy()
    if known.any():
        files = pd.factorize(frame["file"])[0] if count else np.zeros(0, dtype=np.int64)
        runs = run_column.to_numpy(dtype="int64", na_value=0)
        # Each run's records together, in their file order; the steps found there, put back in place.
        order = np.flatnonzero(known)
        key = files[order] * (1 << 32) + runs[order]
        if (key[1:] < key[:-1]).any():  # not each run's records together already
            order = order[np.argsort(key, kind="stable")]
        run_starts = np.ones(len(order), dtype=bool)
        run_starts[1:] = (runs[order][1:] != runs[order][:-1]) | (files[order][1:] != files[order][:-1])
        ids = frame["ID"].to_numpy(dtype="float64", na_value=np.nan)[order]
        ids = np.where(np.isnan(ids), _NO_ID, np.nan_to_num(ids)).astype(np.int64)
        begins = _step_starts(run_starts, _previous_of_same_instance(run_starts, ids))
        number = np.cumsum(begins)
        run = np.cumsum(run_starts) - 1
        step[order] = number - number[run_starts][run] + 1
        step_time[order] = frame["Time"].to_numpy()[order][np.flatnonzero(begins)][number - 1]
    if known.all():
        frame["step"] = step.astype("int32")
    else:
        frame["step"] = pd.array(np.where(known, step, 0), dtype="Int32")
        frame.loc[~known, "step"] = pd.NA
    frame["stepTime"] = step_time
    return frame
