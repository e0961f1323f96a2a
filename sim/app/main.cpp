// vxhost: a reference host that loads a plug-in library and drives it.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ConsoleText.h"
#include "platform/Terminal.h"
#include "platform/Utf.h"
#include "sim/app/Drive.h"
#include "sim/app/EventEditor.h"
#include "sim/app/ExitStatus.h"
#include "sim/files/Files.h"
#include "sim/services/HostApplication.h"
#include "sim/services/PluginLibrary.h"
#include "sim/app/RunSummary.h"
#include "sim/files/Scenario.h"
#include "sim/app/StopSignals.h"
#include "sim/terminal/TerminalDialogs.h"

namespace {

using VxHost::ExitCallbackRaised;
using VxHost::ExitInvalidInput;
using VxHost::ExitPluginLoadFailed;
using VxHost::InstalledServices;

int RunInfo(const std::string& pluginPath) {
    VxHost::PluginLibrary plugin;
    std::string error;
    if (!plugin.Open(pluginPath, error)) {
        std::cerr << "vxhost: " << error << "\n";
        return ExitPluginLoadFailed;
    }
    auto app = Vx::VxMake<VxHost::HostApplication>();
    InstalledServices services(*app);

    std::u16string title, version, vendor;
    plugin.RegisterUserPlugin(title, version, vendor);
    std::cout << "Title:   " << Platform::ToUtf8(title) << "\n"
              << "Version: " << Platform::ToUtf8(version) << "\n"
              << "Vendor:  " << Platform::ToUtf8(vendor) << "\n";

    plugin.LoadPlugin();
    std::cout << "Loaded: " << app->EventHandlers().size() << " event handlers, " << app->WaypointCommands().size()
              << " waypoint commands registered\n";
    plugin.UnloadPlugin();
    std::cout << "Unloaded: " << app->EventHandlers().size() << " event handlers, "
              << app->WaypointCommands().size() << " waypoint commands left\n";
    return 0;
}

struct RunArguments {
    std::string scenario;
    std::string plugin;
    std::string dataFolder = "data";
    bool realtime = false;
};

// One line on a terminal, rewritten in place.
void ShowProgress(double time, double total, std::int64_t records) {
    std::printf("\r  %.1f s of %.1f s, %lld records ", time, total, static_cast<long long>(records));
    std::fflush(stdout);
}

int RunDrive(const RunArguments& args) {
    VxHost::Scenario scenario;
    try {
        scenario = VxHost::LoadScenario(args.scenario);
    } catch (const VxHost::InputError& e) {
        std::cerr << "vxhost: " << e.what() << "\n";
        return ExitInvalidInput;
    }

    VxHost::PluginLibrary plugin;
    std::string error;
    if (!plugin.Open(args.plugin, error)) {
        std::cerr << "vxhost: " << error << "\n";
        return ExitPluginLoadFailed;
    }

    // The data folder as the plug-in is told it: absolute, without a final separator.
    std::error_code ec;
    std::filesystem::path data = std::filesystem::absolute(VxHost::Utf8Path(args.dataFolder), ec).lexically_normal();
    if (data.has_filename() == false && data.has_parent_path()) data = data.parent_path();
    const std::filesystem::path logFolder = VxHost::SystemPath(data / "Log");

    auto app = Vx::VxMake<VxHost::HostApplication>();
    app->SetDataFolder(Platform::FromUtf8(VxHost::PathText(data)));
    VxHost::Drive drive(scenario, *app);
    InstalledServices services(*app);
    // From the plug-in's load on, a request to end vxhost lets the drive end in order.
    const VxHost::StopSignals stopSignals;

    if (!plugin.Start(args.plugin, error)) {
        std::cerr << "vxhost: " << error << "\n";
        return ExitPluginLoadFailed;
    }
    std::cout << "vxhost: " << (scenario.name.empty() ? args.scenario : scenario.name) << " with "
              << Platform::ToUtf8(plugin.title) << " " << Platform::ToUtf8(plugin.version) << ", data folder "
              << VxHost::PathText(data) << "\n";
    std::cout.flush();

    const VxHost::CsvSnapshot before = VxHost::CsvSnapshot::Take(logFolder);
    VxHost::DriveOptions options;
    options.realtime = args.realtime;
    const bool terminal = Platform::IsTerminal(stdout);
    if (terminal) options.progress = [&](double t, std::int64_t records) { ShowProgress(t, scenario.duration, records); };
    VxHost::TerminalDialogs person;
    if (Platform::StandardInputIsTerminal()) options.person = &person;
    options.stopRequested = [] { return VxHost::StopSignals::Received() != 0; };
    const VxHost::DriveResult result = drive.Run(options);
    if (terminal) std::printf("\r%60s\r", "");

    app->Errors().Guard("unloading the plug-in", [&] { plugin.UnloadPlugin(); });
    app->Errors().ReportRepeats();
    const auto changed = before.ChangedIn(VxHost::CsvSnapshot::Take(logFolder));

    const int stopSignal = VxHost::StopSignals::Received();
    if (result.stoppedEarly) {
        const double reached = static_cast<double>(std::max<std::int64_t>(result.steps - 1, 0)) / scenario.stepsPerSecond;
        std::cout << "Drive stopped by signal " << stopSignal << ": " << result.steps << " steps, " << reached << " of "
                  << scenario.duration << " simulated seconds\n";
    } else {
        std::cout << "Drive finished: " << result.steps << " steps, " << scenario.duration << " simulated seconds\n";
    }
    std::cout << "Log reports of kind-0 car instances: " << result.carReports << "\n"
              << "Exceptions from the plug-in: " << app->Errors().Count() << "\n";
    if (changed.empty()) std::cout << "CSV files written: none\n";
    else std::cout << "CSV files written:\n";
    for (const auto& file : changed)
        std::cout << "  " << VxHost::ShownPathText(file.path) << "  " << file.lines << (file.added ? " lines added\n" : " lines\n");
    if (stopSignal != 0) return VxHost::StopSignals::ExitStatus(stopSignal);
    return app->Errors().Count() > 0 ? ExitCallbackRaised : 0;
}

}  // namespace

static int HostMain(int argc, const char* const* argv) {
    // Messages reach a Windows console as UTF-16, whatever its code page.
    Platform::ConsoleStreams console;
    VxHost::IgnoreFileSizeSignal();
    CLI::App cli{"vxhost: the reference host for driving-simulation plug-ins"};
    cli.require_subcommand(1);

    std::string infoPlugin = VxHost::DefaultPluginPath();
    auto* info = cli.add_subcommand("info", "Load a plug-in and print its title, version and vendor");
    info->add_option("--plugin", infoPlugin, "Plug-in library file (default: the one built beside vxhost)");

    RunArguments run;
    run.plugin = VxHost::DefaultPluginPath();
    auto* runCommand = cli.add_subcommand("run", "Run a scripted drive through a plug-in (see docs/scenarios.md)");
    runCommand->add_option("SCENARIO", run.scenario, "Scenario file (JSON)")->required();
    runCommand->add_option("--plugin", run.plugin, "Plug-in library file (default: the one built beside vxhost)");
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
    editCommand->add_option("--plugin", edit.plugin, "Plug-in library file (default: the one built beside vxhost)");

    CLI11_PARSE(cli, argc, argv);

    try {
        if (*info) return RunInfo(infoPlugin);
        if (*runCommand) return RunDrive(run);
        if (*editCommand) return VxHost::RunEdit(edit, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "vxhost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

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
