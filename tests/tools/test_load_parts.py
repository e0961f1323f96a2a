"""load() of a long file read in parts by worker processes: the same frame as read in one piece,
and a fault, a byte that is not UTF-8 or a stray line break in any part sends the whole file
through the line scanner, as in one piece."""
import warnings
from unittest import mock

import pandas as pd

import velomark_log
from logtool_support import ROOT, ScratchTest, log_lines, run_drive, write_lines
from velomark_log import frame as frame_module

# The bounds of each part this process read itself (the workers' calls stay in the workers).
_READ_HERE = []
_PART_RECORDS = frame_module._part_records


def _recording_part(bounds, data=None):
    _READ_HERE.append(bounds)
    return _PART_RECORDS(bounds, data)


def loaded(path, parts, errors="raise"):
    """load(path) with a file read in parts from this size on: 1 byte (in parts), or never."""
    _READ_HERE.clear()
    with mock.patch.object(frame_module, "_PARALLEL_SIZE", 1 if parts else 1 << 62), \
            mock.patch.object(frame_module, "_part_records", _recording_part), warnings.catch_warnings():
        warnings.simplefilter("ignore", velomark_log.MetadataWarning)
        return velomark_log.load(path, errors=errors)


class LoadInPartsTest(ScratchTest):
    def setUp(self):
        super().setUp()
        self.logs = run_drive(ROOT / "examples" / "demo" / "demo_drive.json", self.folder)
        self.lines = log_lines(self.logs[0])

    def variant(self, name, change):
        """A copy of the first log with change(lines) applied, without its metadata file."""
        lines = list(self.lines)
        change(lines)
        path = self.folder / name
        write_lines(path, lines)
        return path

    def test_a_sound_file_reads_the_same_in_parts(self):
        for log in self.logs:
            whole = loaded(log, parts=False)
            in_parts = loaded(log, parts=True)
            self.assertEqual(len(_READ_HERE), 1)
            self.assertLess(_READ_HERE[0][1], log.stat().st_size, "the file was not read in parts")
            pd.testing.assert_frame_equal(in_parts, whole)
            self.assertEqual(in_parts["line"].tolist(), list(range(2, len(log_lines(log)) + 1)))
        crlf = self.folder / "Log_crlf.csv"
        crlf.write_bytes(self.logs[0].read_bytes().replace(b"\n", b"\r\n"))
        records = velomark_log.COLUMNS + ["run", "line"]  # the name gives no session, road or driver index
        pd.testing.assert_frame_equal(loaded(crlf, parts=True)[records], loaded(self.logs[0], parts=False)[records])

    def test_a_fault_in_any_part_is_found_as_in_one_piece(self):
        last = len(self.lines) - 1
        for at in (2, last // 2, last):  # in the first part, a middle one, the last
            with self.subTest(line=at + 1):
                torn = self.variant(f"Log_torn_{at}.csv", lambda lines: lines.__setitem__(at, lines[at][:40]))
                with self.assertRaisesRegex(velomark_log.LogFormatError, f"line {at + 1}:"):
                    loaded(torn, parts=True)
                with warnings.catch_warnings(record=True):
                    warnings.simplefilter("always")
                    skipped = loaded(torn, parts=True, errors="skip")
                self.assertEqual(len(skipped), last - 1)
                self.assertNotIn(at + 1, skipped["line"].tolist())

                mixed = self.variant(f"Log_crlf_{at}.csv", lambda lines: lines.__setitem__(at, lines[at] + "\r"))
                with self.assertRaisesRegex(velomark_log.LogFormatError, f"line {at + 1}: CR LF line break"):
                    loaded(mixed, parts=True)

    def test_a_byte_of_another_code_page_in_a_late_part_reads_the_whole_file_as_in_one_piece(self):
        at = len(self.lines) * 3 // 4
        path = self.folder / "Log_cp1252.csv"
        lines = [line.encode("ascii") for line in self.lines]
        lines[at] = lines[at].replace(b"Your car", b"Your caf\xe9")
        path.write_bytes(b"\n".join(lines) + b"\n")
        in_parts, whole = loaded(path, parts=True), loaded(path, parts=False)
        pd.testing.assert_frame_equal(in_parts, whole)
        self.assertEqual(in_parts.loc[in_parts["line"] == at + 1, "description"].tolist(), ["Your caf\u00e9"])
