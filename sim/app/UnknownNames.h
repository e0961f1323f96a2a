// Names in a scenario that no loaded plug-in answers to, which a drive would pass over in silence: a
// waypoint command that no plug-in registered ("* LOG START*"), and an event entry under a name that
// no plug-in's event-editor page writes ("Velomark"). Each is named on one warning line, with the
// nearest name a plug-in does use when one is close, so that a typo is seen before the run is lost.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sim/files/Scenario.h"
#include "sim/services/HostApplication.h"

namespace VxHost {

// The registered name nearest to text, when it is close enough to be what was meant (the same but
// for case and spacing, one holding the other, or a few characters apart); "" otherwise.
std::string NearestName(const std::string& text, const std::vector<std::string>& names);

// Writes one "vxhost: warning: " line to err for each waypoint command of the scenario that no
// plug-in registered and, when the scenario has event entries, each entry name that no plug-in page
// writes, naming its first place; the further places of the same text are counted on one line after
// the warnings (RepeatedLines). Tells nothing to the plug-ins but the scratch editor's events.
void WarnOfUnknownNames(const Scenario& scenario, HostApplication& app, std::ostream& err);

}  // namespace VxHost
