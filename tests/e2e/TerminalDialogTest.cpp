// The session dialog drawn on a terminal when the scenario has no answer left: the test types on
// a pseudo-terminal as the person at it would, and finds the session in the CSV files' names.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <set>
#include <string>

#include "tests/e2e/RunHost.h"
#include "tests/e2e/TerminalHost.h"

namespace E2e {
namespace {

#if defined(_WIN32)

TEST(TerminalDialog, TypingIntoTheDrawnDialog) {
    GTEST_SKIP() << "the terminal dialog tests drive a POSIX pseudo-terminal; Windows builds do not have one";
}

#else

// Passes "* SET PROFILE *" at 10 m, "* LOG START *" at 14 m, "* SET PROFILE *" again at 30 m and
// "* LOG START *" at 34 m: each start names a file with the session of the dialog before it.
nlohmann::json TwoProfileDrive() {
    nlohmann::json s = SmallDrive();
    s["duration"] = 2;
    s["roads"][0]["waypoints"] = {{{"name", "profile"}, {"distance", 10}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "on"}, {"distance", 14}, {"commands", {"* LOG START *"}}},
                                  {{"name", "profile again"}, {"distance", 30}, {"commands", {"* SET PROFILE *"}}},
                                  {{"name", "restart"}, {"distance", 34}, {"commands", {"* LOG START *"}}}};
    return s;
}

// The sessions in the names of the CSV files the drive left.
std::set<std::string> Sessions(const std::filesystem::path& folder) {
    std::set<std::string> sessions;
    const std::regex name(R"(Log_\d{14}_Main_0_(.*)_\.csv)");
    for (const auto& file : CsvFiles(folder / "data" / "Log")) {
        std::smatch m;
        const std::string text = file.filename().string();
        if (std::regex_match(text, m, name)) sessions.insert(m[1]);
        else sessions.insert("unexpected file " + text);
    }
    return sessions;
}

constexpr char Hint[] = "Enter you code here...";

TEST(TerminalDialog, TheDrawnFormTakesTheTypedSessionIntoTheFileNames) {
    TempFolder folder;
    nlohmann::json s = TwoProfileDrive();
    s["user"] = {{"answers", {{{"text", "FIRST"}, {"then", "ok"}}}}};  // the second dialog is the person's
    folder.Write("drive.json", s.dump());
    TerminalHost host(folder.Path(), {"run", "drive.json", "--data-folder", "data"});

    ASSERT_TRUE(host.WaitFor(Hint)) << host.Output();
    // Everything of the form is on the screen: caption, group box, labels, the empty edit's hint, OK.
    for (const char* text : {"Session Config", " Config your driving session ",
                             "Get your code from the web app and enter it below", "Demo Session ID:", "[     OK      ]",
                             "Enter: OK"})
        EXPECT_NE(host.Output().find(text), std::string::npos) << text << "\n" << host.Output();
    host.Type("SESS-99");
    ASSERT_TRUE(host.WaitFor("SESS-99")) << host.Output();  // redrawn with the text in place of the hint
    host.Type("\x7f");                                      // Backspace
    ASSERT_TRUE(host.WaitFor("[SESS-9 ")) << host.Output();
    host.Type("\r");
    ASSERT_EQ(host.Finish(), 0) << host.Output();
    EXPECT_EQ(Sessions(folder.Path()), (std::set<std::string>{"FIRST", "SESS-9"})) << host.Output();
}

// Escape, the end of input and Ctrl-C close the dialog by its close box: the session typed into it
// is dropped and the earlier one goes on. Enter confirms it.
TEST(TerminalDialog, EscapeOrTheEndOfInputKeepTheEarlierSession) {
    const struct {
        const char* what;
        std::string keys;
        std::set<std::string> sessions;
        int exitStatus = 0;
    } cases[] = {
        {"Escape", "\x1b", {"ABC-7"}},
        {"Ctrl-D", "\x04", {"ABC-7"}},
        {"Enter", "\r", {"ABC-7", "XYZ"}},
        // Closes the dialog and interrupts vxhost as SIGINT does: the drive ends in order after
        // that step, before the second start of logging.
        {"Ctrl-C", "\x03", {"ABC-7"}, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        nlohmann::json s = TwoProfileDrive();
        s["user"] = {{"answers", {{{"text", "ABC-7"}, {"then", "enter"}}}}};
        folder.Write("drive.json", s.dump());
        TerminalHost host(folder.Path(), {"run", "drive.json", "--data-folder", "data"});
        ASSERT_TRUE(host.WaitFor(Hint)) << host.Output();
        host.Type("XYZ");
        ASSERT_TRUE(host.WaitFor("[XYZ ")) << host.Output();
        host.Type(c.keys);
        ASSERT_EQ(host.Finish(), c.exitStatus) << host.Output();
        if (c.exitStatus != 0) {
            EXPECT_NE(host.Output().find("Drive stopped by signal 2: "), std::string::npos) << host.Output();
        }
        EXPECT_EQ(Sessions(folder.Path()), c.sessions) << host.Output();
    }
}

// A stop signal from another process while the dialog waits for a key closes it by its close box, so
// the modal state is left, and the drive ends in order with its summary: no key, no second signal.
TEST(TerminalDialog, AStopSignalClosesTheDrawnDialogAndEndsTheDriveInOrder) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempFolder folder;
        folder.Write("drive.json", TwoProfileDrive().dump());  // no answers: the first dialog is the person's
        TerminalHost host(folder.Path(), {"run", "drive.json", "--data-folder", "data"});
        ASSERT_TRUE(host.WaitFor(Hint)) << host.Output();
        host.Signal(signal);
        // Well within this limit; without the mend vxhost waits for a key for ever.
        ASSERT_EQ(host.Finish(std::chrono::seconds(5)), 128 + signal) << host.Output();
        EXPECT_NE(host.Output().find("Drive stopped by signal " + std::to_string(signal) + ": "), std::string::npos)
            << host.Output();
        EXPECT_NE(host.Output().find("CSV files written: none"), std::string::npos) << host.Output();
        EXPECT_EQ(host.Output().find("modal state"), std::string::npos) << host.Output();
    }
}

#endif

}  // namespace
}  // namespace E2e
