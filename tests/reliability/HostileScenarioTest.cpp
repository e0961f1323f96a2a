// Hostile scenario files through the built vxhost: numbers beyond a double, NUL bytes, broken UTF-8,
// deep nesting, nothing at all, a replay file that is a folder. Each stops vxhost before the drive
// with exit status 2 and one line naming the file, and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/e2e/RunHost.h"

namespace Reliability {
namespace {

struct Hostile {
    const char* name;
    std::string scenario;
    std::string replay;  // states.jsonl beside it, when not empty
    std::string file;    // the file the message must name
};

void PrintTo(const Hostile& h, std::ostream* out) { *out << h.name; }

std::string WithDuration(const std::string& duration) {
    nlohmann::json s = E2e::SmallDrive();
    std::string text = s.dump();
    const std::string field = "\"duration\":1";
    return text.replace(text.find(field), field.size(), "\"duration\":" + duration);
}

using E2e::WithReplay;

std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class HostileScenarios : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileScenarios, StopVxhostWithExitStatus2AndOneLineNamingTheFile) {
    const Hostile& h = GetParam();
    E2e::TempFolder folder;
    folder.Write("bad.json", h.scenario);
    if (!h.replay.empty()) folder.Write("states.jsonl", h.replay);
    std::filesystem::create_directory(folder.Path() / "folder.jsonl");

    const E2e::HostRun run = E2e::RunVxhost(folder.Path(), {"run", "bad.json", "--data-folder", "data"});

    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output.rfind("vxhost: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(h.file), std::string::npos) << "the message does not name " << h.file << ": " << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data")) << "the drive ran";
}

INSTANTIATE_TEST_SUITE_P(
    Vxhost, HostileScenarios,
    ::testing::Values(
        Hostile{"NumberBeyondADouble", WithDuration("1e400"), "", "bad.json"},
        Hostile{"NegativeNumberBeyondADouble", WithDuration("-1e99999"), "", "bad.json"},
        Hostile{"NumberBeyondADoubleInAReplayLine", WithReplay("states.jsonl"), "{\"rpm\": 1}\n{\"rpm\": 1e400}\n",
                "states.jsonl"},
        Hostile{"IntegerFieldFarBeyondItsRange",
                [] {
                    nlohmann::json s = E2e::SmallDrive();
                    s["stepsPerSecond"] = 1e30;
                    return s.dump();
                }(),
                "", "bad.json"},
        Hostile{"Empty", "", "", "bad.json"},
        Hostile{"OnlyWhiteSpace", " \n\t\n", "", "bad.json"},
        Hostile{"NulBytes", std::string("{\"duration\": 1,\0\0 \"roads\": []}", 30), "", "bad.json"},
        Hostile{"BrokenUtf8InAName",
                [] {
                    std::string text = E2e::SmallDrive().dump();
                    return text.replace(text.find("Main"), 4, "M\xC3\x28n");
                }(),
                "", "bad.json"},
        Hostile{"DeepNesting", Nested(100000), "", "bad.json"},
        Hostile{"DeepNestingUnclosed", std::string(100000, '['), "", "bad.json"},
        Hostile{"NullWhereANumberIsRequired", WithDuration("null"), "", "bad.json"},
        Hostile{"ReplayFileIsAFolder", WithReplay("folder.jsonl"), "", "folder.jsonl"},
        Hostile{"ReplayLineNotAnObject", WithReplay("states.jsonl"), "[1, 2]\n", "states.jsonl"},
        // Names holding control characters are quoted as escapes: the message stays one line.
        Hostile{"RoadNameWithALineBreak",
                [] {
                    nlohmann::json s = E2e::SmallDrive();
                    s["instances"][0]["road"] = "Ma\nin\x01";
                    return s.dump();
                }(),
                "", "no road named \"Ma\\nin\\x01\""},
        Hostile{"ReplayFileNameWithALineBreak", WithReplay("sta\r\ntes.jsonl"), "", "sta\\r\\ntes.jsonl"}),
    [](const ::testing::TestParamInfo<Hostile>& param) { return std::string(param.param.name); });

#if defined(__SANITIZE_ADDRESS__)
#  define VXHOST_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define VXHOST_TEST_ADDRESS_SANITIZER 1
#  endif
#endif

// A replay file is read line by line as the drive needs it: one far longer than the drive (its 11
// lines, then 4 GB the drive never reaches) runs within an address space of 512 MB.
TEST(HostileReplay, AFileFarLongerThanTheDriveCostsNoMemory) {
#if defined(VXHOST_TEST_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    E2e::TempFolder folder;
    folder.Write("drive.json", WithReplay("states.jsonl"));
    std::string lines;
    for (int i = 0; i < 11; ++i) lines += "{\"rpm\": " + std::to_string(1000 + i) + "}\n";
    const auto replay = folder.Write("states.jsonl", lines);
    std::filesystem::resize_file(replay, std::uintmax_t{4} << 30);  // sparse: costs the disk nothing

    const E2e::HostRun run =
        E2e::RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}, "ulimit -v 524288 && ");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Drive finished: 11 steps"), std::string::npos) << run.output;
#endif
}

// A scenario of about 30 MB whose bulk is one long array, written item by item.
std::filesystem::path WriteLongScenario(const std::filesystem::path& file, const std::string& head,
                                        const std::function<std::string(std::uint64_t)>& item,
                                        const std::string& tail) {
    constexpr std::uint64_t Size = 30'000'000;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << head;
    std::uint64_t written = head.size();
    for (std::uint64_t i = 0; written < Size; ++i) {
        const std::string text = (i == 0 ? "" : ",") + item(i);
        out << text;
        written += text.size();
    }
    out << tail;
    return file;
}

struct LongScenario {
    const char* name;
    std::string head;
    std::function<std::string(std::uint64_t)> item;
    std::string tail;
};

void PrintTo(const LongScenario& s, std::ostream* out) { *out << s.name; }

class LongScenarios : public ::testing::TestWithParam<LongScenario> {};

// The scenario reader's memory stays within a small multiple of the file: a file of 30 MB whose
// bulk is the shape that costs a JSON reader the most (many small values in one array) is read,
// and its drive run, within an address space of 120 MiB (a tree of general-purpose JSON values
// took ten times the file).
TEST_P(LongScenarios, AreReadWithinFourTimesTheirSize) {
#if defined(VXHOST_TEST_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const LongScenario& s = GetParam();
    E2e::TempFolder folder;
    WriteLongScenario(folder.Path() / "long.json", s.head, s.item, s.tail);

    const E2e::HostRun run =
        E2e::RunVxhost(folder.Path(), {"run", "long.json", "--data-folder", "data"}, "ulimit -v 122880 && ");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Drive finished: 11 steps"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Vxhost, LongScenarios,
    ::testing::Values(
        LongScenario{"RoadOfTwoMillionPoints",
                     R"({"duration": 1, "stepsPerSecond": 10, "roads": [{"name": "Main", "carriagewayWidth": 7, "lanes": 2, "centreLine": [)",
                     [](std::uint64_t i) { return "[" + std::to_string(i) + ",0.5]"; },
                     R"(]}], "instances": [{"id": 1, "driven": true, "road": "Main"}]})"},
        LongScenario{"SpeedProfileOfAMillionItems",
                     R"({"duration": 1, "stepsPerSecond": 10, "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], )"
                     R"("carriagewayWidth": 7, "lanes": 2}], "instances": [{"id": 1, "driven": true, "road": "Main", )"
                     R"("speedProfile": [)",
                     [](std::uint64_t i) {
                         return R"({"time": )" + std::to_string(i / 4) + R"(, "speed": 20})";
                     },
                     "]}]}"}),
    [](const ::testing::TestParamInfo<LongScenario>& param) { return std::string(param.param.name); });

// Scenarios beyond what a scenario may hold (docs/scenarios.md, "Limits") are refused before the
// drive, on one line naming the place and the limit; at the limit they run.
struct LimitCase {
    const char* name;
    std::function<void(nlohmann::json&)> fill;
    std::string message;  // in the line; "" for a scenario at the limits, which runs
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

nlohmann::json Repeated(const nlohmann::json& item, std::size_t count) {
    nlohmann::json items = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) items.push_back(item);
    return items;
}

void AddInstances(nlohmann::json& s, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) s["instances"].push_back({{"id", i + 1}, {"road", "Main"}});
}

void AddWaypoints(nlohmann::json& road, std::size_t count, std::size_t commands = 1) {
    road["waypoints"] = Repeated({{"name", "w"}, {"distance", 500}, {"commands", Repeated("X", commands)}}, count);
}

nlohmann::json Events(std::size_t events, std::size_t entriesEach, std::size_t dataBytes = 2) {
    const nlohmann::json entry = {{"name", "Other"}, {"data", Repeated(0, dataBytes)}};
    return {{"name", "S"}, {"events", Repeated({{"time", 0.5}, {"entries", Repeated(entry, entriesEach)}}, events)}};
}

class ScenarioLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ScenarioLimits, BeyondOneTheScenarioIsRefusedBeforeTheDriveNamingIt) {
    const LimitCase& c = GetParam();
    nlohmann::json s = E2e::SmallDrive();
    c.fill(s);
    E2e::TempFolder folder;
    folder.Write("drive.json", s.dump());
    const E2e::HostRun run = E2e::RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"});
    if (c.message.empty()) {
        EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find("Drive finished: 11 steps"), std::string::npos) << run.output.substr(0, 2000);
        return;
    }
    EXPECT_EQ(run.exitCode, 2) << run.output.substr(0, 2000);
    EXPECT_EQ(run.output, "vxhost: drive.json: " + c.message + " (docs/scenarios.md, \"Limits\")\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data")) << "the drive ran";
}

INSTANTIATE_TEST_SUITE_P(
    Vxhost, ScenarioLimits,
    ::testing::Values(
        LimitCase{"Instances", [](nlohmann::json& s) { AddInstances(s, 100'001); },
                  "instances: 100001 instances, more than the limit of 100000"},
        LimitCase{"WaypointsOnAllRoads",
                  [](nlohmann::json& s) {
                      s["roads"].push_back(s["roads"][0]);
                      s["roads"][1]["name"] = "Second";
                      AddWaypoints(s["roads"][0], 50'000);
                      AddWaypoints(s["roads"][1], 50'001);
                  },
                  "roads[1].waypoints: 100001 waypoints on all roads, more than the limit of 100000"},
        LimitCase{"CommandsOnOneWaypoint", [](nlohmann::json& s) { AddWaypoints(s["roads"][0], 1, 101); },
                  "roads[0].waypoints[0].commands: 101 commands on one waypoint, more than the limit of 100"},
        LimitCase{"Events", [](nlohmann::json& s) { s["scenario"] = Events(100'001, 0); },
                  "scenario.events: 100001 scenario events, more than the limit of 100000"},
        LimitCase{"EntriesInOneEvent", [](nlohmann::json& s) { s["scenario"] = Events(1, 1'001); },
                  "scenario.events[0].entries: 1001 entries in one event, more than the limit of 1000"},
        LimitCase{"EntriesInAllEvents", [](nlohmann::json& s) { s["scenario"] = Events(101, 1'000); },
                  "scenario.events[100].entries: 101000 entries in all events, more than the limit of 100000"},
        LimitCase{"DataOfOneEntry", [](nlohmann::json& s) { s["scenario"] = Events(1, 1, 65'537); },
                  "scenario.events[0].entries[0].data: 65537 bytes of data in one entry, more than the limit of 65536"},
        LimitCase{"StateChanges",
                  [](nlohmann::json& s) { s["scenario"] = {{"name", "S"}, {"states", Repeated({{"time", 0}, {"state", 1}}, 100'001)}}; },
                  "scenario.states: 100001 state changes, more than the limit of 100000"},
        LimitCase{"EachAtItsLimit",
                  [](nlohmann::json& s) {
                      AddInstances(s, 1000);
                      AddWaypoints(s["roads"][0], 1000, 100);
                      s["scenario"] = Events(100, 1'000);
                      s["scenario"]["events"][0]["entries"][0]["data"] = Repeated(255, 65'536);
                      s["scenario"]["states"] = Repeated({{"time", 0}, {"state", 1}}, 100'000);
                  },
                  ""}),
    [](const ::testing::TestParamInfo<LimitCase>& param) { return std::string(param.param.name); });

// A replay line beyond the limit is refused when it is checked, before it costs its length in
// memory: here the drive's twelfth line is 4 GB of zeros with no line break, within an address space
// of 512 MiB. A line of exactly the limit is read.
TEST(HostileReplay, ALineBeyondTheLimitIsRefusedBeforeItCostsMemory) {
#if defined(VXHOST_TEST_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    E2e::TempFolder folder;
    nlohmann::json s = nlohmann::json::parse(WithReplay("states.jsonl"));
    s["duration"] = 2;
    folder.Write("drive.json", s.dump());
    const std::string head = R"({"description": ")", tail = "\"}";
    std::string lines = head + std::string(1'048'576 - head.size() - tail.size(), 'd') + tail + "\n";
    for (int i = 0; i < 10; ++i) lines += "{\"rpm\": " + std::to_string(1000 + i) + "}\n";
    const auto replay = folder.Write("states.jsonl", lines);
    std::filesystem::resize_file(replay, std::uintmax_t{4} << 30);

    const E2e::HostRun run =
        E2e::RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"}, "ulimit -v 524288 && ");
    EXPECT_EQ(run.exitCode, 2) << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find("states.jsonl:12: a line of more than 1048576 bytes, the limit of one line"), std::string::npos)
        << run.output.substr(0, 2000);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data")) << "the drive ran";
#endif
}

}  // namespace
}  // namespace Reliability
