// vxhost: a reference host that loads a plug-in library and drives it. This file only wires the
// command line to the commands: each one lives in a file of its own.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ConsoleText.h"
#include "platform/Terminal.h"
#include "platform/Utf.h"
#include "sim/app/EventEditor.h"
#include "sim/app/ExitStatus.h"
#include "sim/app/InfoCommand.h"
#include "sim/app/RunCommand.h"
#include "sim/app/StopSignals.h"
#include "sim/app/UnknownNames.h"
#include "sim/services/PluginLibrary.h"
#include "sim/text/OneLine.h"
#include "VelomarkVersion.h"

namespace {

using VxHost::ExitStatus;

// What stopped vxhost before any command was found: CLI11 says only that one is required, even
// when the first word is a misspelt command or an option vxhost lacks.
std::string MissingCommandReason(const CLI::App& cli, const CLI::ParseError& error) {
    const std::vector<std::string> left = cli.remaining();
    if (left.empty()) return error.what();
    const std::string& first = left.front();
    if (first.starts_with("-")) return "unknown option " + VxHost::ShownValue(first);
    std::vector<std::string> commands;
    for (const CLI::App* sub : cli.get_subcommands({})) commands.push_back(sub->get_name());
    const std::string nearest = VxHost::NearestName(first, commands);
    std::string reason = "unknown command " + VxHost::Quoted(first);
    if (!nearest.empty()) return reason + " (did you mean " + VxHost::Quoted(nearest) + "?)";
    reason += ": the commands are";
    for (std::size_t i = 0; i < commands.size(); ++i)
        reason += (i == 0 ? " " : i + 1 == commands.size() ? " and " : ", ") + commands[i];
    return reason;
}

// CLI11's reason, on one line, with where to read the usage of the command it concerns.
std::string UsageMessage(const CLI::App& cli, const CLI::ParseError& error) {
    std::string command = "vxhost";
    for (const CLI::App* sub : cli.get_subcommands()) command += " " + sub->get_name();
    const std::string reason = cli.get_subcommands().empty() ? MissingCommandReason(cli, error) : error.what();
    return VxHost::OneLine(reason) + " (see " + command + " --help)";
}

constexpr const char* PluginOptionHelp =
    "Plug-in library file (default: the one beside vxhost, else that of its installed tree)";

ExitStatus RunCommandLine(int argc, const char* const* argv) {
    CLI::App cli{"vxhost: the reference host for driving-simulation plug-ins"};
    cli.require_subcommand(1);
    // A path such as /data/drive.json is a path on Windows too, never an option: the commands
    // made below take this from their parent.
    cli.allow_windows_style_options(false);
    cli.set_version_flag("--version", "vxhost " VELOMARK_VERSION, "Print the version of vxhost and exit");

    std::string infoPlugin = VxHost::DefaultPluginPath();
    auto* info = cli.add_subcommand("info", "Load a plug-in and print its title, version and vendor");
    info->add_option("--plugin", infoPlugin, PluginOptionHelp);

    VxHost::RunArguments run;
    run.plugin = VxHost::DefaultPluginPath();
    auto* runCommand = cli.add_subcommand("run", "Run a scripted drive through a plug-in (see docs/scenarios.md)");
    runCommand->add_option("SCENARIO", run.scenario, "Scenario file (JSON)")->required();
    runCommand->add_option("--plugin", run.plugin, PluginOptionHelp);
    runCommand->add_option("--data-folder", run.dataFolder, "Data folder the plug-in writes under (default: ./data)");
    runCommand->add_flag("--realtime", run.realtime, "Keep pace with the wall clock (default: as fast as possible)");

    VxHost::EditArguments edit;
    edit.plugin = VxHost::DefaultPluginPath();
    auto* editCommand = cli.add_subcommand(
        "edit", "Open the scenario-event editor on one event; --select picks an item of the plug-in's list and saves "
                "the event's plug-in entries into the file (see docs/editing.md)");
    editCommand->add_option("SCENARIO", edit.scenario, "Scenario file (JSON)")->required();
    editCommand->add_option("--event", edit.event, "Name of the scenario event to edit")->required();
    editCommand->add_option("--select", edit.select, "Item to pick in the plug-in page's list (\"\" for none)");
    editCommand->add_option("--plugin", edit.plugin, PluginOptionHelp);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help or the version is no error: CLI11 prints it and succeeds.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            static_cast<void>(cli.exit(e, std::cout, std::cerr));  // its code is 0 for these
            return ExitStatus::Success;
        }
        return VxHost::Failure(std::cerr, ExitStatus::InvalidInput, UsageMessage(cli, e));
    }
    run.progress = Platform::IsTerminal(stdout);

    return VxHost::RunReportingExceptions(std::cerr, [&] {
        if (*info) return VxHost::RunInfo(infoPlugin, std::cout, std::cerr);
        if (*runCommand) return VxHost::RunDrive(run, std::cout, std::cerr);
        if (*editCommand) return VxHost::RunEdit(edit, std::cout, std::cerr);
        return ExitStatus::Success;
    });
}

int HostMain(int argc, const char* const* argv) {
    // Messages reach a Windows console as UTF-16, whatever its code page.
    Platform::ConsoleStreams console;
    VxHost::IgnoreWriteSignals();
    return VxHost::ProcessExitCode(RunCommandLine(argc, argv));
}

}  // namespace

#if defined(_WIN32)
// Windows hands the arguments over in UTF-16 (the ANSI form would lose what its code page lacks).
// The host works in UTF-8 and widens paths again on their way to the file system.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Platform::ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    std::vector<const char*> pointers;
    for (const std::string& a : arguments) pointers.push_back(a.c_str());
    pointers.push_back(nullptr);
    return HostMain(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return HostMain(argc, argv); }
#endif
