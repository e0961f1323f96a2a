"""Runs the log tool's Python tests (unittest) as one CTest test. Exits 77, which CTest counts as
skipped, with one line saying why, when Debian's pandas or matplotlib is missing.

    /usr/bin/python3 run_python_tests.py MODULE...   (VXHOST names the built vxhost)"""
import pathlib
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path[:0] = [str(HERE.parents[1] / "tools"), str(HERE)]

try:
    import matplotlib  # noqa: F401
    import pandas  # noqa: F401
except ImportError as error:
    print(f"SKIPPED: the log tool's tests need Debian's python3-pandas and python3-matplotlib "
          f"(scripts/setup.sh installs them): {error}")
    sys.exit(77)

suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[1:])
result = unittest.TextTestRunner(verbosity=2).run(suite)
sys.exit(0 if result.wasSuccessful() else 1)
