// The log files as the built plug-in library writes them for a host: started by a scenario
// entry, fed by the log server.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <vector>

#include "tests/export/PluginFixture.h"
#include "tests/support/LogCommandEventName.h"
#include "tests/support/PluginUnderTest.h"

namespace {

using namespace ExportTests;
namespace fs = std::filesystem;

// Runs the plug-in against a recording host whose data folder is a scratch folder, then checks the
// CSV files left there. The folder is set before the plug-in is loaded, and the plug-in is
// unloaded while host and folder still exist. A test starts output with one Entry, feeds reports
// through the host's log server, stops with a second Entry and only then reads the files.
class LibraryExport : public testing::Test {
protected:
    LibraryExport() {
        host.app->dataFolder = folder.Path().u16string();
        plugin.LoadPlugin();
    }
    ~LibraryExport() override { plugin.UnloadPlugin(); }

    void Entry(std::uint8_t profile, std::uint8_t outputOn) {
        const std::uint8_t status[2] = {profile, outputOn};
        host.Fire<Vx::VxEvent::PluginEventFired>(std::u16string(TestHost::LogCommandEventName), status, 2);
    }
    std::vector<fs::path> LogFiles() const {
        // The directory iterator throws when the Log folder does not exist, and its order is
        // unspecified, so tests check the count before using files[0].
        std::vector<fs::path> files;
        // The CSV files, not their metadata files.
        for (const auto& entry : fs::directory_iterator(folder.Path() / "Log"))
            if (entry.path().extension() == ".csv") files.push_back(entry.path());
        return files;
    }

    TestHost::RecordingHost host;
    TestHost::ScratchFolder folder{"velomark-library-export"};
    VxHost::PluginLibrary& plugin = TestHost::OpenPluginUnderTest();
};

TEST_F(LibraryExport, ALoggingRunWritesTheHeaderAndOneRecordPerReportedCar) {
    Entry(0, 1);
    host.logServer()->Report(host.drivenCar.get(), 0);
    host.logServer()->Report(host.MakeObject(9).get(), 0);
    host.logServer()->Report(host.drivenCar.get(), 1);
    Entry(0, 0);

    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(Log_\d{14}_Main_0__\.csv)")))
        << files[0];
    const auto lines = Split(TestHost::FileBytes(files[0]), Platform::LineBreak);
    // Three line ends give four pieces: header, car record, the empty line of the object that is
    // no car, and the empty rest after the last break. The report with 1 adds no line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Header);
    EXPECT_EQ(TestHost::WithoutTime(lines[1]), DefaultCarRecord);
    EXPECT_EQ(lines[2], "") << "an object that is no car instance";
    EXPECT_EQ(lines[3], "");
}

TEST_F(LibraryExport, TwoStartsInOneSecondAppendToOneFile) {
    // The clock is the library's own; a run that straddles a second is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Clears what the previous attempt left, so that two files can only come from this
        // attempt's two starts. If all five attempts give two, the count check below fails.
        fs::remove_all(folder.Path() / "Log");
        Entry(0, 1);
        host.logServer()->Report(host.drivenCar.get(), 0);
        Entry(0, 0);
        Entry(0, 1);
        host.logServer()->Report(host.drivenCar.get(), 0);
        Entry(0, 0);
        if (LogFiles().size() == 1) break;
    }
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto lines = Split(TestHost::FileBytes(files[0]), Platform::LineBreak);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Header);
    EXPECT_NE(lines[2], Header) << "the second run appends without a header";
}

}  // namespace
