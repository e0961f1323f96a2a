// The run summary's CSV files: a new file counts all its lines, a file that was there counts only
// the lines the run added after its old end, unless its old last line was torn.
#include <gtest/gtest.h>

#include <fstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "sim/app/RunSummary.h"
#include "tests/support/ScratchFolder.h"

namespace VxHost {
namespace {

void Write(const std::filesystem::path& file, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(file, std::ios::binary | std::ios::out | mode) << text;
}

TEST(RunSummary, CountsTheLinesANewFileHoldsAndTheLinesAddedToAnOldOne) {
    TestHost::ScratchFolder folder("vxhost-summary");
    const auto& f = folder.Path();
    Write(f / "appended.csv", "header\nr1\nr2\n");
    Write(f / "torn.csv", "header\nr1\nr");
    Write(f / "empty.csv", "");
    Write(f / "untouched.csv", "header\n");
    Write(f / "notes.txt", "not a log\n");
    const CsvSnapshot before = CsvSnapshot::Take(f);

    Write(f / "appended.csv", "r3\nr4\n", std::ios::app);
    Write(f / "torn.csv", "header\nr1\nr2\nr3");  // cut back and written again: all of it counts
    Write(f / "empty.csv", "header\nr1\n", std::ios::app);
    Write(f / "new.csv", "header\nr1\nr2");
    Write(f / "notes.txt", "more\n", std::ios::app);
    const auto changed = before.ChangedIn(CsvSnapshot::Take(f));

    ASSERT_EQ(changed.size(), 4u);
    const std::vector<std::tuple<std::string, std::int64_t, bool>> expected{
        {"appended.csv", 2, true}, {"empty.csv", 2, true}, {"new.csv", 3, false}, {"torn.csv", 4, false}};
    for (std::size_t i = 0; i < changed.size(); ++i) {
        EXPECT_EQ(changed[i].path.filename().string(), std::get<0>(expected[i]));
        EXPECT_EQ(changed[i].lines, std::get<1>(expected[i])) << changed[i].path;
        EXPECT_EQ(changed[i].added, std::get<2>(expected[i])) << changed[i].path;
    }
}

#if !defined(_WIN32)
// What stands at a .csv name and is no regular file is never opened to wait on, counted or taken
// for a file; the summary names what it is when it is new at the name.
TEST(RunSummary, NamesWhatIsNoRegularFileAtALogsNameAndCountsNoneOfIt) {
    TestHost::ScratchFolder folder("vxhost-summary");
    const auto& f = folder.Path();
    ASSERT_EQ(::mkfifo((f / "old-fifo.csv").c_str(), 0666), 0);
    Write(f / "became-fifo.csv", "header\nr1\n");
    const CsvSnapshot before = CsvSnapshot::Take(f);

    ASSERT_EQ(::mkfifo((f / "new-fifo.csv").c_str(), 0666), 0);
    std::filesystem::remove(f / "became-fifo.csv");
    ASSERT_EQ(::mkfifo((f / "became-fifo.csv").c_str(), 0666), 0);
    std::filesystem::create_directory(f / "folder.csv");
    std::filesystem::create_symlink(f / "nowhere", f / "dangling.csv");
    const auto changed = before.ChangedIn(CsvSnapshot::Take(f));

    const std::vector<std::pair<std::string, std::string>> expected{{"became-fifo.csv", "a FIFO"},
                                                                    {"dangling.csv", "a link that leads nowhere"},
                                                                    {"folder.csv", "a directory"},
                                                                    {"new-fifo.csv", "a FIFO"}};
    ASSERT_EQ(changed.size(), expected.size());
    for (std::size_t i = 0; i < changed.size(); ++i) {
        EXPECT_EQ(changed[i].path.filename().string(), expected[i].first);
        EXPECT_EQ(changed[i].notAFile, expected[i].second) << changed[i].path;
        EXPECT_EQ(changed[i].lines, 0) << changed[i].path;
    }
}
#endif

}  // namespace
}  // namespace VxHost
