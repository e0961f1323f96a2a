// Hostile values that vxhost echoes: each output line stays one line of bounded length, a value too
// long to show whole is cut with a mark saying so, and control characters are escaped, the banner's
// included.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/e2e/RunHost.h"

namespace E2e {
namespace {

// Values longer than this are cut; a whole line stays below MessageLineBytes (sim/text/OneLine.h).
constexpr std::size_t ShownValueBytes = 200, MessageLineBytes = 4000;

// Every line of the output is short and holds no control character (an escape sequence would act on
// the terminal); returns the first line that holds text, or "".
std::string LineWith(const std::string& output, const std::string& text) {
    std::istringstream lines(output);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows' line break
        EXPECT_LT(line.size(), MessageLineBytes + 100) << line.substr(0, 300);
        for (const char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "a control character in: " << line;
        if (found.empty() && line.find(text) != std::string::npos) found = line;
    }
    return found;
}

TEST(OutputBounds, EchoedValuesAreCutAndEscaped) {
    const std::string digits(10'000'000, '7'), longName(100'000, 'n'), longField(1'000'000, 'f');
    const struct {
        const char* what;
        std::string scenario;
        int exitCode;
        std::string expected;  // in one line of the output
    } cases[] = {
        {"a number of ten million digits", R"({"duration": )" + digits + "}", 2,
         "'" + std::string(ShownValueBytes, '7') + " ...[cut, 10000000 bytes in all]'"},
        {"an unknown field of a megabyte", [&] {
             nlohmann::json s = SmallDrive();
             s[longField] = 1;
             return s.dump();
         }(), 2,
         "unknown field \"" + std::string(ShownValueBytes, 'f') + " ...[cut, 1000000 bytes in all]\""},
        {"a road name too long to show", [&] {
             nlohmann::json s = SmallDrive();
             s["instances"][0]["road"] = longName;
             return s.dump();
         }(), 2, "no road named \"" + std::string(ShownValueBytes, 'n') + " ...[cut, 100000 bytes in all]\""},
        {"a drive's name with a line break and a screen-clearing sequence", [&] {
             nlohmann::json s = SmallDrive();
             s["name"] = "first\nsecond\x1b[2J\x07";
             return s.dump();
         }(), 0, "vxhost: first\\nsecond\\x1b[2J\\x07 with Velomark Plugin 14.1.0"},
        {"a drive's name too long to show", [&] {
             nlohmann::json s = SmallDrive();
             s["name"] = longName;
             return s.dump();
         }(), 0, "vxhost: " + std::string(ShownValueBytes, 'n') + " ...[cut, 100000 bytes in all] with Velomark Plugin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("drive.json", c.scenario);
        const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.substr(0, 2000);
        EXPECT_NE(LineWith(run.output, c.expected), "") << run.output.substr(0, 2000);
        EXPECT_LT(run.output.size(), 8000u);
    }
}

// An unknown light name is quoted as every other value is: its first bytes and the cut mark, in a
// scenario's controls and in a replay line alike.
TEST(OutputBounds, AnUnknownLightNameIsCut) {
    const std::string light(100'000, 'L');
    const std::string shown = "unknown light \"" + std::string(ShownValueBytes, 'L') + " ...[cut, 100000 bytes in all]\" (expected one of: ";
    nlohmann::json withControls = SmallDrive();
    withControls["instances"][0]["controls"] = {{{"time", 0}, {"lights", {"LowBeam", light}}}};
    const nlohmann::json replayLine = {{"lightState", {light}}};
    const struct {
        const char* what;
        std::string scenario, replay;
    } cases[] = {{"in the controls of a scenario", withControls.dump(), ""},
                 {"in a replay line", WithReplay("states.jsonl"), "{\"rpm\": 1000}\n" + replayLine.dump() + "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("drive.json", c.scenario);
        if (!c.replay.empty()) folder.Write("states.jsonl", c.replay);
        const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"});
        EXPECT_EQ(run.exitCode, 2) << run.output.substr(0, 2000);
        const std::string line = LineWith(run.output, shown);
        EXPECT_NE(line, "") << run.output.substr(0, 2000);
        EXPECT_LT(line.size(), 2 * ShownValueBytes + 200) << line;
    }
}

}  // namespace
}  // namespace E2e
