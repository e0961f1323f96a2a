// The run summary's word on each CSV file's metadata file: named with its runs, missing, or not
// valid with the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "sim/app/MetadataSummary.h"
#include "tests/support/ScratchFolder.h"

namespace VxHost {
namespace {

// Puts a Log.json, or something else at that name, into a scratch folder and compares the sentence
// MetadataNote returns for the Log.csv beside it. The JSON texts are built from two open
// fragments: Start stops inside the "runs" array and OneRun inside a run object, so a case can
// close them, extend them or leave them torn. The drive's start is passed as 09:15:00, two seconds
// before OneRun's start, which makes OneRun a run of this drive. One test takes its cases from the
// schema file instead of a table.
const std::string OneRun = R"({"startUtc": "2025-03-14T09:15:02.123456Z", "startLocal": "2025-03-14T10:15:02.123456+01:00",
    "monotonicStart": 81234.5, "counterFrequency": 1000000000, "startLine": 2)";
const std::string Start = R"({"format": "velomark-log-metadata", "formatVersion": 1,
    "plugin": {"title": "Velomark Plugin", "version": "14.1.0", "vendor": "V"},
    "csv": "Log.csv", "road": "Main", "driverIndex": 0, "session": "", "runs": [)";

TEST(MetadataSummary, NamesTheFileWithItsRunsOrSaysWhatIsWrong) {
    const struct {
        const char* label;
        // Without a value no Log.json is written at all, which is the "missing" case.
        std::optional<std::string> json;
        std::string note;
    } cases[] = {
        {"two runs, one stopped", Start + OneRun + R"(, "stopUtc": "2025-03-14T09:15:08.153456Z", "stopTime": 6.03}, )" + OneRun + "}]}",
         "metadata: Log.json, 2 runs (1 stopped in order)"},
        {"runs of earlier drives only", Start + R"({"startUtc": "2025-03-14T09:14:59.999999Z", "startLocal": "2025-03-14T10:14:59.999999+01:00",
            "monotonicStart": 1, "counterFrequency": 10, "startLine": 2}]})", "metadata: Log.json, 1 run (0 stopped in order); no run of this drive is listed"},
        {"no runs yet", Start + "]}", "metadata: Log.json, 0 runs (0 stopped in order); no run of this drive is listed"},
        {"none", std::nullopt, "metadata: missing; no run of this drive is listed"},
        {"torn", Start + OneRun, "metadata: not valid (not JSON); no run of this drive is listed"},
        {"someone else's", R"({"format": "other"})", "metadata: not valid (\"format\" is not \"velomark-log-metadata\"); no run of this drive is listed"},
        {"half a stop", Start + OneRun + R"(, "stopTime": 1}]})", "metadata: not valid (run 1: one stop field without the other); no run of this drive is listed"},
        {"no start line", Start + R"({"startUtc": "2025-03-14T09:15:02.123456Z", "startLocal": "2025-03-14T10:15:02.123456+01:00",
            "monotonicStart": 1, "counterFrequency": 10}]})", "metadata: not valid (run 1: no \"startLine\"); no run of this drive is listed"},
        {"UTC without Z", Start + R"({"startUtc": "2025-03-14T09:15:02.123456", "startLocal": "2025-03-14T10:15:02.123456+01:00",
            "monotonicStart": 1, "counterFrequency": 10, "startLine": 2}]})", "metadata: not valid (run 1: no \"startUtc\"); no run of this drive is listed"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that no Log.json of an earlier case can answer for this
        // one.
        TestHost::ScratchFolder folder("vxhost-metadata-note");
        std::ofstream(folder.Path() / "Log.csv") << "header\n";
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // MetadataNote reads it.
        if (c.json) std::ofstream(folder.Path() / "Log.json", std::ios::binary) << *c.json;
        // Runs are matched to the drive by start time: 09:14:59.999999 is a microsecond too early
        // and counts as an earlier drive's, while 09:15:02.123456 belongs to this one.
        EXPECT_EQ(MetadataNote(folder.Path() / "Log.csv", "2025-03-14T09:15:00.000000Z"), c.note) << c.label;
    }
}

// The published schema is the metadata's one shape; the summary's own check is a shorter one (it
// lets unknown members pass), but it refuses a file without any member the schema requires or with
// a fixed member of another value, so that the two never disagree on those.
TEST(MetadataSummary, RefusesWhatTheSchemaRequiresWhenItIsMissingOrOtherwise) {
    using Json = nlohmann::json;
    std::ifstream in(VELOMARK_METADATA_SCHEMA_PATH);
    ASSERT_TRUE(in) << "cannot read " << VELOMARK_METADATA_SCHEMA_PATH;
    const Json schema = Json::parse(in);
    const Json valid = Json::parse(Start + OneRun + "}]}");
    // Where each object of the schema stands in a file: the top, the plug-in, a run.
    const struct {
        const char* where;
        const Json& shape;
        // Leads to the matching object in the valid file; "/runs/0" relies on that file having a
        // run.
        Json::json_pointer at;
    } objects[] = {{"the top", schema, Json::json_pointer("")},
                   {"plugin", schema["properties"]["plugin"], Json::json_pointer("/plugin")},
                   {"a run", schema["$defs"]["run"], Json::json_pointer("/runs/0")}};
    const auto note = [](const Json& document) {
        TestHost::ScratchFolder folder("vxhost-metadata-note");
        std::ofstream(folder.Path() / "Log.csv") << "header\n";
        std::ofstream(folder.Path() / "Log.json", std::ios::binary) << document.dump();
        return MetadataNote(folder.Path() / "Log.csv", "2025-03-14T09:15:00.000000Z");
    };
    // The unchanged file must be accepted first, or the refusals below could all come from some
    // unrelated error.
    ASSERT_EQ(note(valid).rfind("metadata: Log.json, 1 run", 0), 0u) << note(valid);
    std::size_t checked = 0;
    for (const auto& object : objects) {
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(object.shape.at("required").empty()) << object.where;
        for (const auto& name : object.shape.at("required")) {
            Json document = valid;
            // Works on a fresh copy, so one member is missing at a time. A required name that the
            // valid file lacks would erase nothing, and the check below would fail.
            document.at(object.at).erase(name.get<std::string>());
            EXPECT_EQ(note(document).rfind("metadata: not valid (", 0), 0u) << object.where << " without " << name;
            ++checked;
        }
        for (const auto& [name, property] : object.shape.at("properties").items()) {
            if (!property.contains("const")) continue;
            Json document = valid;
            // A fixed string becomes "other" and any other constant 2, so a string stays a string
            // and is wrong only in its value.
            document.at(object.at)[name] = property["const"].is_string() ? Json("other") : Json(2);
            EXPECT_EQ(note(document).rfind("metadata: not valid (", 0), 0u) << object.where << " with another " << name;
            ++checked;
        }
    }
    // The valid file has 8 members at the top, 3 in the plug-in and 5 in its run, so removals give
    // at most 16; reaching 18 also takes fixed values.
    EXPECT_GE(checked, 18u);
}

TEST(MetadataSummary, ADirectoryAtTheNameIsNoMetadata) {
    TestHost::ScratchFolder folder("vxhost-metadata-note");
    std::filesystem::create_directory(folder.Path() / "Log.json");
    EXPECT_EQ(MetadataNote(folder.Path() / "Log.csv", "2025-03-14T09:15:00.000000Z"),
              "metadata: not valid (a folder, not a file); no run of this drive is listed");
}

// What the plug-in would not read to add its run is not read here either: its runs are no word on
// this drive's.
TEST(MetadataSummary, WhatThePluginLeavesAloneListsNoRunOfThisDrive) {
    TestHost::ScratchFolder folder("vxhost-metadata-note");
    // Valid and with a run of this drive, so a note that lists no such run shows the content was
    // not used.
    const std::string whole = Start + OneRun + "}]}";
    const std::filesystem::path json = folder.Path() / "Log.json";
    {
        // Padded with spaces past the size the plug-in reads back.
        std::ofstream out(json, std::ios::binary);
        // Brings the file to exactly 4 MiB + 1 byte, 4194305. Trailing spaces keep the JSON valid,
        // so size is the one reason to refuse it.
        out << whole << std::string((std::size_t{4} << 20) + 1 - whole.size(), ' ');
    }
    EXPECT_EQ(MetadataNote(folder.Path() / "Log.csv", "2025-03-14T09:15:00.000000Z"),
              "metadata: not valid (over 4 MiB, which the plug-in leaves alone); no run of this drive is listed");
#if !defined(_WIN32)
    // The oversized file has to go first, because a symlink cannot be created at a name that
    // exists.
    std::filesystem::remove(json);
    std::ofstream(folder.Path() / "outside.json", std::ios::binary) << whole;
    // The target is the same valid text at its normal size, which leaves the link itself as the
    // reason for refusal.
    std::filesystem::create_symlink(folder.Path() / "outside.json", json);
    EXPECT_EQ(MetadataNote(folder.Path() / "Log.csv", "2025-03-14T09:15:00.000000Z"),
              "metadata: not valid (a link, which the plug-in does not follow); no run of this drive is listed");
#endif
}

}  // namespace
}  // namespace VxHost
