// vxhost info: loads a plug-in, shows what it calls itself and what its load registers, and
// unloads it again.
#pragma once

#include <ostream>
#include <string>

#include "sim/app/ExitStatus.h"

namespace VxHost {

// Writes what it shows to out and a failure as one "vxhost: " line to err.
ExitStatus RunInfo(const std::string& pluginPath, std::ostream& out, std::ostream& err);

}  // namespace VxHost
