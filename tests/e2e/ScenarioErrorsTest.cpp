// Malformed scenarios stop vxhost before anything runs, with one message naming the file, the place
// and what was expected, and exit status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/OsErrors.h"
#include "tests/e2e/RunHost.h"

namespace E2e {
namespace {

// Runs the built vxhost on input it must refuse, and on the info command, and compares exit status
// and output with what is expected. Each row of the table pairs a scenario text, and for some a
// replay text, with two pieces of the message; one parameterised test writes the files, runs
// vxhost and looks for both pieces. Apart from the first three literal texts, the rows start from
// SmallDrive and spoil one thing, so that the message can only be about that. The tests after the
// table build their own cases for unreadable files and for plug-ins. Each test makes its own
// TempFolder, so none depends on another having run.
struct BadScenario {
    // Also turned into the test's name, so it must stay unique after its spaces and hyphens have
    // become underscores.
    const char* what;
    std::string text;          // the scenario file
    std::string replay;        // the replay file "states.jsonl", when not empty
    std::string place;         // expected in the message after the file name
    std::string expectation;   // expected in the message
};

// GoogleTest finds this overload by the argument's namespace; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const BadScenario& bad, std::ostream* out) { *out << bad.what; }

// Each call edits a fresh drive, so rows cannot affect one another. The parameter is a plain
// function pointer, which only a lambda without captures converts to.
std::string Edited(void (*edit)(nlohmann::json&)) {
    nlohmann::json s = SmallDrive();
    edit(s);
    return s.dump(2);
}

class ScenarioErrors : public ::testing::TestWithParam<BadScenario> {};

TEST_P(ScenarioErrors, StopBeforeAnythingRunsWithOneClearMessage) {
    const BadScenario& bad = GetParam();
    TempFolder folder;
    folder.Write("bad.json", bad.text);
    // The row "missing replay file" relies on this: its scenario names states.jsonl, but its
    // replay text is empty, so the file is never written.
    if (!bad.replay.empty()) folder.Write("states.jsonl", bad.replay);

    const HostRun run = RunVxhost(folder.Path(), {"run", "bad.json", "--data-folder", "data"});

    EXPECT_EQ(run.exitCode, 2) << run.output;
    // Place and expectation are looked for separately, so a row fixes neither the words between
    // them nor their order.
    EXPECT_NE(run.output.find(bad.place), std::string::npos) << "place " << bad.place << " in: " << run.output;
    EXPECT_NE(run.output.find(bad.expectation), std::string::npos)
        << "expectation " << bad.expectation << " in: " << run.output;
    // The output holds standard output and standard error together, so a banner or a second
    // message on either would raise the count above one.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data")) << "the drive ran";
}

INSTANTIATE_TEST_SUITE_P(
    Vxhost, ScenarioErrors,
    ::testing::Values(
        BadScenario{"syntax", "{\n  \"duration\": 1,\n  \"roads\": [1,]\n}", "", "bad.json:3:15:", "invalid JSON"},
        BadScenario{"truncated", "{\"duration\": 1", "", "bad.json:1:", "invalid JSON"},
        BadScenario{"not an object", "[1, 2]", "", "bad.json: top level", "expected an object"},
        BadScenario{"missing top-level field", Edited([](nlohmann::json& s) { s.erase("duration"); }), "",
                    "bad.json: top level", "missing field \"duration\""},
        BadScenario{"missing nested field",
                    Edited([](nlohmann::json& s) { s["roads"][0].erase("carriagewayWidth"); }), "",
                    "bad.json: roads[0]", "missing field \"carriagewayWidth\""},
        BadScenario{"wrong type", Edited([](nlohmann::json& s) { s["instances"][0]["lane"] = "2"; }), "",
                    "bad.json: instances[0].lane", "expected an integer from 1 to 2, found a string"},
        BadScenario{"out of range", Edited([](nlohmann::json& s) { s["instances"][0]["lane"] = 3; }), "",
                    "instances[0].lane", "expected an integer from 1 to 2"},
        BadScenario{"misnamed field",
                    Edited([](nlohmann::json& s) { s["instances"][0]["speedProfil"] = nlohmann::json::array(); }),
                    "", "bad.json: instances[0]", "unknown field \"speedProfil\""},
        BadScenario{"misnamed deep field",
                    Edited([](nlohmann::json& s) { s["instances"][0]["speedProfile"][0]["kmh"] = 3; }), "",
                    "instances[0].speedProfile[0]", "unknown field \"kmh\""},
        BadScenario{"unknown road", Edited([](nlohmann::json& s) { s["instances"][0]["road"] = "Side"; }), "",
                    "instances[0].road", "no road named \"Side\""},
        BadScenario{"no driven instance", Edited([](nlohmann::json& s) { s["instances"][0]["driven"] = false; }),
                    "", "bad.json: instances", "exactly one instance with \"driven\": true, found 0"},
        BadScenario{"entry byte", Edited([](nlohmann::json& s) {
                        // The entry's data becomes [0, 256]; the second byte is one above the
                        // largest allowed, hence data[1] in the place.
                        s["scenario"] = {{"name", "x"}, {"events", {LogEntryEvent(0, 0, 256)}}};
                    }),
                    "", "scenario.events[0].entries[0].data[1]", "expected an integer from 0 to 255"},
        BadScenario{"dialog answer", Edited([](nlohmann::json& s) {
                        // The outer pair of braces makes an array of one answer. With one pair
                        // fewer, the two name and value pairs would become an object in place of
                        // the array.
                        s["user"] = {{"answers", {{{"text", "A"}, {"then", "cancel"}}}}};
                    }),
                    "", "user.answers[0].then", "expected \"ok\", \"enter\" or \"close\""},
        BadScenario{"unknown light", Edited([](nlohmann::json& s) {
                        s["instances"][0]["controls"] = {{{"time", 0}, {"lights", {"FogLight"}}}};
                    }),
                    "", "instances[0].controls[0].lights[0]", "unknown light \"FogLight\""},
        BadScenario{"missing replay file", WithReplay(), "", "states.jsonl", "cannot be read"},
        BadScenario{"replay syntax", WithReplay(), "{\"rpm\": 1}\n{\"rpm\": }\n", "states.jsonl:2:9:",
                    "invalid JSON"},
        BadScenario{"replay wrong type", WithReplay(), "{\"rpm\": 1}\n\n{\"gearNumber\": 2.5}\n",
                    "states.jsonl:3: gearNumber", "expected an integer"},
        BadScenario{"replay misnamed getter", WithReplay(), "{\"speed\": 1}\n", "states.jsonl:1: top level",
                    "unknown field \"speed\""},
        BadScenario{"replay vector", WithReplay(), "{\"position\": [1, 2]}\n", "states.jsonl:1: position",
                    "expected an array of 3 numbers"}),
    [](const ::testing::TestParamInfo<BadScenario>& param) {
        std::string name = param.param.what;
        // GoogleTest accepts only letters, digits and underscores here: "missing top-level field"
        // becomes "missing_top_level_field". The cast is needed because isalnum is undefined for
        // negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The system's message for a code, without the full stop and line break Windows ends it with.
std::string ReasonShown(int code) {
    std::string reason = SystemReason(code);
    // A message with none of these characters is kept whole, since substr takes npos as "to the
    // end".
    return reason.substr(0, reason.find_first_of(".\r\n"));
}

TEST(VxhostRun, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
    TempFolder folder;
    folder.Write("drive.json", SmallDrive().dump());
    std::filesystem::create_directory(folder.Path() / "folder.json");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no such file", {"run", "nosuch.json"}, "nosuch.json: cannot be read: " + ReasonShown(Platform::OsError::FileNotFound)},
        {"no such folder on the way", {"run", "nodir/drive.json"},
         "nodir/drive.json: cannot be read: " + ReasonShown(Platform::OsError::PathNotFound)},
        {"a folder", {"run", "folder.json"}, "folder.json: cannot be read: a folder, not a file"},
        {"a folder to edit", {"edit", "folder.json", "--event", "go"}, "folder.json: cannot be read: a folder, not a file"},
        {"no such file to edit", {"edit", "nosuch.json", "--event", "go"},
         "nosuch.json: cannot be read: " + ReasonShown(Platform::OsError::FileNotFound)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = RunVxhost(folder.Path(), c.args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        // The whole output is compared, so anything printed besides this one line fails the case.
        EXPECT_EQ(run.output, "vxhost: " + c.message + "\n");
    }
    // A replay file the scenario names, and one that is a folder.
    folder.Write("replay.json", WithReplay("states.jsonl"));
    // This run must come before the folder states.jsonl is created below, as it expects the name
    // not to exist yet.
    EXPECT_EQ(RunVxhost(folder.Path(), {"run", "replay.json"}).output,
              "vxhost: states.jsonl: cannot be read: " + ReasonShown(Platform::OsError::FileNotFound) + "\n");
    std::filesystem::create_directory(folder.Path() / "states.jsonl");
    EXPECT_EQ(RunVxhost(folder.Path(), {"run", "replay.json"}).output,
              "vxhost: states.jsonl: cannot be read: a folder, not a file\n");
}

TEST(VxhostRun, APlugInThatCannotBeLoadedGivesExitStatus3AndTheLoadersReason) {
    TempFolder folder;
    folder.Write("drive.json", SmallDrive().dump());
    // The drive itself is valid, so the plug-in is the only thing left to fail.
    folder.Write("libBroken.so", "not a library");
    const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--plugin", (folder.Path() / "libBroken.so").string()});
    EXPECT_EQ(run.exitCode, 3) << run.output;
    // Only the fixed words and the file name are checked, because the loader's own text differs
    // between systems.
    EXPECT_NE(run.output.find("cannot load plug-in"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("libBroken.so"), std::string::npos) << run.output;
}

TEST(VxhostInfo, PrintsTheTitleVersionAndVendorOfTheBuiltPlugIn) {
    TempFolder folder;
    const HostRun run = RunVxhost(folder.Path(), {"info"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The texts are looked for one by one, which leaves their order and layout free.
    for (const char* text : {"Velomark Plugin", "14.1.0", "KORVEL Co., Ltd."})
        EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
}

TEST(VxhostInfo, ALibraryWithoutTheRoutinesGivesExitStatus3NamingTheFileAndTheRoutine) {
    TempFolder folder;
    // The SDK runtime beside vxhost is a real library, but no plug-in.
    const std::filesystem::path runtime = std::filesystem::path(VXHOST_PATH).parent_path() / VXHOST_SDK_RUNTIME;
    const HostRun run = RunVxhost(folder.Path(), {"info", "--plugin", runtime.string()});
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find(runtime.filename().string()), std::string::npos) << run.output;
    // An unloadable file gives exit status 3 as well; these words show that the library was loaded
    // and a routine was then not found in it.
    EXPECT_NE(run.output.find("has no routine"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace E2e
