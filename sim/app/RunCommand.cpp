/*
 * Runs a scenario against a plug-in from load to unload and sums up what came of it. The scenario
 * is read before any plug-in code is loaded; then the host, the drive and the services are set up,
 * the plug-in is started, and the log folder is recorded before the drive and compared after the
 * unload. Stop signals share one state, StopSignals, which the drive, the terminal dialogs and the
 * final status all consult.
 */
#include "sim/app/RunCommand.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Terminal.h"
#include "platform/Utf.h"
#include "sim/app/Drive.h"
#include "sim/app/MetadataSummary.h"
#include "sim/app/RunSummary.h"
#include "sim/app/StopSignals.h"
#include "sim/app/UnknownNames.h"
#include "sim/files/Files.h"
#include "sim/files/Scenario.h"
#include "sim/services/HostApplication.h"
#include "sim/services/PluginLibrary.h"
#include "sim/terminal/TerminalDialogs.h"
#include "sim/text/OneLine.h"

namespace VxHost {

namespace {

// One line on a terminal, rewritten in place.
void ShowProgress(std::ostream& out, double time, double total, std::int64_t records) {
    char line[96];
    std::snprintf(line, sizeof line, "\r  %.1f s of %.1f s, %lld records ", time, total, static_cast<long long>(records));
    out << line << std::flush;
}

// A carriage return only moves the cursor, so spaces overwrite the old text before the summary
// begins.
void ClearProgress(std::ostream& out) { out << '\r' << std::string(60, ' ') << '\r' << std::flush; }

}  // namespace

ExitStatus RunDrive(const RunArguments& args, std::ostream& out, std::ostream& err) {
    Scenario scenario;
    try {
        scenario = LoadScenario(args.scenario);
    } catch (const InputError& e) {
        return Failure(err, ExitStatus::InvalidInput, e.what());
    }

    PluginLibrary plugin;
    std::string error;
    if (!plugin.Open(args.plugin, error)) {
        return Failure(err, ExitStatus::PluginLoadFailed, error);
    }

    // The data folder as the plug-in is told it: absolute, without a final separator.
    std::error_code ec;
    std::filesystem::path data = std::filesystem::absolute(Utf8Path(args.dataFolder), ec).lexically_normal();
    // A trailing separator survives normalisation as an empty file name: /a/b/ becomes /a/b here,
    // while the root / is its own parent and stays as it is.
    if (data.has_filename() == false && data.has_parent_path()) data = data.parent_path();
    const std::filesystem::path logFolder = SystemPath(data / "Log");

    auto app = Vx::VxMake<HostApplication>(err);
    app->SetDataFolder(Platform::FromUtf8(PathText(data)));
    // The drive and the services are in place before Start, since the plug-in may call the host as
    // soon as it loads.
    Drive drive(scenario, *app);
    InstalledServices services(*app);
    // From the plug-in's load on, a request to end vxhost lets the drive end in order.
    const StopSignals stopSignals;

    if (!plugin.Start(args.plugin, error)) {
        return Failure(err, ExitStatus::PluginLoadFailed, error);
    }
    out << OneLine("vxhost: " + ShownValue(scenario.name.empty() ? args.scenario : scenario.name) + " with " +
                   ShownValue(Platform::ToUtf8(plugin.title)) + " " + ShownValue(Platform::ToUtf8(plugin.version)) +
                   ", data folder " + PathText(data))
        << "\n";
    // Nobody would see how the drive went: it is not run (and no file of the plug-in can take the
    // place of a closed standard output).
    if (const std::string failure = OutputFailure(out); !failure.empty()) {
        // Start has succeeded by now, so this early way out has to unload the plug-in too.
        app->Errors().Guard("unloading the plug-in", [&] { plugin.UnloadPlugin(); });
        return Failure(err, ExitStatus::UnexpectedException, "cannot write to standard output (" + failure + "): the drive is not run");
    }
    WarnOfUnknownNames(scenario, *app, err);

    // Taken after the load, so only changes from here on count as the drive's. The start time is
    // read before the first step for the same reason: a run begun during the drive cannot carry an
    // earlier one unless the clock is set back.
    const CsvSnapshot before = CsvSnapshot::Take(logFolder);
    const std::string driveBeganUtc = UtcTextNow();
    DriveOptions options;
    options.realtime = args.realtime;
    if (args.progress) options.progress = [&](double t, std::int64_t records) { ShowProgress(out, t, scenario.duration, records); };
    // The dialogs get one function that tells whether a stop has come and one that asks for it as
    // SIGINT. Both use the state that stopRequested reads, so a request made in a dialog reaches
    // the drive as well.
    TerminalDialogs person([]() noexcept { return StopSignals::Received() != 0; },
                           []() noexcept { StopSignals::Request(SIGINT); });
    // Without a terminal on standard input, person keeps its default and these dialogs are not
    // used.
    if (Platform::StandardInputIsTerminal()) options.person = &person;
    options.notes = &err;
    options.stopRequested = [] { return StopSignals::Received() != 0; };
    const DriveResult result = drive.Run(options);
    if (args.progress) ClearProgress(out);
    if (drive.Form().depth > 0)
        err << "vxhost: the plug-in left the main form in modal state (" << drive.Form().depth << " deep)\n";

    app->Errors().Guard("unloading the plug-in", [&] { plugin.UnloadPlugin(); });
    app->Errors().ReportRepeats();
    // Compared only after the unload, so that what the plug-in writes while unloading is included.
    const auto changed = before.ChangedIn(CsvSnapshot::Take(logFolder));

    // Read once, so the text and the status name the same signal. One that arrives too late to cut
    // the drive short still sets the status, though the summary says finished.
    const int stopSignal = StopSignals::Received();
    if (result.stoppedEarly) {
        // The first step is at time zero, so 101 steps at 100 per second reach 1 second; max keeps
        // a drive of no steps at 0 instead of below it.
        const double reached = static_cast<double>(std::max<std::int64_t>(result.steps - 1, 0)) / scenario.stepsPerSecond;
        out << "Drive stopped by signal " << stopSignal << ": " << result.steps << " steps, " << reached << " of "
            << scenario.duration << " simulated seconds" << (result.stepCutShort ? " (the last step cut short)\n" : "\n");
    } else {
        out << "Drive finished: " << result.steps << " steps, " << scenario.duration << " simulated seconds\n";
    }
    out << "Log reports of kind-0 car instances: " << result.carReports << "\n"
        << "Exceptions from the plug-in: " << app->Errors().Count() << "\n";
    if (changed.empty()) out << "CSV files written: none\n";
    else out << "CSV files written:\n";
    for (const auto& file : changed) {
        if (!file.notAFile.empty()) {
            out << "  " << OneLine(ShownPathText(file.path)) << "  not counted: " << file.notAFile << ", not a regular file\n";
            continue;
        }
        out << "  " << OneLine(ShownPathText(file.path)) << "  " << file.lines << (file.added ? " lines added\n" : " lines\n");
        out << "    " << OneLine(MetadataNote(file.path, driveBeganUtc)) << "\n";
    }
    // A stop signal outranks exceptions: signal 2 after three of them gives 130, not 1.
    const ExitStatus status = stopSignal != 0                ? StoppedBySignal(stopSignal)
                              : app->Errors().Count() > 0 ? ExitStatus::CallbackRaised
                                                          : ExitStatus::Success;
    return ReportWritten(out, err, status, "the summary of the drive is lost");
}

}  // namespace VxHost
