"""Reading Velomark log files: check them against their schema, load them into pandas, plot a
drive, and turn an instance's records into a replay file for the reference host.

    import velomark_log
    frame = velomark_log.load("data/Log")          # a file or a folder of them
    report = velomark_log.check_file("data/Log/Log_..._.csv")
"""
from .check import Report, check_file
from .frame import LogFormatError, load, log_files
from .reader import Unreadable
from .schema import COLUMNS, LIGHT_NAMES

__all__ = ["COLUMNS", "LIGHT_NAMES", "LogFormatError", "Report", "Unreadable", "check_file", "load", "log_files"]
