// A log file whose last line a dying process left torn is mended before logging appends to it
// again, so that no record is glued onto the torn line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LoggingPlugin.h"
#include "ScratchFolder.h"
#include "platform/LocalClock.h"
#include "platform/TornLine.h"

namespace Reliability {
namespace {

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(CutTornLastLine, CutsOnlyAnUnfinishedLastLine) {
    const std::string longLine(5000, 'y');
    const struct {
        std::string before, after;
    } cases[] = {
        {"a\nb\n", "a\nb\n"},                                   // whole: untouched
        {"a\nb", "a\n"},                                        // torn record
        {"abc", ""},                                            // torn header: nothing whole is left
        {"a\r\nb\r", "a\r\n"},                                  // torn between CR and LF
        {"h\n" + std::string(10000, 'x'), "h\n"},               // a tail longer than one read
        {longLine + "\n" + longLine, longLine + "\n"},          // the last line break in an earlier read
    };
    TestHost::ScratchFolder folder;
    const auto file = folder.Path() / "log.csv";
    for (const auto& c : cases) {
        WriteBytes(file, c.before);
        Platform::CutTornLastLine(file.u16string());
        EXPECT_EQ(TestHost::FileBytes(file), c.after) << "from " << c.before.size() << " bytes";
    }
}

TEST(CutTornLastLine, LeavesEmptyFilesMissingFilesAndDirectoriesAlone) {
    TestHost::ScratchFolder folder;
    const auto empty = folder.Path() / "empty.csv";
    WriteBytes(empty, "");
    Platform::CutTornLastLine(empty.u16string());
    EXPECT_TRUE(std::filesystem::is_regular_file(empty));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);

    const auto missing = folder.Path() / "missing.csv";
    Platform::CutTornLastLine(missing.u16string());
    EXPECT_FALSE(std::filesystem::exists(missing));

    Platform::CutTornLastLine(folder.Path().u16string());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
}

Platform::LocalDateTime FixedNow() { return {2026, 12, 31, 12, 0, 0, 0}; }

TEST(TornLastLine, StartingLoggingOnATornFileGluesNoRecordOntoIt) {
    const Platform::ScopedLocalClock clock(FixedNow);  // both starts name the same file
    TestHost::ScratchFolder folder;
    LoggingPlugin plugin(folder.Path());
    plugin.Report();
    const auto file = plugin.File();
    const std::string whole = TestHost::FileBytes(file);
    ASSERT_EQ(LogFileFault(whole), "");

    // A process killed while its record was being written left half of it.
    std::ofstream(file, std::ios::binary | std::ios::app) << whole.substr(whole.size() - 40, 25);

    A::BeginLogging(A::Plugin());
    ASSERT_EQ(plugin.File(), file);
    plugin.Report();
    const std::string after = TestHost::FileBytes(file);
    EXPECT_EQ(LogFileFault(after), "");
    EXPECT_EQ(after.substr(0, whole.size()), whole);
    EXPECT_EQ(Lines(after).size(), 3u);  // the header and two whole records
}

}  // namespace
}  // namespace Reliability
