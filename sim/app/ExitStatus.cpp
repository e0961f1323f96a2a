#include "sim/app/ExitStatus.h"

#include <exception>

#include "sim/terminal/OneLine.h"

namespace VxHost {

ExitStatus RunReportingExceptions(std::ostream& err, const std::function<ExitStatus()>& command) {
    try {
        return command();
    } catch (const std::exception& e) {
        err << "vxhost: " << OneLine(e.what()) << "\n";
    } catch (...) {
        err << "vxhost: an exception that is not a standard exception\n";
    }
    return ExitStatus::UnexpectedException;
}

}  // namespace VxHost
