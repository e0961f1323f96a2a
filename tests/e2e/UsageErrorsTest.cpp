// The command line: a usage error is invalid input like any other (exit status 2, one "vxhost: "
// line naming the fault and where the usage is told); asking for help is no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "VelomarkVersion.h"
#include "tests/e2e/RunHost.h"

namespace E2e {
namespace {

TEST(VxhostUsage, AUsageErrorGivesExitStatus2AndOneLineNamingItAndTheHelp) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string fault;  // expected in the message
        std::string help;   // the command whose help the message points to
    } cases[] = {
        {"no command", {}, "subcommand is required", "vxhost --help"},
        {"a misspelt command", {"runn", "drive.json"}, "unknown command \"runn\" (did you mean \"run\"?)", "vxhost --help"},
        {"a word that is no command", {"drive", "drive.json"}, "unknown command \"drive\": the commands are info, run and edit",
         "vxhost --help"},
        {"an option vxhost lacks", {"--verbose"}, "unknown option --verbose", "vxhost --help"},
        {"no scenario", {"run"}, "SCENARIO is required", "vxhost run --help"},
        {"an unknown option", {"run", "drive.json", "--bogus"}, "--bogus", "vxhost run --help"},
        {"an option without its value", {"run", "drive.json", "--plugin"}, "--plugin", "vxhost run --help"},
        {"a second scenario", {"run", "drive.json", "other.json"}, "other.json", "vxhost run --help"},
        {"no event to edit", {"edit", "drive.json"}, "--event is required", "vxhost edit --help"},
        {"an argument info takes none of", {"info", "extra"}, "extra", "vxhost info --help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("drive.json", SmallDrive().dump());
        const HostRun run = RunVxhost(folder.Path(), c.args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(run.output.rfind("vxhost: ", 0), 0u) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find(c.fault), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("(see " + c.help + ")"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data")) << "a drive ran";
    }
}

TEST(VxhostUsage, VersionPrintsTheBuildsVersion) {
    TempFolder folder;
    const HostRun run = RunVxhost(folder.Path(), {"--version"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "vxhost " VELOMARK_VERSION "\n");
}

// A path is never taken for an option, on Windows neither, where CLI11 would take "/x" for one.
TEST(VxhostUsage, AScenarioPathStartingWithASlashIsThePath) {
    TempFolder folder;
    folder.Write("drive.json", SmallDrive().dump());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"run", "/no/such/drive.json"}, {"edit", "/no/such/drive.json", "--event", "go"}}) {
        const HostRun run = RunVxhost(folder.Path(), args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("/no/such/drive.json: cannot be read: "), std::string::npos) << run.output;
    }
#if !defined(_WIN32)
    // Under Wine such a path is a Unix one, on Windows one from the root of the current drive: the
    // file that runs is there only here.
    const HostRun run = RunVxhost(folder.Path(), {"run", (folder.Path() / "drive.json").string(), "--data-folder", "data"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Drive finished"), std::string::npos) << run.output;
#endif
}

TEST(VxhostUsage, HelpOnEveryCommandSucceeds) {
    TempFolder folder;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"run", "--help"}, {"info", "--help"}, {"edit", "--help"}}) {
        const HostRun run = RunVxhost(folder.Path(), args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Usage"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace E2e
