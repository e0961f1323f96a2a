// The metadata file beside the log file when something is wrong: something else at its name or at
// its lock's or temporary file's, what a killed writer left, every file operation failing in turn,
// several processes starting at once. Logging never changes and nothing is raised; the metadata file
// is whole or absent, never half, and nothing outside the Log folder is touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/LocalClock.h"
#include "tests/reliability/LoggingPlugin.h"
#include "tests/reliability/Tmpfs.h"
#include "tests/support/FaultyFileCalls.h"
#include "tests/support/ScratchFolder.h"

namespace Reliability {
namespace {

using TestHost::FaultMode;
using TestHost::ScopedFaultyFileCalls;

namespace fs = std::filesystem;

Platform::LocalDateTime FixedNow() { return {2026, 12, 31, 12, 0, 0, 0}; }

fs::path JsonOf(fs::path csv) { return csv.replace_extension(".json"); }

// Once the loaded plug-in's writer has done what it was handed.
void Settle() {
    if (VelomarkPluginMain::VelomarkPlugin) A::SettleMetadata(A::Plugin());
}

// The metadata as it stands once the writer is done.
std::string MetadataBytes(const fs::path& file) {
    Settle();
    return TestHost::FileBytes(file);
}

nlohmann::json Parsed(const fs::path& file) {
    Settle();
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return nullptr;
    return nlohmann::json::parse(TestHost::FileBytes(file), nullptr, false);
}

// The log's lines without their Time, for comparing two drives.
std::vector<std::string> Untimed(const fs::path& csv) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(TestHost::FileBytes(csv))) lines.push_back(WithoutTime(line));
    return lines;
}

// A start and a stop around three records, the way each test drives the plug-in; nothing raised.
void Drive(LoggingPlugin& plugin) {
    ASSERT_NO_THROW(A::BeginLogging(A::Plugin()));
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(ReportOnce(plugin));
    ASSERT_NO_THROW(A::EndLogging(A::Plugin()));
    Settle();
}

class Metadata : public ::testing::Test {
protected:
    const Platform::ScopedLocalClock clock{FixedNow};
    TestHost::ScratchFolder folder{"velomark-metadata"};
};

// Another host logging into the same file started after this run and wrote its first record
// sooner, so it was listed first: this run still goes before it, the runs in the order they started.
TEST_F(Metadata, ARunListedAfterOneThatStartedLaterGoesBeforeIt) {
    LoggingPlugin plugin(folder.Path() / "data");
    ASSERT_FALSE(ReportOnce(plugin));  // the first run, listed from line 2, one record long
    A::EndLogging(A::Plugin());
    const fs::path json = JsonOf(plugin.File());
    nlohmann::json meta = Parsed(json);
    ASSERT_TRUE(meta.is_object());
    ASSERT_NO_THROW(A::BeginLogging(A::Plugin()));  // starts at line 3
    Settle();
    // The other host's run: started later (at line 40), listed before this run's first record.
    nlohmann::json other = meta["runs"][0];
    other["startLine"] = 40;
    other["startUtc"] = "2099-01-01T00:00:00.000000Z";
    other.erase("stopUtc");
    other.erase("stopTime");
    other.erase("stopCause");
    meta["runs"].push_back(other);
    std::ofstream(json) << meta.dump(2) << "\n";
    ASSERT_FALSE(ReportOnce(plugin));
    ASSERT_NO_THROW(A::EndLogging(A::Plugin()));
    const nlohmann::json after = Parsed(json);
    ASSERT_EQ(after["runs"].size(), 3u) << after.dump();
    EXPECT_EQ(after["runs"][0]["startLine"], 2);
    EXPECT_EQ(after["runs"][1]["startLine"], 3);
    EXPECT_EQ(after["runs"][2]["startLine"], 40);
    EXPECT_TRUE(after["runs"][1].contains("stopUtc")) << "the stop found its run in its new place";
}

TEST_F(Metadata, SomethingElseAtItsNamesLeavesLoggingAsItIsAndIsNotTouched) {
    // The log as a drive leaves it with nothing in the way.
    std::vector<std::string> reference;
    {
        LoggingPlugin plugin(folder.Path() / "reference");
        A::EndLogging(A::Plugin());
        Drive(plugin);
        reference = Untimed(plugin.File());
    }
    const fs::path outside = folder.Path() / "outside.json";
    struct Case {
        const char* label;
        const char* suffix;  // after the metadata file's name
        std::function<void(const fs::path&)> place;
        std::function<void(const fs::path&)> check;  // of the thing at the name afterwards
        bool listed;
    };
    const auto isFifo = [](const fs::path& at) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at))); };
    const auto outsideUnchanged = [&](const fs::path& at) {
        EXPECT_TRUE(fs::is_symlink(at));
        EXPECT_EQ(TestHost::FileBytes(outside), "{\"mine\": true}\n");
    };
    const auto danglingStays = [&](const fs::path& at) {
        EXPECT_TRUE(fs::is_symlink(at));
        EXPECT_FALSE(fs::exists(folder.Path() / "nowhere")) << "created through the link";
    };
    const Case cases[] = {
        {"a FIFO", "", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }, isFifo, false},
        {"a directory", "", [](const fs::path& at) { fs::create_directory(at); },
         [](const fs::path& at) { EXPECT_TRUE(fs::is_directory(at) && fs::is_empty(at)); }, false},
        {"a link that leads nowhere", "", [&](const fs::path& at) { fs::create_symlink(folder.Path() / "nowhere", at); },
         danglingStays, false},
        {"a link to a file outside", "", [&](const fs::path& at) { fs::create_symlink(outside, at); }, outsideUnchanged, false},
        {"a link to a file outside at the lock's name", ".lock", [&](const fs::path& at) { fs::create_symlink(outside, at); },
         outsideUnchanged, false},
        {"a FIFO at the lock's name", ".lock", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }, isFifo, false},
        {"a directory at the lock's name", ".lock", [](const fs::path& at) { fs::create_directory(at); },
         [](const fs::path& at) { EXPECT_TRUE(fs::is_directory(at) && fs::is_empty(at)); }, false},
        {"a directory at the temporary name", ".tmp", [](const fs::path& at) { fs::create_directory(at); },
         [](const fs::path& at) { EXPECT_TRUE(fs::is_directory(at) && fs::is_empty(at)); }, false},
        {"a FIFO at the temporary name", ".tmp", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         [](const fs::path& at) { EXPECT_FALSE(fs::exists(fs::symlink_status(at))); }, true},
        {"a link that leads nowhere at the temporary name", ".tmp",
         [&](const fs::path& at) { fs::create_symlink(folder.Path() / "nowhere", at); },
         [&](const fs::path& at) {
             EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
             EXPECT_FALSE(fs::exists(folder.Path() / "nowhere")) << "created through the link";
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestHost::WriteBytes(outside, "{\"mine\": true}\n");
        LoggingPlugin plugin(folder.Path() / ("data" + std::to_string(n++)));
        A::EndLogging(A::Plugin());
        const fs::path json = JsonOf(plugin.File());
        fs::remove(json);
        fs::path at = json;
        at += c.suffix;
        c.place(at);
        Drive(plugin);
        EXPECT_EQ(Untimed(plugin.File()), reference) << "the log changed";
        c.check(at);
        if (c.listed) {
            const nlohmann::json m = Parsed(json);
            ASSERT_TRUE(m.is_object());
            EXPECT_EQ(m["runs"].size(), 1u);
        } else if (*c.suffix) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(json))) << "listed without its lock or temporary file";
        }
        for (const char* other : {".lock", ".tmp"}) {
            if (c.suffix != std::string(other)) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(json.string() + other))) << other;
            }
        }
    }
}

TEST_F(Metadata, ASecondRunInTheFileKeepsTheFirstAsItWasWritten) {
    LoggingPlugin plugin(folder.Path() / "data");
    for (int i = 0; i < 2; ++i) ASSERT_FALSE(ReportOnce(plugin));
    A::EndLogging(A::Plugin());
    const fs::path json = JsonOf(plugin.File());
    const nlohmann::json first = Parsed(json);
    ASSERT_EQ(first["runs"].size(), 1u);
    const std::string written = TestHost::FileBytes(json);
    Drive(plugin);
    const nlohmann::json both = Parsed(json);
    ASSERT_EQ(both["runs"].size(), 2u);
    EXPECT_EQ(both["runs"][0], first["runs"][0]);
    EXPECT_EQ(both["runs"][1]["startLine"], 4) << "after the header and the first run's two records";
    // Byte for byte: everything up to the end of the first run's entry.
    const std::size_t end = written.rfind("\n    }");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(TestHost::FileBytes(json).substr(0, end + 6), written.substr(0, end + 6));
}

// A start while logging is on ends the run before it: that run gets its stop, the new one is added.
TEST_F(Metadata, ARestartStopsTheRunBeforeIt) {
    LoggingPlugin plugin(folder.Path() / "data");
    ASSERT_FALSE(ReportOnce(plugin));
    ASSERT_NO_THROW(A::BeginLogging(A::Plugin()));
    ASSERT_FALSE(ReportOnce(plugin));
    const nlohmann::json m = Parsed(JsonOf(plugin.File()));
    ASSERT_EQ(m["runs"].size(), 2u) << m;
    EXPECT_TRUE(m["runs"][0].contains("stopUtc") && m["runs"][0].contains("stopTime")) << m;
    EXPECT_EQ(m["runs"][0]["stopCause"], nlohmann::json({{"kind", "startWhileLogging"}})) << m;
    EXPECT_FALSE(m["runs"][1].contains("stopUtc")) << "still logging";
    EXPECT_EQ(m["runs"][1]["startLine"], 3);
}

TEST_F(Metadata, WhatAKilledWriterLeftIsTakenOverAndNeverReadAsTheMetadata) {
    LoggingPlugin plugin(folder.Path() / "data");
    ASSERT_FALSE(ReportOnce(plugin));
    A::EndLogging(A::Plugin());
    const fs::path json = JsonOf(plugin.File());
    const nlohmann::json before = Parsed(json);
    ASSERT_EQ(before["runs"].size(), 1u);
    // A writer killed after it had written half its copy, holding the lock file.
    TestHost::WriteBytes(json.string() + ".tmp", R"({"format": "velomark-log-metadata", "runs": [)");
    TestHost::WriteBytes(json.string() + ".lock", "");
    Drive(plugin);
    const nlohmann::json after = Parsed(json);
    ASSERT_TRUE(after.is_object());
    ASSERT_EQ(after["runs"].size(), 2u);
    EXPECT_EQ(after["runs"][0], before["runs"][0]);
    EXPECT_FALSE(fs::exists(json.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(json.string() + ".lock"));
}

// Each file operation of a start, a record and a stop failed in turn, once and from then on: nothing
// is raised but the record's own failure, the log stays whole, and the metadata file is the old one
// or the new one. The writer is let finish after each step, so that the operations come in one order.
TEST_F(Metadata, EveryFailingFileOperationLeavesTheMetadataWholeOrAsItWas) {
    for (const FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(Name(mode)) + ", operation " + std::to_string(nth));
            const fs::path data = folder.Path() / ("data-" + std::to_string(static_cast<int>(mode)) + "-" + std::to_string(nth));
            LoggingPlugin plugin(data);
            ASSERT_FALSE(ReportOnce(plugin));
            A::EndLogging(A::Plugin());
            const fs::path json = JsonOf(plugin.File());
            const std::string before = MetadataBytes(json);
            bool hit = false;
            {
                ScopedFaultyFileCalls faults;
                faults.Arm(nth, mode, ENOSPC);
                ASSERT_NO_THROW(A::BeginLogging(A::Plugin()));
                Settle();
                static_cast<void>(ReportOnce(plugin));
                Settle();
                ASSERT_NO_THROW(A::EndLogging(A::Plugin()));
                Settle();
                hit = faults.Hit();
            }
            const std::string after = TestHost::FileBytes(json);
            const nlohmann::json m = nlohmann::json::parse(after, nullptr, false);
            ASSERT_TRUE(m.is_object()) << after;
            const std::size_t runs = m["runs"].size();
            EXPECT_TRUE(after == before || runs == 2) << after;
            if (runs == 2) {
                EXPECT_EQ(m["runs"][1].contains("stopUtc"), m["runs"][1].contains("stopTime"));
            }
            A::BeginLogging(A::Plugin());
            ASSERT_FALSE(ReportOnce(plugin)) << "logging after the fault";
            EXPECT_EQ(LogFileFault(TestHost::FileBytes(plugin.File())), "");
            if (!hit) break;  // this mode's operations are all tried
            if (nth > 200) FAIL() << "no end to the operations";
        }
    }
}

// Fills the file system's free blocks with one file; returns it.
fs::path UseUpBlocks(const fs::path& folder) {
    const fs::path filler = folder / "filler";
    std::FILE* out = std::fopen(filler.c_str(), "wb");
    if (!out) return filler;
    std::setvbuf(out, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), out) == block.size()) {
    }
    std::fclose(out);
    return filler;
}

// A file system without a free block, then without a free inode: the records still go into the
// room the log file's last block has, and the metadata file stays as it was, whole.
TEST_F(Metadata, AFullFileSystemLeavesTheMetadataAsItWasAndLoggingGoesOn) {
    Tmpfs mount(folder.Path() / "data", "size=256k,nr_inodes=64");
    SKIP_UNLESS_MOUNTED(mount);
    LoggingPlugin plugin(folder.Path() / "data");
    ASSERT_FALSE(ReportOnce(plugin));
    const fs::path json = JsonOf(plugin.File());
    Settle();
    const fs::path filler = UseUpBlocks(folder.Path() / "data");
    for (const char* full : {"no free block", "no free inode"}) {
        SCOPED_TRACE(full);
        const std::string before = MetadataBytes(json);
        ASSERT_EQ(Parsed(json)["runs"].size(), 1u);
        const std::string log = TestHost::FileBytes(plugin.File());
        ASSERT_NO_THROW(A::EndLogging(A::Plugin()));
        ASSERT_NO_THROW(A::BeginLogging(A::Plugin()));
        ASSERT_FALSE(ReportOnce(plugin)) << "the record did not fit the log file's last block";
        EXPECT_EQ(MetadataBytes(json), before);
        EXPECT_EQ(LogFileFault(TestHost::FileBytes(plugin.File())), "");
        EXPECT_EQ(Lines(TestHost::FileBytes(plugin.File())).size(), Lines(log).size() + 1);
        EXPECT_FALSE(fs::exists(json.string() + ".tmp"));
        EXPECT_FALSE(fs::exists(json.string() + ".lock"));
        // Room for the blocks again, none for a new file.
        fs::remove(filler);
        for (int i = 0;; ++i) {
            std::FILE* out = std::fopen((folder.Path() / "data" / ("inode" + std::to_string(i))).c_str(), "wb");
            if (!out) break;
            std::fclose(out);
        }
    }
}

// Processes that start logging into the same name at one instant each list their run once: none is lost to another's replacement of the file.
TEST_F(Metadata, SeveralProcessesStartingAtOnceEachListTheirRunOnce) {
    constexpr int Processes = 4, Rounds = 8;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path data = folder.Path() / ("data" + std::to_string(round));
        fs::create_directories(data / "Log");
        const std::vector<int> statuses = RunProcessesTogether(Processes, [&](const std::function<void()>& go) {
            LoggingPlugin plugin(data);
            plugin.Report();
            A::EndLogging(A::Plugin());
            go();
            A::BeginLogging(A::Plugin());
            plugin.Report();
            return 0;
        });
        for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::vector<fs::path> jsons;
        for (const auto& entry : fs::directory_iterator(data / "Log")) {
            if (entry.path().extension() == ".json") {
                jsons.push_back(entry.path());
            } else {
                EXPECT_EQ(entry.path().extension(), ".csv") << "left behind: " << entry.path();
            }
        }
        ASSERT_EQ(jsons.size(), 1u);
        const nlohmann::json m = Parsed(jsons[0]);
        ASSERT_EQ(m["runs"].size(), 2u * Processes) << m;
        for (const auto& run : m["runs"]) EXPECT_TRUE(run.contains("stopUtc")) << run;
    }
}

// A host that exits right after a stop without unloading the plug-in still has the stop in the
// metadata: the writer's last jobs are done as the library goes.
TEST_F(Metadata, AHostThatExitsRightAfterAStopWithoutUnloadingLosesNothing) {
    constexpr int Processes = 8;
    const fs::path data = folder.Path() / "data";
    fs::create_directories(data / "Log");
    const std::vector<int> statuses = RunProcessesTogether(Processes, [&](const std::function<void()>& go) -> int {
        go();
        // Never destroyed: the host neither unloads the plug-in nor tears its own objects down.
        auto* plugin = new LoggingPlugin(data);
        plugin->Report();
        A::EndLogging(A::Plugin());
        std::exit(0);
    });
    for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::size_t runs = 0;
    for (const auto& entry : fs::directory_iterator(data / "Log")) {
        if (entry.path().extension() != ".json") continue;
        const nlohmann::json m = Parsed(entry.path());
        ASSERT_TRUE(m.is_object()) << entry.path();
        for (const auto& run : m["runs"]) {
            EXPECT_TRUE(run.contains("stopUtc")) << run;
            EXPECT_FALSE(run.contains("stopCause")) << "stopped through the test's own call, with no cause";
            ++runs;
        }
    }
    EXPECT_EQ(runs, static_cast<std::size_t>(Processes));
}

}  // namespace
}  // namespace Reliability
