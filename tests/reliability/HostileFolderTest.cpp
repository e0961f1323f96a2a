// What the Log folder may hold at the log file's name, met for real: a FIFO (with and without a
// reader), a link to a device, a link that leads nowhere, a link to someone else's file, someone
// else's file without a line break; and several processes logging into the same name at once. No
// open waits, nothing is created or cut outside the log's own files, no foreign byte changes, and
// logging goes on once the name is free.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#  include <linux/loop.h>
#endif

#include "platform/FileCalls.h"
#include "platform/LocalClock.h"
#include "tests/reliability/LoggingPlugin.h"
#include "tests/support/ScratchFolder.h"

namespace Reliability {
namespace {

namespace fs = std::filesystem;

using TestHost::WriteBytes;

// Once the name is free again, the next record makes the file with its header.
void ExpectLoggingGoesOn(LoggingPlugin& plugin) {
    ASSERT_FALSE(ReportOnce(plugin));
    const std::string text = TestHost::FileBytes(plugin.File());
    EXPECT_EQ(LogFileFault(text), "");
    EXPECT_EQ(Lines(text).size(), 2u);
}

class HostileFolder : public ::testing::Test {
protected:
    TestHost::ScratchFolder folder{"velomark-hostile"};
    LoggingPlugin plugin{folder.Path() / "data"};
    const fs::path name = plugin.File();
};

TEST_F(HostileFolder, AFifoAtTheNameRaisesAtOnceWithOrWithoutAReaderAndGetsNothing) {
    ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
    EXPECT_EQ(ReportOnce(plugin), Os(ENXIO)) << "no reader";

    const int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(ReportOnce(plugin), Os(ENXIO)) << "with a reader the open works; the check refuses it";
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
    ::close(reader);

    EXPECT_TRUE(fs::is_fifo(name));
    fs::remove(name);
    ExpectLoggingGoesOn(plugin);
}

TEST_F(HostileFolder, ALinkToADeviceRaisesAndTheDeviceIsNotWritten) {
    fs::create_symlink("/dev/full", name);  // a write to it would fail with ENOSPC, not ENXIO
    EXPECT_EQ(ReportOnce(plugin), Os(ENXIO));
    fs::remove(name);
    ExpectLoggingGoesOn(plugin);
}

TEST_F(HostileFolder, ALinkThatLeadsNowhereRaisesAndCreatesNothingWhereItPoints) {
    const fs::path elsewhere = folder.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_symlink(elsewhere / "target.csv", name);
    EXPECT_EQ(ReportOnce(plugin), Os(EEXIST));
    EXPECT_FALSE(fs::exists(elsewhere / "target.csv")) << "the link's target was created";
    EXPECT_TRUE(fs::is_symlink(name));
    fs::remove(name);
    ExpectLoggingGoesOn(plugin);
}

// A record after a record of the same object finds the file where the first left it and takes it
// for that file without asking what it is. Whatever takes the file's place in between is met as it
// would be at a first record: a FIFO (with a reader) or a device is refused, a foreign file of the
// very same length is appended to, an emptied file gets the header again.
TEST_F(HostileFolder, WhatTakesTheFilesPlaceBetweenTwoRecordsIsMetAsAtTheFirst) {
    struct Case {
        const char* what;
        void (*replace)(const fs::path& at, std::size_t length);
        bool refused;  // else appended to
    };
    const Case cases[] = {
        {"a FIFO with a reader", [](const fs::path& at, std::size_t) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }, true},
        {"a link to a device", [](const fs::path& at, std::size_t) { fs::create_symlink("/dev/full", at); }, true},
        {"a foreign file of the same length",
         [](const fs::path& at, std::size_t length) { WriteBytes(at, std::string(length - 1, 'f') + "\n"); }, false},
        {"an emptied file", [](const fs::path& at, std::size_t) { WriteBytes(at, ""); }, false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(ReportOnce(plugin)) << c.what;
        const std::size_t length = fs::file_size(name);
        fs::remove(name);
        c.replace(name, length);
        const std::string before = fs::is_regular_file(name) ? TestHost::FileBytes(name) : "";
        if (c.refused) {
            const int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);  // a FIFO's reader; /dev/full opens too
            ASSERT_GE(reader, 0) << c.what;
            EXPECT_EQ(ReportOnce(plugin), Os(ENXIO)) << c.what;
            char byte = 0;
            if (fs::is_fifo(name)) {
                EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
            }
            ::close(reader);
        } else {
            ASSERT_FALSE(ReportOnce(plugin)) << c.what;
            const std::string after = TestHost::FileBytes(name);
            EXPECT_EQ(after.compare(0, before.size(), before), 0) << c.what;
            EXPECT_EQ(Lines(after.substr(before.size())).size(), before.empty() ? 2u : 1u) << c.what;
            if (before.empty()) {
                EXPECT_EQ(LogFileFault(after), "") << c.what;
            }
        }
        fs::remove(name);
    }
}

#if defined(__linux__)
// The open that finds a file at the length it expects asks no more; the one kind of file that
// could be at that length and is no regular file, a block device, takes no append: a write at its
// end fails and changes nothing. Needs root and a free loop device.
TEST(BlockDevice, AtTheLengthTheOpenExpectsTakesNoAppend) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device (CI runs as root)";
    TestHost::ScratchFolder folder{"velomark-block"};
    const fs::path image = folder.Path() / "disk.img";
    constexpr std::uint64_t Size = 1 << 20;
    WriteBytes(image, std::string(Size, '\0'));
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) GTEST_SKIP() << "no loop devices here";
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    ::close(control);
    if (number < 0) GTEST_SKIP() << "no free loop device";
    const std::string device = "/dev/loop" + std::to_string(number);
    const int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0 || backing < 0 || ::ioctl(loop, LOOP_SET_FD, backing) != 0) {
        if (loop >= 0) ::close(loop);
        if (backing >= 0) ::close(backing);
        GTEST_SKIP() << "the loop device cannot be set up here";
    }

    const Platform::FileCalls& os = Platform::SystemFileCalls();
    Platform::FileHandle handle = 0;
    std::uint64_t length = Size;
    ASSERT_EQ(os.openSized(device, Platform::OpenMode::Append, handle, length), 0);
    std::size_t written = 0;
    EXPECT_NE(os.write(handle, "0.5,record\n", 11, written), 0);
    EXPECT_EQ(written, 0u);
    os.close(handle);
    ::ioctl(loop, LOOP_CLR_FD, 0);
    ::close(loop);
    ::close(backing);
    EXPECT_TRUE(TestHost::FileBytes(image) == std::string(Size, '\0')) << "the device was written";

    length = 0;  // without an expected length the open refuses it
    EXPECT_NE(os.openSized(device, Platform::OpenMode::Append, handle, length), 0);
}
#endif

Platform::LocalDateTime FixedNow() { return {2026, 12, 31, 12, 0, 0, 0}; }

// A new start of logging on the same name (same second): the torn-line cut runs on what is there.
class HostileFolderAtTheStart : public ::testing::Test {
protected:
    void StartAgain() {
        A::BeginLogging(A::Plugin());
        ASSERT_EQ(plugin.File(), name);
    }
    const Platform::ScopedLocalClock clock{FixedNow};
    TestHost::ScratchFolder folder{"velomark-hostile"};
    LoggingPlugin plugin{folder.Path() / "data"};
    const fs::path name = plugin.File();
};

TEST_F(HostileFolderAtTheStart, AForeignFileReachedThroughALinkIsAppendedToAndNoneOfItsBytesChange) {
    const fs::path foreign = folder.Path() / "notes.txt";
    const std::string bytes = "someone else's notes\nthe last line has no line break";
    WriteBytes(foreign, bytes);
    fs::create_symlink(foreign, name);
    StartAgain();
    EXPECT_EQ(TestHost::FileBytes(foreign), bytes) << "the torn-line cut went through the link";

    ASSERT_FALSE(ReportOnce(plugin));
    const std::string after = TestHost::FileBytes(foreign);
    ASSERT_GT(after.size(), bytes.size());
    EXPECT_EQ(after.substr(0, bytes.size()), bytes);
    EXPECT_EQ(after.find(TestHost::Header), std::string::npos) << "a file that holds something gets no header";
    EXPECT_TRUE(fs::is_symlink(name));
}

TEST_F(HostileFolderAtTheStart, AForeignFileWithoutALineBreakIsNeitherEmptiedNorCut) {
    for (const std::string& bytes : {std::string("no line break at all"), std::string(300000, 'z'),
                                     std::string("Time,Model,ID"), "x\n" + TestHost::Header + "\ny"}) {
        WriteBytes(name, bytes);
        StartAgain();
        EXPECT_TRUE(TestHost::FileBytes(name) == bytes) << bytes.substr(0, 30);
        ASSERT_FALSE(ReportOnce(plugin));
        const std::string after = TestHost::FileBytes(name);
        EXPECT_EQ(after.compare(0, bytes.size(), bytes), 0) << bytes.substr(0, 30);
        EXPECT_GT(after.size(), bytes.size());
    }
}

TEST_F(HostileFolderAtTheStart, TheLogsOwnTornFileIsStillMended) {
    plugin.Report();
    const std::string whole = TestHost::FileBytes(name);
    std::ofstream(name, std::ios::binary | std::ios::app) << "0.5,Sedan,1,torn";
    StartAgain();
    EXPECT_EQ(TestHost::FileBytes(name), whole);
}

// Processes started together, each logging records into the same file name (the same second):
// every record arrives, the file has one header, as its first line, and every line is whole. Each
// round starts them at one instant (a pipe that closes), so that their first records race for the
// file's creation and its header.
TEST(SeveralProcesses, LoggingIntoOneNameAtOnceLoseNoRecordAndWriteOneHeader) {
    constexpr int Processes = 3, Records = 200, Rounds = 12;
    const Platform::ScopedLocalClock clock(FixedNow);
    TestHost::ScratchFolder folder("velomark-processes");
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path data = folder.Path() / ("data" + std::to_string(round));
        fs::create_directories(data / "Log");
        const std::vector<int> statuses = RunProcessesTogether(Processes, [&](const std::function<void()>& go) {
            int failures = 0;
            LoggingPlugin plugin(data);
            go();
            for (int r = 0; r < Records; ++r) failures += ReportOnce(plugin) ? 1 : 0;
            return failures == 0 ? 0 : 1;
        });
        for (const int status : statuses)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process failed records: " << status;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(data / "Log"))
            if (entry.path().extension() == ".csv") files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        const std::string text = TestHost::FileBytes(files[0]);
        EXPECT_EQ(LogFileFault(text), "");
        EXPECT_EQ(Lines(text).size(), 1u + Processes * Records);
    }
}

}  // namespace
}  // namespace Reliability
