#!/usr/bin/python3
"""How long `velomark-log check` takes on a log of a million records, against reading the same
file into pandas with every column's type given (the plain recipe of docs/analysis.md), which is
the least a reader of the file pays. Rounds alternate the two; the result is the median of the
per-round ratios check / read_csv, with their spread.

    tools/benchmarks/check_million.py [--records N] [--rounds R] [--keep FILE | --log FILE]

The file is made from a drive's records (the demo's first lines), each with a Time of its own, in
a temporary folder (or FILE), and removed afterwards unless --keep names it; --log reads a drive's
own log instead (the heavy-traffic drive's, say), which is left as it is."""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

from velomark_log import schema  # noqa: E402

# Two records of the demo drive (the driven car and the van with its caravan).
RECORDS = [
    "Sedan,1,Your car,40.21,-1.75,0.04,0,0,0.0199973339731505,1.00,0.00,0.00,2613.33333333333,3,12.53,0.00,0.00,"
    "45.1111111111111,12.5308641975309,-0.93,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,40.2078189300412,0,0,0,0.6,0,"
    "  LowBeam,Manual,59.6685718640451,1450,2.7,,N/A,N/A,N/A,False,HarbourRoad,40.2078189300412,5.25,1.75,7,1.75,0,"
    "0,0.02,2,1.00,0.00,0.00,0",
    "Van,2,Van with caravan,109.63,1.75,-0.04,0,0,0.0199973339731505,1.00,0.00,0.00,2000,3,11.11,0.00,0.00,40,"
    "11.1111111111111,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,49.6296296296309,0,0,0,0.3,0,  LowBeam,Auto,"
    "74.0740740740741,2600,3.3,Caravan,0,0,4.8,False,HarbourRoad,109.629629629631,1.75,5.25,7,-1.75,0,0,0.02,1,"
    "1.00,0.00,0.00,0",
]

READ_CSV = """
import json, sys, pandas as pd
fields = json.load(open(sys.argv[1], encoding="utf-8"))["fields"]
names = [f["name"] for f in fields]
dtype = {f["name"]: {"number": "float64", "integer": "Int32"}.get(f["type"], "string") for f in fields}
missing = {f["name"]: f.get("missingValues", []) for f in fields}
frame = pd.read_csv(sys.argv[2], header=None, skiprows=1, names=names, dtype=dtype, na_values=missing,
                    keep_default_na=False, float_precision="round_trip", encoding="utf-8")
assert len(frame) == int(sys.argv[3]), len(frame)
"""


def make_log(path, records):
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(schema.HEADER + "\n")
        for i in range(records):
            file.write(f"{0.001 + i * 0.0000371:.15g},{RECORDS[i % 2]}\n")


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def against_read_csv(name, command_of, doc):
    """The benchmark of one side, command_of(log, records) run as a whole process, against the
    plain typed read_csv of the same made file, in rounds that alternate which goes first."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    given = parser.add_mutually_exclusive_group()
    given.add_argument("--keep", metavar="FILE")
    given.add_argument("--log", metavar="FILE", help="a log file to read as it is (a drive's), instead of the made one")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix=f"velomark-{name}-bench-")
    if args.log:
        log = pathlib.Path(args.log)
        with open(log, "rb") as file:  # the lines but the header and the empty ones (objects that are no car)
            args.records = sum(1 for line in file if line.strip(b"\r\n")) - 1
    else:
        log = pathlib.Path(args.keep or os.path.join(folder, "Log_million.csv"))
        make_log(log, args.records)
    side = command_of(log, args.records)
    read = [sys.executable, "-c", READ_CSV, str(schema.SCHEMA_PATH), str(log), str(args.records)]
    ratios, sides, reads = [], [], []
    try:
        for round_number in range(args.rounds):
            # Alternate which side goes first, so drift of the machine falls on both.
            pair = (side, read) if round_number % 2 == 0 else (read, side)
            first, second = timed(pair[0]), timed(pair[1])
            c, r = (first, second) if pair[0] is side else (second, first)
            sides.append(c)
            reads.append(r)
            ratios.append(c / r)
            print(f"round {round_number + 1}: {name} {c:.2f} s, read_csv {r:.2f} s, ratio {c / r:.3f}", flush=True)
    finally:
        if not args.keep and not args.log:
            log.unlink()
        os.rmdir(folder)
    print(json.dumps({
        "file": str(log) if args.log else "made", "records": args.records, "rounds": args.rounds,
        f"{name}_seconds_median": round(statistics.median(sides), 3),
        "read_csv_seconds_median": round(statistics.median(reads), 3),
        "ratio_median": round(statistics.median(ratios), 3),
        "ratio_min": round(min(ratios), 3), "ratio_max": round(max(ratios), 3),
    }))


def main():
    against_read_csv("check", lambda log, records: [sys.executable, str(ROOT / "tools" / "velomark-log"), "check",
                                                    str(log)], __doc__)


if __name__ == "__main__":
    main()
