"""plot: a picture with one row of panels per logging run, in either format."""
import shutil

import matplotlib.image

from logtool_support import HOSTILE_DRIVE, ScratchTest, log_lines, run_drive, run_tool, write_lines


class PlotTest(ScratchTest):
    def test_one_row_of_panels_per_logging_run(self):
        (log,) = run_drive(HOSTILE_DRIVE, self.folder)
        lines = log_lines(log)
        two_runs = self.folder / "two_runs.csv"
        write_lines(two_runs, lines + lines[1:8])  # the second run starts where Time falls back
        heights = []
        for path in (log, two_runs):
            out = self.folder / (path.stem + ".png")
            status, stdout, err = run_tool("plot", path, "-o", out)
            self.assertEqual(status, 0, err)
            picture = matplotlib.image.imread(out)
            self.assertGreater(picture[..., :3].std(), 0.05, "the picture is not blank")
            heights.append(picture.shape[0])
        self.assertAlmostEqual(heights[1] / heights[0], 2, delta=0.05)
        # A folder: one row per logging run of each of its files.
        shutil.copy(log, self.folder / "one_run.csv")
        status, stdout, err = run_tool("plot", self.folder, "-o", self.folder / "all.png")
        self.assertEqual((status, stdout.strip()), (0, f"{self.folder / 'all.png'}: 3 logging runs of 2 files"), err)
        self.assertAlmostEqual(matplotlib.image.imread(self.folder / "all.png").shape[0] / heights[0], 3, delta=0.05)
        status, _, err = run_tool("plot", log, "-o", self.folder / "drive.svg")
        self.assertEqual(status, 0, err)
        self.assertIn("<svg", (self.folder / "drive.svg").read_text()[:500])
