// Every path vxhost takes on its command line may hold any character: the scenario file, the
// plug-in library and the data folder each lie in a folder whose name needs more than one code page
// (on Windows the arguments arrive as UTF-16 and reach the file system wide).
#include <gtest/gtest.h>

#include <string>

#include "sim/files/Files.h"
#include "tests/e2e/RunHost.h"

namespace E2e {
namespace {

struct FolderName {
    const char* label;
    const char* utf8;
};

const FolderName FolderNames[] = {
    {"Latin1", "Quai Zoé"}, {"Euro", "Prix €"}, {"Cyrillic", "Журнал"}, {"Cjk", "日誌 ログ"}, {"Emoji", "Fahrt 🚗"},
};

class UnicodePaths : public ::testing::TestWithParam<FolderName> {
protected:
    // folder/<name>/<what>
    std::filesystem::path In(const std::string& what) const {
        return folder_.Path() / VxHost::Utf8Path(GetParam().utf8) / what;
    }
    static std::string Text(const std::filesystem::path& path) { return VxHost::PathText(path); }

    TempFolder folder_;
};

TEST_P(UnicodePaths, ScenarioPluginAndDataFolderInTheFolder) {
    const std::filesystem::path plugin = In("plugin") / std::filesystem::path(VELOMARK_PLUGIN_PATH).filename();
    std::filesystem::create_directories(plugin.parent_path());
    std::filesystem::copy_file(VELOMARK_PLUGIN_PATH, plugin);
    const std::filesystem::path scenario = In("scenario") / "drive.json";
    std::filesystem::create_directories(scenario.parent_path());
    nlohmann::json s = SmallDrive();
    s["scenario"] = {{"name", "unicode"}, {"events", {{{"name", "Record"}, {"time", 0.5}, {"entries", nlohmann::json::array()}}}}};
    folder_.Write("drive.json", s.dump(2));
    std::filesystem::rename(folder_.Path() / "drive.json", scenario);

    const HostRun info = RunVxhost(folder_.Path(), {"info", "--plugin", Text(plugin)});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("Loaded: 8 event handlers"), std::string::npos) << info.output;

    // The editor saves the event's new entry into the scenario file where it lies.
    const HostRun edit = RunVxhost(folder_.Path(), {"edit", Text(scenario), "--event", "Record", "--select",
                                                    "Start Logs", "--plugin", Text(plugin)});
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    EXPECT_NE(TestHost::FileBytes(scenario).find(TestHost::LogCommandEventNameUtf8), std::string::npos);

    const std::filesystem::path data = In("data");
    const HostRun run =
        RunVxhost(folder_.Path(), {"run", Text(scenario), "--plugin", Text(plugin), "--data-folder", Text(data)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Written to a pipe, the messages are UTF-8 whatever the platform.
    EXPECT_NE(run.output.find("data folder " + Text(data)), std::string::npos) << run.output;
    const auto files = CsvFiles(data / "Log");
    ASSERT_EQ(files.size(), 1u) << run.output;
    EXPECT_EQ(ReadLines(files[0]).size(), 1u + 6) << run.output;  // header, steps 5 to 10
    EXPECT_NE(run.output.find(Text(files[0])), std::string::npos) << run.output;
}

// A plug-in that is not there is named in the message with every character of its path.
TEST_P(UnicodePaths, AMissingPluginIsNamedInFull) {
    const std::filesystem::path plugin = In("plugin") / "missing.dll";
    const HostRun info = RunVxhost(folder_.Path(), {"info", "--plugin", Text(plugin)});
    EXPECT_EQ(info.exitCode, 3) << info.output;
    EXPECT_NE(info.output.find("cannot load plug-in " + Text(plugin)), std::string::npos) << info.output;
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodePaths, ::testing::ValuesIn(FolderNames),
                         [](const auto& name) { return std::string(name.param.label); });

}  // namespace
}  // namespace E2e
