// Real file-system faults under the plug-in's log callback: a full disk (out of bytes, out of
// inodes), a folder made read-only, a file-size limit, a directory where the file should be. Each
// gives the I/O exception out of the callback, leaves every earlier record intact byte for byte, and
// records are written again once the fault is gone. The mounts need root (CI runs as root; root
// ignores permission bits, so a chmod would prove nothing).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ios>
#include <optional>
#include <string>
#include <system_error>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "export/CsvColumns.h"
#include "platform/FileCalls.h"
#include "tests/reliability/LoggingPlugin.h"
#include "tests/reliability/Tmpfs.h"
#include "tests/support/ScratchFolder.h"

namespace Reliability {
namespace {

// One more whole record after the earlier bytes, which are kept exactly.
void ExpectOneRecordAdded(const std::string& before, const std::string& after) {
    ASSERT_GT(after.size(), before.size());
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "earlier records changed";
    const std::vector<std::string> added = Lines(after.substr(before.size()));
    ASSERT_EQ(added.size(), before.empty() ? 2u : 1u);
    EXPECT_EQ(FieldCount(added.back()), VelomarkPluginMain::ColumnCount);
    EXPECT_EQ(LogFileFault(after), "");
}

// Fills a file system's last free inodes with empty files; returns one of them.
std::filesystem::path UseUpInodes(const std::filesystem::path& folder) {
    std::filesystem::path last;
    for (int i = 0; i < 100000; ++i) {
        const auto file = folder / ("filler" + std::to_string(i));
        std::ofstream out(file);
        if (!out) break;
        last = file;
    }
    return last;
}

// A scratch folder for each test; the full-disk tests put its "data" folder on a tmpfs of the size
// they need, with the plug-in logging into it.
class FileSystemFaults : public testing::Test {
protected:
    // Mounts a tmpfs with these options on the data folder and loads the plug-in logging into it;
    // false, the test skipped, where no tmpfs can be mounted.
    bool LogOnTmpfs(const std::string& options) {
        tmpfs.emplace(folder.Path() / "data", options);
        if (const auto why = WhyUnusable(*tmpfs)) {
            [&] { GTEST_SKIP() << *why; }();
            return false;
        }
        logging.emplace(folder.Path() / "data");
        return true;
    }

    TestHost::ScratchFolder folder{"velomark-fs"};
    std::optional<Tmpfs> tmpfs;
    std::optional<LoggingPlugin> logging;
};

TEST_F(FileSystemFaults, AFullDiskRaisesKeepsEveryRecordAndLogsAgainOnceThereIsRoom) {
    if (!LogOnTmpfs("size=64k,nr_inodes=64")) return;

    std::string before;
    std::optional<std::error_code> failure;
    int records = 0;
    for (; records < 10000 && !failure; ++records) {
        before = TestHost::FileBytes(logging->File());
        failure = ReportOnce(*logging);
        if (!failure) ExpectOneRecordAdded(before, TestHost::FileBytes(logging->File()));
    }
    ASSERT_TRUE(failure) << "the disk never filled up";
    EXPECT_EQ(*failure, Os(ENOSPC)) << failure->message();
    EXPECT_GT(records, 10);
    EXPECT_EQ(TestHost::FileBytes(logging->File()), before) << "a part of the failed record stayed";

    tmpfs->Remount(0, "size=1m");
    ASSERT_FALSE(ReportOnce(*logging));
    ExpectOneRecordAdded(before, TestHost::FileBytes(logging->File()));
}

TEST_F(FileSystemFaults, NoFreeInodeFailsTheNewFileKeepsTheOldOneAndTheNewFileComesOnceOneIsFree) {
    if (!LogOnTmpfs("size=1m,nr_inodes=32")) return;
    logging->Report();
    logging->Report();
    const std::filesystem::path first = logging->File();
    const std::string kept = TestHost::FileBytes(first);
    const std::filesystem::path filler = UseUpInodes(folder.Path() / "data");
    ASSERT_FALSE(filler.empty());

    const std::filesystem::path second = first.parent_path() / "Log_second.csv";
    logging->SetFile(second);
    const auto failure = ReportOnce(*logging);
    ASSERT_TRUE(failure) << "the file was created without a free inode";
    EXPECT_EQ(*failure, Os(ENOSPC)) << failure->message();
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(TestHost::FileBytes(first), kept);

    std::filesystem::remove(filler);
    ASSERT_FALSE(ReportOnce(*logging));
    ExpectOneRecordAdded("", TestHost::FileBytes(second));
    EXPECT_EQ(TestHost::FileBytes(first), kept);
}

TEST_F(FileSystemFaults, AFolderMadeReadOnlyRaisesForOldAndNewFilesAndLogsAgainWhenWritable) {
    if (!LogOnTmpfs("size=1m")) return;
    logging->Report();
    logging->Report();
    const std::filesystem::path first = logging->File();
    const std::string kept = TestHost::FileBytes(first);

    // A file open for writing makes the remount fail (EBUSY): the metadata writer's, listing the run,
    // may be.
    logging->SettleMetadata();
    tmpfs->Remount(MS_RDONLY, "");
    auto failure = ReportOnce(*logging);
    ASSERT_TRUE(failure) << "appended to a read-only file system";
    EXPECT_EQ(*failure, Os(EROFS)) << failure->message();
    const std::filesystem::path second = first.parent_path() / "Log_second.csv";
    logging->SetFile(second);
    failure = ReportOnce(*logging);
    ASSERT_TRUE(failure) << "created a file on a read-only file system";
    EXPECT_EQ(*failure, Os(EROFS)) << failure->message();
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(TestHost::FileBytes(first), kept);

    tmpfs->Remount(0, "");
    logging->SetFile(first);
    ASSERT_FALSE(ReportOnce(*logging));
    ExpectOneRecordAdded(kept, TestHost::FileBytes(first));
}

// A file-size limit, met as a host meets it: in a process of its own with SIGXFSZ at its default
// action, which ends the process when a write starts at or beyond the limit (set before the logging
// run that meets it). With room for a part of the record the OS takes that part: the plug-in must cut
// it back and raise, and must not write again. With the file ending just at the limit (a whole record
// filled it), it must not write at all.
TEST_F(FileSystemFaults, AFileSizeLimitRaisesAndCutsThePartBackWithoutTheSignal) {
    for (const std::size_t room : {std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        const TestHost::ScratchFolder fresh("velomark-fs");
        LoggingPlugin plugin(fresh.Path());
        plugin.Report();
        plugin.Report();
        const std::string kept = TestHost::FileBytes(plugin.File());

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = kept.size() + room;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(10);
            // The host set its limit between two logging runs: the start of the next one reads it.
            Platform::ForgetFileSizeLimit();
            const auto failure = ReportOnce(plugin);
            if (!failure) std::_Exit(11);                                    // wrote past the limit
            if (*failure != Os(EFBIG)) std::_Exit(12);                       // not the limit's reason
            if (TestHost::FileBytes(plugin.File()) != kept) std::_Exit(13);  // a part of the record stayed
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFSIGNALED(status)) << "the process was ended by signal " << WTERMSIG(status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit set, 11: no failure, 12: not EFBIG, 13: part kept";
        EXPECT_EQ(TestHost::FileBytes(plugin.File()), kept);

        ASSERT_FALSE(ReportOnce(plugin));
        ExpectOneRecordAdded(kept, TestHost::FileBytes(plugin.File()));
    }
}

TEST_F(FileSystemFaults, ADirectoryWhereTheFileShouldBeRaisesAndStaysAndTheFileComesWhenItIsGone) {
    LoggingPlugin plugin(folder.Path());
    plugin.Report();
    const std::filesystem::path first = plugin.File();
    const std::string kept = TestHost::FileBytes(first);

    const std::filesystem::path second = first.parent_path() / "Log_second.csv";
    std::filesystem::create_directory(second);
    std::ofstream(second / "inside.txt") << "kept";
    plugin.SetFile(second);
    const auto failure = ReportOnce(plugin);
    ASSERT_TRUE(failure) << "wrote into a directory";
    EXPECT_EQ(*failure, Os(EISDIR)) << failure->message();
    EXPECT_TRUE(std::filesystem::is_directory(second));
    EXPECT_EQ(TestHost::FileBytes(second / "inside.txt"), "kept");
    EXPECT_EQ(TestHost::FileBytes(first), kept);

    std::filesystem::remove_all(second);
    ASSERT_FALSE(ReportOnce(plugin));
    ExpectOneRecordAdded("", TestHost::FileBytes(second));
}

}  // namespace
}  // namespace Reliability
