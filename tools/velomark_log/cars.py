"""Which car is the user's and how a picture names a car, as both the plot and the report draw
them, and which cars the plot features; with no drawing library, so that the report can learn them
without loading one."""
import numpy as np
import pandas as pd

from .echo import escaped

MAX_COLOURED = 10  # up to this many instances each has a colour, a legend entry, pedals and lights
FEATURED = 4  # beyond it, this many cars are: the lowest IDs under manual control, else the lowest IDs
USER_COLOUR = "#d62728"
OTHER_GREY = "#9a9a9a"


def label(ident, model):
    """An instance's name in a picture: its ID and model (cut), or "no model"."""
    name = "no model" if pd.isna(ident) else f"ID {ident}"
    return f"{name} {escaped(model)[:24]}" if isinstance(model, str) and model else name


def instances(frame):
    """[(ID, its records)] in the order first reported (the instance without a model as one group),
    and the ID of the user's car: the log names no driven car, so it is the one instance under
    manual control, when there is exactly one; it comes last, to be drawn over the others."""
    ident = frame["ID"].astype("float64").fillna(np.inf)
    groups = [(frame["ID"].iloc[np.flatnonzero(ident.to_numpy() == key)[0]], records)
              for key, records in frame.groupby(ident, sort=False)]
    manual = [g for g in groups if not g[1]["automaticControl"].all()]
    users_car = manual[0][0] if len(manual) == 1 else None
    if users_car is not None:  # drawn last, over the others
        groups = [g for g in groups if g[0] is not users_car] + manual
    return groups, users_car


def featured(cars):
    """The cars (each with .ident and .manual) drawn in colour with their pedals and lights: all
    of up to MAX_COLOURED, else the FEATURED lowest IDs under manual control (else of all)."""
    if len(cars) <= MAX_COLOURED:
        return cars
    manual = [c for c in cars if c.manual]
    return sorted(manual or cars, key=lambda c: np.inf if pd.isna(c.ident) else c.ident)[:FEATURED]
