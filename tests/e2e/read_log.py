"""Reads a Velomark log file as an analyst's script would, with Python's csv module and, when it is
installed, pandas, and prints what each reader found as JSON: the header's names and every record's
values, so that the test that wrote the file can compare them with what the host reported.

Usage: read_log.py FILE ENCODING
"""
import csv
import json
import sys


def with_csv(path, encoding):
    with open(path, newline="", encoding=encoding) as f:
        rows = list(csv.reader(f))
    return {"header": rows[0], "records": rows[1:]}


def with_pandas(path, encoding):
    try:
        import pandas
    except ImportError:
        return None
    frame = pandas.read_csv(path, encoding=encoding, dtype=str, keep_default_na=False)
    # The header's trailing comma gives one more, unnamed column that the records leave missing.
    records = [[None if pandas.isna(v) else v for v in row] for row in frame.itertuples(index=False)]
    return {"header": list(frame.columns), "records": records}


def main():
    path, encoding = sys.argv[1], sys.argv[2]
    json.dump({"csv": with_csv(path, encoding), "pandas": with_pandas(path, encoding)}, sys.stdout)


if __name__ == "__main__":
    main()
