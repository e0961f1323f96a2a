"""Reading Velomark log files: check them against their schema, load a study's folders of them
into pandas, summarize each drive in the measures a driving study reports, describe them as a Data
Package, plot the drives, make a drive report to open in a browser, and turn an instance's records
into a replay file for the reference host.

    import velomark_log
    frame = velomark_log.load("data/Log")          # files or folders of them, at any depth
    report = velomark_log.check_file("data/Log/Log_..._.csv")
"""
__version__ = "14.1.0"

from .check import Report, check_file  # noqa: E402
from .frame import KEYS, InterleavedRunsWarning, LogFormatError, MetadataWarning, load, log_files  # noqa: E402
from .reader import Unreadable  # noqa: E402
from .schema import COLUMNS, LIGHT_NAMES  # noqa: E402

__all__ = ["COLUMNS", "KEYS", "InterleavedRunsWarning", "LIGHT_NAMES", "LogFormatError", "MetadataWarning", "Report",
           "Unreadable", "__version__", "check_file", "load", "log_files"]
