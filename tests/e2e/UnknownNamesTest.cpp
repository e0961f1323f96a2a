// Typos in a drive: a waypoint command no plug-in registered and an event entry under a name no
// plug-in writes are each named on one warning line, with the name meant when one is close, by run
// and by edit alike; the exit status stays 0. Names the plug-in knows draw no warning.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/RunHost.h"

namespace E2e {
namespace {

// A drive with four names to warn about, two in waypoints and two in event entries, beside one
// correct command that must stay silent.
nlohmann::json DriveWithTypos() {
    nlohmann::json s = SmallDrive();
    // "* LOG START*" lacks only the space before its last star, so a suggestion is expected;
    // "Halt" is close to nothing and gets none. "* LOG STOP *" shares a waypoint with "Halt",
    // which shows that commands are judged one by one.
    s["roads"][0]["waypoints"] = {{{"name", "on"}, {"distance", 5}, {"commands", {"* LOG START*"}}},
                                  {{"name", "off"}, {"distance", 15}, {"commands", {"* LOG STOP *", "Halt"}}}};
    // The second event has no name, so its warning can tell it only by its time, 0.5 s.
    s["scenario"] = {{"name", "typos"},
                     {"events", {{{"time", 0.2}, {"name", "go"}, {"entries", {{{"name", "Velomark"}, {"data", {0, 1}}}}}},
                                 {{"time", 0.5}, {"entries", {{{"name", "Other.Plugin"}, {"data", {7}}}}}}}}};
    return s;
}

// Whole lines from the prefix to the line break, so a change of wording or anything added at the
// end fails the search.
const std::string Warnings[] = {
    "vxhost: warning: waypoint \"on\" of road \"Main\": no loaded plug-in registered the waypoint command "
    "\"* LOG START*\" (did you mean \"* LOG START *\"?); it is ignored\n",
    "vxhost: warning: waypoint \"off\" of road \"Main\": no loaded plug-in registered the waypoint command "
    "\"Halt\"; it is ignored\n",
    "vxhost: warning: scenario event \"go\" at 0.2 s: no loaded plug-in writes entries named \"Velomark\" "
    "(did you mean \"" + TestHost::LogCommandEventNameUtf8 + "\"?); it is ignored\n",
    "vxhost: warning: the unnamed scenario event at 0.5 s: no loaded plug-in writes entries named "
    "\"Other.Plugin\"; it is ignored\n",
};

TEST(UnknownNames, RunAndEditNameEachTypoOnceAndStillSucceed) {
    // The edit command needs an event that exists, hence "go" from the drive above.
    const std::vector<std::vector<std::string>> commands = {{"run", "drive.json", "--data-folder", "data"},
                                                            {"edit", "drive.json", "--event", "go"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        TempFolder folder;
        folder.Write("drive.json", DriveWithTypos().dump());
        const HostRun run = RunVxhost(folder.Path(), command);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& warning : Warnings) {
            const std::size_t at = run.output.find(warning);
            EXPECT_NE(at, std::string::npos) << warning << "\n" << run.output;
            // When the warning is missing, at + 1 wraps to 0 and the whole output is searched
            // again without a match, so only the expectation before this one fails.
            EXPECT_EQ(run.output.find(warning, at + 1), std::string::npos) << "twice: " << warning;
        }
        // Each expected line holds the word once, so the total must be 4; a further warning in
        // other words, such as one for "* LOG STOP *", would make it 5.
        std::size_t count = 0;
        for (std::size_t at = run.output.find("warning"); at != std::string::npos; at = run.output.find("warning", at + 1))
            ++count;
        EXPECT_EQ(count, std::size(Warnings)) << run.output;
        // Only run drives the road. Its sole start command is mistyped, so logging never begins
        // and no file is left.
        if (command[0] == "run") {
            EXPECT_NE(run.output.find("CSV files written: none"), std::string::npos) << run.output;
        }
    }
}

TEST(UnknownNames, TheNamesThePlugInKnowsDrawNoWarning) {
    TempFolder folder;
    nlohmann::json s = SmallDrive();
    // The same kinds of names as in the drive with typos, now spelt as the plug-in registers them.
    s["roads"][0]["waypoints"] = {{{"name", "profile"}, {"distance", 2}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "on"}, {"distance", 5}, {"commands", {"* LOG START *"}}},
                                  {{"name", "off"}, {"distance", 15}, {"commands", {"* LOG STOP *"}}}};
    s["scenario"] = {{"name", "known"},
                     {"events", {{{"time", 0.9}, {"name", "again"},
                                  {"entries", {{{"name", TestHost::LogCommandEventNameUtf8}, {"data", {0, 1}}}}}}}}};
    // Answers the session dialog that "* SET PROFILE *" opens, so the drive needs nobody at a
    // terminal.
    s["user"] = {{"answers", {{{"text", "S1"}, {"then", "ok"}}}}};
    folder.Write("drive.json", s.dump());
    const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
    EXPECT_FALSE(CsvFiles(folder.Path() / "data" / "Log").empty()) << run.output;  // the names acted
}

// A typo that comes again is one warning and one count, however many places hold it: 20,000
// waypoints of their own names with "* LOG START*", and one event holding the mistyped entry a
// thousand times (the most an event may hold).
TEST(UnknownNames, ATypoInManyPlacesIsOneWarningAndOneCount) {
    nlohmann::json s = SmallDrive();
    nlohmann::json waypoints = nlohmann::json::array();
    // The waypoint names all differ, w0 to w19999, so the warnings can be joined only by the
    // command they share. The distances run from 0 to 799.96 m.
    for (int i = 0; i < 20000; ++i)
        waypoints.push_back({{"name", "w" + std::to_string(i)}, {"distance", i * 0.04}, {"commands", {"* LOG START*"}}});
    s["roads"][0]["waypoints"] = waypoints;
    nlohmann::json entries = nlohmann::json::array();
    // One event holds all the repeats here, where the waypoints above spread them over many
    // places.
    for (int i = 0; i < 1000; ++i) entries.push_back({{"name", "Velomark"}, {"data", {0, 1}}});
    s["scenario"] = {{"name", "typos"}, {"events", {{{"time", 0.2}, {"name", "go"}, {"entries", entries}}}}};
    TempFolder folder;
    folder.Write("drive.json", s.dump());
    const HostRun run = RunVxhost(folder.Path(), {"run", "drive.json", "--data-folder", "data"});
    // Cuts the failure message to 2,000 characters, since the output would be huge if every repeat
    // were printed.
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    // One line for each waypoint would exceed two million characters, so this limit fails at once
    // if repeats are not joined.
    EXPECT_LT(run.output.size(), 3000u) << run.output.substr(0, 2000);
    // The first place is named in full and the rest are counted: 1 + 19,999 waypoints and 1 + 999
    // entries.
    for (const std::string line : {
             "vxhost: warning: waypoint \"w0\" of road \"Main\": no loaded plug-in registered the waypoint command "
             "\"* LOG START*\" (did you mean \"* LOG START *\"?); it is ignored\n",
             "vxhost: warning: no loaded plug-in registered the waypoint command \"* LOG START*\" ... and 19999 more times\n",
             "vxhost: warning: no loaded plug-in writes entries named \"Velomark\" ... and 999 more times\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

}  // namespace
}  // namespace E2e
