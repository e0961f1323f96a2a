/*
 * Keeps the handlers and waypoint commands a plug-in registers, in order of registration. Fire
 * walks the handlers, while commands are looked up by name. Duplicates are treated differently: a
 * handler may be listed twice, a command name only once.
 */
#include "sim/services/HostApplication.h"

#include <algorithm>

namespace VxHost {

void HostApplication::RegisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) {
    handlers_.push_back({eventCode, handler});
}

void HostApplication::UnregisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(),
                           [&](const EventHandler& h) { return h.code == eventCode && h.method == handler; });
    // Removes one entry at most: a handler registered twice needs two calls, and an unknown one
    // changes nothing.
    if (it != handlers_.end()) handlers_.erase(it);
}

void HostApplication::RegisterWaypointCommand(const Vx::TWaypointCommandAttribute& command) {
    // An earlier command of the same name gives way, and the new one goes to the end.
    UnregisterWaypointCommand(Vx::WaypointCommandName(command));
    commands_.push_back(command);
}

void HostApplication::UnregisterWaypointCommand(const std::u16string& name) {
    std::erase_if(commands_, [&](const Vx::TWaypointCommandAttribute& c) { return Vx::WaypointCommandName(c) == name; });
}

bool HostApplication::HasWaypointCommand(const std::u16string& name) const {
    return std::any_of(commands_.begin(), commands_.end(),
                       [&](const Vx::TWaypointCommandAttribute& c) { return Vx::WaypointCommandName(c) == name; });
}

}  // namespace VxHost
