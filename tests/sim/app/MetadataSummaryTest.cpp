// The run summary's word on each CSV file's metadata file: named with its runs, missing, or not
// valid with the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "sim/app/MetadataSummary.h"
#include "tests/support/ScratchFolder.h"

namespace VxHost {
namespace {

const std::string OneRun = R"({"startUtc": "2025-03-14T09:15:02.123456Z", "startLocal": "2025-03-14T10:15:02.123456+01:00",
    "monotonicStart": 81234.5, "counterFrequency": 1000000000, "startLine": 2)";
const std::string Start = R"({"format": "velomark-log-metadata", "formatVersion": 1,
    "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "V"},
    "csv": "Log.csv", "road": "Main", "driverIndex": 0, "session": "", "runs": [)";

TEST(MetadataSummary, NamesTheFileWithItsRunsOrSaysWhatIsWrong) {
    const struct {
        const char* label;
        std::optional<std::string> json;
        std::string note;
    } cases[] = {
        {"two runs, one stopped", Start + OneRun + R"(, "stopUtc": "2025-03-14T09:15:08.153456Z", "stopTime": 6.03}, )" + OneRun + "}]}",
         "metadata: Log.json, 2 runs (1 stopped in order)"},
        {"no runs yet", Start + "]}", "metadata: Log.json, 0 runs (0 stopped in order)"},
        {"none", std::nullopt, "metadata: missing"},
        {"torn", Start + OneRun, "metadata: not valid (not JSON)"},
        {"someone else's", R"({"format": "other"})", "metadata: not valid (\"format\" is not \"velomark-log-metadata\")"},
        {"half a stop", Start + OneRun + R"(, "stopTime": 1}]})", "metadata: not valid (run 1: one stop field without the other)"},
        {"no start line", Start + R"({"startUtc": "2025-03-14T09:15:02.123456Z", "startLocal": "2025-03-14T10:15:02.123456+01:00",
            "monotonicStart": 1, "counterFrequency": 10}]})", "metadata: not valid (run 1: no \"startLine\")"},
        {"UTC without Z", Start + R"({"startUtc": "2025-03-14T09:15:02.123456", "startLocal": "2025-03-14T10:15:02.123456+01:00",
            "monotonicStart": 1, "counterFrequency": 10, "startLine": 2}]})", "metadata: not valid (run 1: no \"startUtc\")"},
    };
    for (const auto& c : cases) {
        TestHost::ScratchFolder folder("vxhost-metadata-note");
        std::ofstream(folder.Path() / "Log.csv") << "header\n";
        if (c.json) std::ofstream(folder.Path() / "Log.json", std::ios::binary) << *c.json;
        EXPECT_EQ(MetadataNote(folder.Path() / "Log.csv"), c.note) << c.label;
    }
}

TEST(MetadataSummary, ADirectoryAtTheNameIsNoMetadata) {
    TestHost::ScratchFolder folder("vxhost-metadata-note");
    std::filesystem::create_directory(folder.Path() / "Log.json");
    EXPECT_EQ(MetadataNote(folder.Path() / "Log.csv"), "metadata: not valid (a folder, not a file)");
}

}  // namespace
}  // namespace VxHost
