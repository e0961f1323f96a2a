// vxhost run: a scripted drive through a plug-in, and its summary.
#pragma once

#include <ostream>
#include <string>

#include "sim/app/ExitStatus.h"

namespace VxHost {

struct RunArguments {
    std::string scenario;
    std::string plugin;
    std::string dataFolder = "data";
    bool realtime = false;
    // A line on out that the drive rewrites in place as it goes: for out on a terminal.
    bool progress = false;
};

// Writes what it shows to out and each failure as one "vxhost: " line to err. A stop signal ends
// the drive in order, with StoppedBySignal.
ExitStatus RunDrive(const RunArguments& args, std::ostream& out, std::ostream& err);

}  // namespace VxHost
