// vxhost edit: the host's scenario-event editor, opened on one event of a scenario file. The
// plug-ins add their pages to its page of actions (event 99); a list on a plug-in's page can be
// picked as a user would; closing the editor (event 100) saves the event's plug-in entries into
// the file, replacing only that event's "entries" and keeping every other byte.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/app/ExitStatus.h"
#include "sim/services/HostApplication.h"

namespace VxHost {

struct EditArguments {
    std::string scenario;
    std::string plugin;
    std::string event;                  // the name of the scenario event
    std::optional<std::string> select;  // the item to pick in the plug-in page's list
};

// Writes what it shows to out and each failure as one "vxhost: " line to err.
ExitStatus RunEdit(const EditArguments& args, std::ostream& out, std::ostream& err);

// The names of the entries that the plug-ins' pages write into a scenario event: each list on each
// plug-in page of an editor opened on a scratch event (events 99 and 100) is picked item by item,
// as `vxhost edit --select` picks one. A page's failure is reported and counted as any callback's.
std::vector<std::string> PluginEntryNames(HostApplication& app);

}  // namespace VxHost
