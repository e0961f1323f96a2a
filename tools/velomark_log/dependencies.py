"""The packages beyond Python's own that the log tool imports, in one list: the Debian package's
Depends and Recommends, the wheel's dependencies and extras, and the tool's word on a missing one
are all made from it. Run as a script it prints a Debian field (for the build):

    /usr/bin/python3 dependencies.py depends|recommends

It imports nothing of the package, so that the build and the wheel's backend can run it alone."""
import sys
from typing import NamedTuple, Optional


class Needed(NamedTuple):
    module: str  # the name imported
    debian: str  # Debian's package of it
    pip: str  # its name for pip
    used_by: str  # what needs it
    extra: Optional[str] = None  # None: a dependency; else a Recommends and the wheel's extra of this name


NEEDED = [
    Needed("numpy", "python3-numpy", "numpy", "every command that reads records"),
    Needed("pandas", "python3-pandas", "pandas", "every command that reads records"),
    Needed("matplotlib", "python3-matplotlib", "matplotlib", "velomark-log plot"),
    Needed("plotly", "python3-plotly", "plotly", "velomark-log report"),
    Needed("jsonschema", "python3-jsonschema", "jsonschema",
           "velomark-log check, to hold a metadata file to its published schema", extra="metadata-schema"),
]


# Programs beyond Python that the tool runs when they are there (Recommends of the Debian package).
PROGRAMS = [("esbuild", "velomark-log report, to minify the chart library its page carries")]


def required():
    return [n for n in NEEDED if n.extra is None]


def recommended():
    return [n for n in NEEDED if n.extra is not None]


def missing(module):
    """What to say when a module of the list cannot be imported: what needs it and how to get it."""
    (needed,) = [n for n in NEEDED if n.module == module]
    return (f"{needed.used_by} needs the Python package {needed.pip}, which is not installed: "
            f"apt install {needed.debian} (or pip install {needed.pip})")


if __name__ == "__main__":
    field = {"depends": ["python3"] + [n.debian for n in required()],
             "recommends": [n.debian for n in recommended()] + [package for package, _ in PROGRAMS]}
    if len(sys.argv) != 2 or sys.argv[1] not in field:
        sys.exit(f"usage: {sys.argv[0]} depends|recommends")
    print(", ".join(field[sys.argv[1]]))
