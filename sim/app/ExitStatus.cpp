/*
 * Gives a command's bad ends one form: a line on the error stream plus a status for the process.
 * OutputFailure finds out whether the output really got through, ReportWritten turns that into the
 * final status, and RunReportingExceptions stands around the whole command.
 */
#include "sim/app/ExitStatus.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "sim/text/OneLine.h"

namespace VxHost {

ExitStatus Failure(std::ostream& err, ExitStatus status, std::string_view message) {
    // Whatever the message quotes, it stays one line of bounded length.
    err << "vxhost: " << OneLine(message) << "\n";
    return status;
}

std::string OutputFailure(std::ostream& out) {
    if (!out) return "an earlier write failed";
    // Cleared first, or an error left by some earlier call could be reported as the reason for
    // this flush.
    errno = 0;
    out.flush();
    if (out) return "";
    const int error = errno;  // the write that failed set it
    return error != 0 ? std::strerror(error) : "the write failed";
}

ExitStatus ReportWritten(std::ostream& out, std::ostream& err, ExitStatus status, std::string_view lost) {
    const std::string failure = OutputFailure(out);
    if (failure.empty()) return status;
    const ExitStatus failed =
        Failure(err, ExitStatus::UnexpectedException, "cannot write to standard output (" + failure + "): " + std::string(lost));
    // With signal 2 the status stays 130, though the line on err is already written.
    return ProcessExitCode(status) > 128 ? status : failed;
}

ExitStatus RunReportingExceptions(std::ostream& err, const std::function<ExitStatus()>& command) {
    try {
        return command();
    } catch (const std::exception& e) {
        return Failure(err, ExitStatus::UnexpectedException, OneLine(e.what()));
    } catch (...) {
        return Failure(err, ExitStatus::UnexpectedException, "an exception that is not a standard exception");
    }
}

}  // namespace VxHost
