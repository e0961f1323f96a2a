"""Steering reversal rate after Markkula and Engstrom (2006): the steering signal resampled to a
fixed rate, low-passed by a second-order Butterworth filter, and a reversal counted wherever the
filtered signal moves by at least a gap from the last extreme counted (the signal's start standing
as the first)."""
import math

import numpy as np

RESAMPLE_RATE = 20.0  # Hz: the fixed rate the steering is resampled to before filtering
SETTLING_PERIODS = 2  # a span shorter than this many periods of the cut-off gives no rate


def butterworth_lowpass(cutoff, rate):
    """(b, a) of the second-order Butterworth low-pass at cutoff Hz for samples at rate Hz, by the
    bilinear transform with the cut-off prewarped (unity gain at 0 Hz, 1/sqrt(2) at the cut-off)."""
    if not 0 < cutoff < rate / 2:
        raise ValueError(f"the cut-off must lie between 0 and {rate / 2:g} Hz (half the rate of {rate:g} Hz)")
    k = math.tan(math.pi * cutoff / rate)
    norm = 1 / (1 + math.sqrt(2) * k + k * k)
    b0 = k * k * norm
    return (b0, 2 * b0, b0), (1.0, 2 * (k * k - 1) * norm, (1 - math.sqrt(2) * k + k * k) * norm)


def lowpass(values, cutoff, rate):
    """values filtered forward by the filter above, starting at rest at the first value (so a
    steady signal stays as it is and the start makes no step)."""
    (b0, b1, b2), (_, a1, a2) = butterworth_lowpass(cutoff, rate)
    out = np.empty(len(values))
    x1 = x2 = y1 = y2 = float(values[0]) if len(values) else 0.0
    for i, x in enumerate(values.tolist()):
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        out[i] = y
        x2, x1, y2, y1 = x1, x, y1, y
    return out


def stationary_points(signal):
    """The signal's local extremes, in order: where its slope changes sign (a flat stretch keeps the
    slope before it)."""
    slope = np.sign(np.diff(signal))
    moving = np.flatnonzero(slope)
    if len(moving) < 2:
        return signal[:0]
    signs = slope[moving]
    turns = np.flatnonzero(signs[1:] != signs[:-1])
    return signal[moving[turns + 1]]   # the sample where the new slope begins


def count_reversals(extremes, gap):
    """Upward reversals (a rise of at least gap from the lowest point since the last one counted)
    and downward ones alike, summed."""
    count = 0
    for direction in (1, -1):
        if not len(extremes):
            break
        anchor = extremes[0] * direction
        for value in (extremes[1:] * direction).tolist():
            if value - anchor >= gap:
                count += 1
                anchor = value
            elif value < anchor:
                anchor = value
    return count


def reversal_rate(time, steering, cutoff, gap, scale=None):
    """Reversals per minute of time's span; NaN when the span (or the steering known in it) is
    shorter than SETTLING_PERIODS periods of the cut-off. scale: degrees per steering unit, the gap
    then in degrees; else the gap is in the steering's own unit."""
    known = ~np.isnan(steering)
    time, steering = time[known], steering[known]
    if len(time) < 2:
        return math.nan
    span = time[-1] - time[0]
    if not span >= SETTLING_PERIODS / cutoff:
        return math.nan
    grid = time[0] + np.arange(int(span * RESAMPLE_RATE) + 1) / RESAMPLE_RATE
    signal = np.interp(grid, time, steering * (scale if scale else 1.0))
    filtered = lowpass(signal, cutoff, RESAMPLE_RATE)
    # The start is the first reference: a swing of at least the gap from there to the first
    # extreme counts, so a steady wave gives its full rate over a short span too.
    extremes = np.r_[filtered[:1], stationary_points(filtered)]
    return count_reversals(extremes, gap) / (span / 60)
