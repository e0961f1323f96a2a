// A data folder deep enough that the log files' full names pass 260 characters (the limit of a
// Windows path in its short form) is written by the plug-in and listed by vxhost's summary.
#include <gtest/gtest.h>

#include <string>

#include "platform/FileSystem.h"
#include "platform/Utf.h"
#include "sim/files/Files.h"
#include "tests/e2e/RunHost.h"

namespace E2e {
namespace {

TEST(LongDataFolder, IsWrittenAndListedWithItsLines) {
    TempFolder folder;
    std::filesystem::path data = folder.Path();
    for (char c = 'a'; c < 'h'; ++c) data /= "folder_" + std::string(40, c);
    nlohmann::json s = SmallDrive();
    s["scenario"] = {{"name", "long"}, {"events", {LogEntryEvent(0.5, 0, 1)}}};
    folder.Write("drive.json", s.dump(2));
    const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", VxHost::PathText(data)});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // "CSV files written:", then the one file with its lines (header, steps 5 to 10).
    const std::string listed = "CSV files written:\n  ";
    const auto from = run.output.find(listed);
    ASSERT_NE(from, std::string::npos) << run.output;
    const auto to = run.output.find("  7 lines\n", from);
    ASSERT_NE(to, std::string::npos) << run.output;
    const std::string file = run.output.substr(from + listed.size(), to - from - listed.size());
    EXPECT_EQ(file.rfind(VxHost::PathText(data / "Log" / "Log_"), 0), 0u) << file;
    EXPECT_GT(file.size(), 300u);
    // Through the system's calls as the plug-in makes them (on Windows, the extended-length form).
    EXPECT_TRUE(Platform::FileExists(Platform::FromUtf8(file))) << file;
}

}  // namespace
}  // namespace E2e
