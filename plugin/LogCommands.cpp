// Waypoint commands and fired scenario-event entries.
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// UNFINISHED: the bodies below arrive with the log commands.
void TVelomarkPlugin::LogStart(const std::u16string&, const void*, std::int32_t) {}
void TVelomarkPlugin::ActivateWayPointCommand(Vx::IVxWaypoint*, const Vx::WaypointCommandInfoArray&) {}

}  // namespace VelomarkPluginMain
