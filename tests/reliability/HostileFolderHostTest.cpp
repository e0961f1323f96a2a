// The hostile Log folder met through the built vxhost and plug-in, as a user meets it: things planted
// at the names the next seconds' files would get, a file-size limit with SIGXFSZ at its default
// action, and three hosts logging into one folder at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "tests/e2e/RunHost.h"
#include "tests/reliability/LoggingPlugin.h"

namespace Reliability {
namespace {

namespace fs = std::filesystem;
using E2e::HostRun;
using E2e::RunVxhost;

// Logging from the first step to the end of the drive; cars of traffic besides the driven one.
nlohmann::json LoggedDrive(int cars, int stepsPerSecond) {
    nlohmann::json s = E2e::SmallDrive();
    s["stepsPerSecond"] = stepsPerSecond;
    for (int i = 2; i <= cars; ++i)
        s["instances"].push_back({{"id", i}, {"model", "Van"}, {"road", "Main"}, {"lane", 1 + i % 2},
                                  {"startDistance", 10 * i}, {"speedProfile", {{{"time", 0}, {"speed", 50}}}}});
    s["scenario"] = {{"name", "log"}, {"events", {E2e::LogEntryEvent(0, 0, 1)}}};
    return s;
}

// The names the file of a drive started now may get: one per second from a second ago on.
std::vector<std::string> NextNames(int seconds) {
    std::vector<std::string> names;
    const std::time_t now = std::time(nullptr);
    for (int i = -1; i < seconds; ++i) {
        const std::time_t at = now + i;
        std::tm local{};
        localtime_r(&at, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
        names.push_back("Log_" + std::string(stamp) + "_Main_0__.csv");
    }
    return names;
}

int ExceptionsReported(const HostRun& run) {
    const std::string marker = "Exceptions from the plug-in: ";
    const std::size_t at = run.output.find(marker);
    return at == std::string::npos ? -1 : std::stoi(run.output.substr(at + marker.size()));
}

class HostileFolderThroughTheHost : public ::testing::Test {
protected:
    HostileFolderThroughTheHost() {
        fs::create_directories(log);
        folder.Write("drive.json", LoggedDrive(3, 10).dump());
    }
    // A drive that hangs fails by the timeout (exit status 124) rather than stopping the tests.
    HostRun Run() const { return RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}, "timeout 60 "); }

    E2e::TempFolder folder;
    const fs::path log = folder.Path() / "data" / "Log";
    const std::vector<std::string> names = NextNames(6);
};

TEST_F(HostileFolderThroughTheHost, FifosAtTheNamesEndNoDriveAndReceiveNothing) {
    for (const std::string& name : names) ASSERT_EQ(::mkfifo((log / name).c_str(), 0666), 0);
    const HostRun run = Run();
    ASSERT_NE(run.exitCode, 124) << "the drive hung on a FIFO";
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_GT(ExceptionsReported(run), 0) << run.output;
    EXPECT_EQ(E2e::FailedRecordReason(run.output, log, "open for appending"), E2e::SystemReason(ENXIO)) << run.output;
    for (const std::string& name : names) EXPECT_TRUE(fs::is_fifo(log / name)) << name;
}

// The first CSV file that appears in folder within the time, or an empty path.
fs::path FirstCsvWithin(const fs::path& folder, std::chrono::seconds time) {
    const auto giveUp = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".csv") return entry.path();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Puts a new FIFO (first) or an empty regular file in place of whatever stands at name.
void SwapIn(const fs::path& name, bool fifo) {
    const fs::path spare = name.parent_path() / (fifo ? ".spare-fifo" : ".spare-file");
    if (fifo)
        ASSERT_EQ(::mkfifo(spare.c_str(), 0666), 0);
    else
        std::ofstream(spare) << "";
    fs::rename(spare, name);
}

// A FIFO swapped in at the log's name while the drive runs, and left there: the records meeting it
// fail, and the summary after the drive neither waits on it nor counts it, but names it.
TEST_F(HostileFolderThroughTheHost, AFifoSwappedInAtTheLogsNameIsNamedNotWaitedOn) {
    nlohmann::json drive = LoggedDrive(3, 10);
    drive["duration"] = 2;
    folder.Write("drive.json", drive.dump());
    fs::path swapped;
    std::thread swapper([&] {
        swapped = FirstCsvWithin(log, std::chrono::seconds(30));
        if (!swapped.empty()) SwapIn(swapped, true);
    });
    const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data", "--realtime"}, "timeout 60 ");
    swapper.join();
    ASSERT_NE(run.exitCode, 124) << "vxhost hung after the drive: " << run.output;
    ASSERT_FALSE(swapped.empty()) << run.output;
    ASSERT_TRUE(fs::is_fifo(swapped));
    EXPECT_NE(run.output.find("Drive finished"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(swapped.filename().string() + "  not counted: a FIFO, not a regular file\n"), std::string::npos)
        << run.output;
}

// A FIFO and a file swapped at the log's name over and over while drives end, so that the summary
// meets a FIFO between listing a name and opening it: no run may wait on it.
TEST_F(HostileFolderThroughTheHost, AFifoSwappedInAndOutWhileTheDriveEndsNeverHangsTheHost) {
    folder.Write("drive.json", LoggedDrive(20, 100).dump());
    for (int attempt = 0; attempt < 6; ++attempt) {
        fs::remove_all(log);
        fs::create_directories(log);
        std::atomic<bool> ended{false};
        std::thread swapper([&] {
            const fs::path name = FirstCsvWithin(log, std::chrono::seconds(30));
            for (bool fifo = true; !name.empty() && !ended.load(); fifo = !fifo) SwapIn(name, fifo);
        });
        const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}, "timeout 30 ");
        ended = true;
        swapper.join();
        ASSERT_NE(run.exitCode, 124) << "vxhost hung after the drive in attempt " << attempt << ": " << run.output;
        EXPECT_NE(run.output.find("CSV files written:"), std::string::npos) << run.output;
    }
}

TEST_F(HostileFolderThroughTheHost, LinksThatLeadNowhereCreateNothingWhereTheyPoint) {
    const fs::path elsewhere = folder.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    for (const std::string& name : names) fs::create_symlink(elsewhere / name, log / name);
    const HostRun run = Run();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_GT(ExceptionsReported(run), 0) << run.output;
    EXPECT_EQ(E2e::FailedRecordReason(run.output, log, "create"), E2e::SystemReason(EEXIST)) << run.output;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a link's target was created";
}

// Someone else's files, each without a line break at its end, at the names themselves and reached
// through links: the drive appends to the one its name hits, and no byte that was there changes.
TEST_F(HostileFolderThroughTheHost, ForeignFilesAreAppendedToAndKeepEveryByte) {
    const fs::path elsewhere = folder.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    const std::string foreign = "someone else's\nlast line without a line break";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const fs::path file = i % 2 ? elsewhere / names[i] : log / names[i];
        std::ofstream(file, std::ios::binary) << foreign;
        if (i % 2) fs::create_symlink(file, log / names[i]);
    }
    const HostRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    int appended = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string bytes = TestHost::FileBytes(i % 2 ? elsewhere / names[i] : log / names[i]);
        EXPECT_EQ(bytes.compare(0, foreign.size(), foreign), 0) << names[i];
        if (bytes.size() > foreign.size()) ++appended;
    }
    EXPECT_GE(appended, 1) << "no planted name was hit: " << run.output;
}

TEST_F(HostileFolderThroughTheHost, AFileSizeLimitEndsNoHostAndLeavesOnlyWholeLines) {
    folder.Write("drive.json", LoggedDrive(20, 30).dump());
    const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}, "ulimit -f 64; ");
    ASSERT_NE(run.exitCode, -1) << "vxhost was ended by a signal: " << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_GT(ExceptionsReported(run), 0) << run.output;
    EXPECT_EQ(E2e::FailedRecordReason(run.output, log, "write to"), E2e::SystemReason(EFBIG)) << run.output;
    const auto files = E2e::CsvFiles(log);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LE(fs::file_size(files[0]), 64u * 1024u);
    EXPECT_EQ(LogFileFault(TestHost::FileBytes(files[0])), "");
}

// What stands at the metadata's name and the plug-in leaves alone (a link to someone's metadata, a
// file of ours over the size it reads back) is read the same way by the summary: it never reports
// the runs found there as the drive's, and says that this drive's run is not listed.
TEST_F(HostileFolderThroughTheHost, TheSummarySaysWhenTheMetadataHoldsNoRunOfThisDrive) {
    const std::string earlier = R"({"startUtc": "2025-03-14T09:15:02.123456Z", "startLocal": "2025-03-14T10:15:02.123456+01:00",
        "monotonicStart": 1.5, "counterFrequency": 1000000000, "startLine": 2, "stopUtc": "2025-03-14T09:15:03.123456Z", "stopTime": 1})";
    const std::string document = R"({"format": "velomark-log-metadata", "formatVersion": 1,
        "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "V"}, "csv": "x.csv", "road": "Main",
        "driverIndex": 0, "session": "", "runs": [)" + earlier + "," + earlier + "," + earlier + "]}";
    const fs::path outside = folder.Path() / "outside.json";
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> plant;
        const char* note;
    };
    const Case cases[] = {
        {"a link to someone's metadata", [&](const fs::path& json) { fs::create_symlink(outside, json); },
         "(a link, which the plug-in does not follow); no run of this drive is listed"},
        {"a file over the size read back",
         [&](const fs::path& json) {
             std::ofstream(json, std::ios::binary) << document << std::string((std::size_t{4} << 20) + 1, ' ');
         },
         "(over 4 MiB, which the plug-in leaves alone); no run of this drive is listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(log);
        fs::create_directories(log);
        std::ofstream(outside, std::ios::binary) << document;
        for (const std::string& name : NextNames(6)) c.plant((log / name).replace_extension(".json"));
        const HostRun run = Run();
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("    metadata: not valid ") + c.note), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("3 runs"), std::string::npos) << "the old runs reported as the drive's: " << run.output;
        EXPECT_EQ(TestHost::FileBytes(outside), document) << "written through the link";
    }
}

// Three hosts started together into one data folder usually name the same file (the same second);
// a start that straddles a second boundary splits them, so it is tried again. Either way every
// record arrives, each file has one header, as its first line, and every line is whole.
TEST(SeveralHosts, LoggingIntoOneFolderAtOnceLoseNoRecordAndWriteOneHeaderPerFile) {
    const std::string drive = LoggedDrive(20, 30).dump();
    E2e::TempFolder alone;
    alone.Write("drive.json", drive);
    ASSERT_EQ(RunVxhost(alone.Path(), {"run", "drive.json", "--data-folder", "data"}).exitCode, 0);
    const auto aloneFiles = E2e::CsvFiles(alone.Path() / "data" / "Log");
    ASSERT_EQ(aloneFiles.size(), 1u);
    const std::size_t records = Lines(TestHost::FileBytes(aloneFiles[0])).size() - 1;
    ASSERT_GT(records, 500u);

    for (int attempt = 0; attempt < 3; ++attempt) {
        E2e::TempFolder folder;
        folder.Write("drive.json", drive);
        std::array<HostRun, 3> runs;
        std::vector<std::thread> hosts;
        for (HostRun& run : runs)
            hosts.emplace_back([&] { run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}); });
        for (std::thread& host : hosts) host.join();
        for (const HostRun& run : runs) ASSERT_EQ(run.exitCode, 0) << run.output;

        const auto files = E2e::CsvFiles(folder.Path() / "data" / "Log");
        std::size_t lines = 0;
        for (const fs::path& file : files) {
            const std::string text = TestHost::FileBytes(file);
            EXPECT_EQ(LogFileFault(text), "") << file;
            lines += Lines(text).size() - 1;
        }
        EXPECT_EQ(lines, 3 * records);
        if (files.size() == 1) return;
    }
    GTEST_SKIP() << "the three hosts never named the same file";
}

}  // namespace
}  // namespace Reliability
