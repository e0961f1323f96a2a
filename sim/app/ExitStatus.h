// The exit statuses of vxhost. Every failure also leaves one "vxhost: ..." line on standard error.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace VxHost {

enum class [[nodiscard]] ExitStatus : int {
    Success = 0,
    CallbackRaised = 1,       // a plug-in callback raised, or a file could not be saved
    InvalidInput = 2,         // a command line, a scenario, an event or an item that is not right
    PluginLoadFailed = 3,     // the plug-in library cannot be loaded, or its load raised
    UnexpectedException = 4,  // vxhost itself failed: its output cannot be written, or an exception no command expected
    // 128 + N: a stop signal N ended the drive in order (StoppedBySignal)
};

// The status of a drive that the stop signal ended: 128 + its number, as a shell reports a process
// that signal ended.
constexpr ExitStatus StoppedBySignal(int signal) noexcept { return static_cast<ExitStatus>(128 + signal); }

// The number the process ends with.
constexpr int ProcessExitCode(ExitStatus status) noexcept { return static_cast<int>(status); }
static_assert(ProcessExitCode(ExitStatus::UnexpectedException) < ProcessExitCode(StoppedBySignal(1)),
              "vxhost's own statuses are told apart from those of a stop signal");

// Writes the one "vxhost: <message>" line of a failure to err, and gives the failure's status.
ExitStatus Failure(std::ostream& err, ExitStatus status, std::string_view message);

// Flushes out, standard output; when it cannot be written (closed, a pipe nobody reads, a full
// disk), gives the system's reason, else "". Once a write has failed the stream writes nothing more.
std::string OutputFailure(std::ostream& out);

// The status a command ends with once its report is written to out: when out could not be written,
// one line on err says so and what is lost, and the status is UnexpectedException (a stop signal's
// status stays).
ExitStatus ReportWritten(std::ostream& out, std::ostream& err, ExitStatus status, std::string_view lost);

// Runs a command; an exception that leaves it is written to err as one "vxhost: " line and gives
// UnexpectedException.
ExitStatus RunReportingExceptions(std::ostream& err, const std::function<ExitStatus()>& command);

}  // namespace VxHost
