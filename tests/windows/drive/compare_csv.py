#!/usr/bin/env python3
"""Compares the CSV files of a drive run by the Linux host with those of the same drive run by the
Windows host under Wine.

  compare_csv.py LINUX_LOG_FOLDER WINDOWS_LOG_FOLDER

The Windows files must be the Linux files with every line break turned into CR LF and the text
converted from UTF-8 to code page 1252 ("?" for a character it lacks), byte for byte, with one
exception: the first column of a record line, the seconds since logging was switched on, comes from
each machine's performance counter, so it is only checked to be a number that does not decrease
within a file. File names are compared without their timestamp piece (the local time of the run).
Exit status 0 when all files agree, 1 with the first difference otherwise.
"""
import pathlib
import re
import sys

NAME = re.compile(r"^Log_(\d{14})_(.*\.csv)$")
NUMBER = re.compile(rb"^-?\d+(\.\d+)?([Ee][+-]?\d+)?$")


def files_by_name(folder):
    found = {}
    for path in sorted(pathlib.Path(folder).glob("*.csv")):
        match = NAME.match(path.name)
        if not match:
            sys.exit(f"{path}: not a log file name")
        found[match.group(2)] = path
    return found


def times(lines, path):
    """Checks the first column of each record line; returns the lines with it cut off."""
    rest, last = [], None
    for number, line in enumerate(lines, 1):
        if number == 1 or not line:  # the header, or the empty line of an object that is no car
            rest.append(line)
            continue
        time, _, tail = line.partition(b",")
        if not NUMBER.match(time):
            sys.exit(f"{path} line {number}: the time column {time!r} is not a number")
        if last is not None and float(time) < last:
            sys.exit(f"{path} line {number}: the time {time.decode()} is before the line above's")
        last = float(time)
        rest.append(tail)
    return rest


def compare(linux_path, windows_path):
    linux = linux_path.read_bytes()
    windows = windows_path.read_bytes()
    if b"\r" in linux:
        sys.exit(f"{linux_path}: a CR in a Linux file")
    if windows.replace(b"\r\n", b"").count(b"\n") or windows.replace(b"\r\n", b"").count(b"\r"):
        sys.exit(f"{windows_path}: a line break that is not CR LF")
    expected = linux.decode("utf-8").encode("cp1252", errors="replace").split(b"\n")
    actual = windows.split(b"\r\n")
    if len(expected) != len(actual):
        sys.exit(f"{windows_path}: {len(actual) - 1} lines, the Linux file has {len(expected) - 1}")
    expected_rest = times(expected, linux_path)
    actual_rest = times(actual, windows_path)
    for number, (e, a) in enumerate(zip(expected_rest, actual_rest), 1):
        if e != a:
            at = next((i for i, (x, y) in enumerate(zip(e, a)) if x != y), min(len(e), len(a)))
            sys.exit(f"{windows_path} line {number} differs from the Linux file at byte {at}"
                     f" (after the time column):\n  Linux:   {e[max(0, at - 30):at + 30]!r}"
                     f"\n  Windows: {a[max(0, at - 30):at + 30]!r}")
    return len(actual) - 1, sum(byte > 0x7F for byte in windows)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    linux, windows = files_by_name(sys.argv[1]), files_by_name(sys.argv[2])
    if not linux:
        sys.exit(f"{sys.argv[1]}: no CSV file")
    if sorted(linux) != sorted(windows):
        sys.exit(f"file names differ:\n  Linux:   {sorted(linux)}\n  Windows: {sorted(windows)}")
    for name in sorted(linux):
        lines, non_ascii = compare(linux[name], windows[name])
        print(f"  {name}: {lines} lines agree, {non_ascii} bytes outside ASCII in code page 1252")


if __name__ == "__main__":
    main()
