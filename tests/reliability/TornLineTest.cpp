// A log file whose last line a dying process left torn is mended before logging appends to it
// again, so that no record is glued onto the torn line.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileCalls.h"
#include "platform/LocalClock.h"
#include "platform/TornLine.h"
#include "tests/reliability/LoggingPlugin.h"
#include "tests/support/ScratchFolder.h"

#if !defined(_WIN32)
#  include <sys/stat.h>
#endif

namespace Reliability {
namespace {

using TestHost::WriteBytes;

// A short header keeps the table readable; the cut only compares it.
constexpr std::u16string_view Header = u"Time,Model,";
const std::string H = TestHost::Line("Time,Model,");

TEST(CutTornLastLine, CutsOnlyAnUnfinishedLastLineOfALogFile) {
    const std::string longLine(5000, 'y');
    const std::size_t max = Platform::MaxTornTail;
    const struct {
        std::string before, after;
    } cases[] = {
        {H + "a\nb\n", H + "a\nb\n"},                                 // whole: untouched
        {H + "a\nb", H + "a\n"},                                      // torn record
        {H + "abc", H},                                               // torn first record: the header stays
        {H + "a\r\nb\r", H + "a\r\n"},                                // torn between CR and LF
        {H + "h\n" + std::string(10000, 'x'), H + "h\n"},             // a tail longer than one read
        {H + longLine + "\n" + longLine, H + longLine + "\n"},        // the last line break in an earlier read
        {H + "a\n" + std::string(max, 'x'), H + "a\n"},               // the longest tail taken for a torn line
        {H + "a\n" + std::string(max + 1, 'x'), H + "a\n" + std::string(max + 1, 'x')},  // longer: not a record
    };
    TestHost::ScratchFolder folder;
    const auto file = folder.Path() / "log.csv";
    for (const auto& c : cases) {
        WriteBytes(file, c.before);
        Platform::CutTornLastLine(file.u16string(), Header);
        EXPECT_TRUE(TestHost::FileBytes(file) == c.after) << "from " << c.before.size() << " bytes";
    }
}

TEST(CutTornLastLine, LeavesEveryFileThatIsNotTheLogsOwnExactlyAsItIs) {
    TestHost::ScratchFolder folder;
    for (const std::string& foreign : {std::string(""), std::string("abc"), std::string(100000, 'z'),
                                       std::string("Time,Model"), std::string("time,model,\nx"), "x\n" + H + "y"}) {
        const auto file = folder.Path() / "foreign.csv";
        WriteBytes(file, foreign);
        Platform::CutTornLastLine(file.u16string(), Header);
        EXPECT_TRUE(TestHost::FileBytes(file) == foreign) << foreign.substr(0, 20);
    }

    const auto missing = folder.Path() / "missing.csv";
    Platform::CutTornLastLine(missing.u16string(), Header);
    EXPECT_FALSE(std::filesystem::exists(missing));

    Platform::CutTornLastLine(folder.Path().u16string(), Header);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
}

// Another host's record that the OS is still copying looks like a torn line until the copy ends.
// The stand-in for that host finishes its record while the cut waits for writes under way (or,
// where the system offers no such wait, while it pauses instead).
struct WriterInFlight {
    std::filesystem::path file;
    std::string rest;  // what the writer still appends; empty: a line torn for good
    bool systemWaits = true;
};
WriterInFlight writer;

TEST(CutTornLastLine, LeavesARecordThatAnotherWriterIsStillAppending) {
    const struct {
        bool systemWaits;
        std::string rest, after;
    } cases[] = {
        {true, "cord\n", H + "a\nrecord\n"},
        {false, "cord\n", H + "a\nrecord\n"},
        {false, "", H + "a\n"},  // torn for good: cut after the pauses
    };
    TestHost::ScratchFolder folder;
    writer.file = folder.Path() / "log.csv";
    Platform::FileCalls calls = Platform::SystemFileCalls();
    calls.settle = [](Platform::FileHandle) {
        std::ofstream(writer.file, std::ios::binary | std::ios::app) << writer.rest;
        return writer.systemWaits ? 0 : ENOTSUP;
    };
    const Platform::ScopedFileCalls scope(calls);
    for (const auto& c : cases) {
        writer.rest = c.rest;
        writer.systemWaits = c.systemWaits;
        WriteBytes(writer.file, H + "a\nre");
        Platform::CutTornLastLine(writer.file.u16string(), Header);
        EXPECT_EQ(TestHost::FileBytes(writer.file), c.after) << "system waits: " << c.systemWaits;
    }
}

#if !defined(_WIN32)
TEST(CutTornLastLine, NeitherFollowsALinkNorWaitsOnAFifo) {
    TestHost::ScratchFolder folder;
    const auto target = folder.Path() / "target.csv";
    WriteBytes(target, H + "torn");
    const auto link = folder.Path() / "link.csv";
    std::filesystem::create_symlink(target, link);
    Platform::CutTornLastLine(link.u16string(), Header);
    EXPECT_EQ(TestHost::FileBytes(target), H + "torn") << "a link may lead to anyone's file";

    const auto fifo = folder.Path() / "fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    Platform::CutTornLastLine(fifo.u16string(), Header);  // returns at once: nothing writes into the FIFO
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
#endif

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
