#include "sim/app/ExitStatus.h"

#include <exception>

#include "sim/text/OneLine.h"

namespace VxHost {

ExitStatus Failure(std::ostream& err, ExitStatus status, std::string_view message) {
    // Whatever the message quotes, it stays one line of bounded length.
    err << "vxhost: " << OneLine(message) << "\n";
    return status;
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
