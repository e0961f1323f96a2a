#!/usr/bin/python3
"""How long velomark_log.load takes on a log of a million records, against reading the same file
into pandas with every column's type given (the plain recipe of docs/analysis.md), each as a whole
process. Rounds alternate which goes first; the result is the median of the per-round ratios
load / read_csv, with their spread.

    tools/benchmarks/load_million.py [--records N] [--rounds R] [--keep FILE | --log FILE]

The file is check_million.py's (a drive's records, each with a Time of its own), in a temporary
folder (or FILE), removed afterwards unless --keep names it; or, with --log, a drive's own log
(the heavy-traffic drive's, say), left as it is. load reads its metadata file too when it is there."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from check_million import ROOT, against_read_csv  # noqa: E402

LOAD = """
import sys, warnings
sys.path.insert(0, sys.argv[1])
import velomark_log
with warnings.catch_warnings():
    warnings.simplefilter("ignore", velomark_log.MetadataWarning)  # the made file has no metadata
    frame = velomark_log.load(sys.argv[2])
assert len(frame) == int(sys.argv[3]), len(frame)
"""

if __name__ == "__main__":
    against_read_csv("load", lambda log, records: [sys.executable, "-c", LOAD, str(ROOT / "tools"), str(log),
                                                   str(records)], __doc__)
