/*
 * Puts a failure raised in a plug-in callback on an error stream and counts it, with readable
 * names for the host's event codes.
 */
#include "sim/CallbackErrors.h"

#include "VxEvents.h"

namespace VxHost {

std::string EventDescription(std::uint8_t code) {
    namespace ev = Vx::VxEvent;
    const char* what = "unknown event";
    switch (code) {
        case ev::WaypointCommands: what = "waypoint commands"; break;
        case ev::StopDriving: what = "stop driving"; break;
        case ev::EventEditorShow: what = "event editor shown"; break;
        case ev::EventEditorClose: what = "event editor closed"; break;
        case ev::PluginEventFired: what = "scenario event entry"; break;
        case ev::ScenarioStart: what = "scenario start"; break;
        case ev::ScenarioState: what = "scenario state"; break;
        case ev::TimeStep: what = "time step"; break;
        default: break;
    }
    // The byte is promoted to int, so it prints as digits: "event 99 (event editor shown)".
    return "event " + std::to_string(code) + " (" + what + ")";
}

void CallbackErrors::Report(const std::string& where, const char* what) noexcept {
    // Counted before anything that can throw, so a report that cannot be written still counts.
    ++count_;
    try {
        // A std::string must not be built from a null pointer.
        std::string message = what ? what : "";
        // Keeps the message on one line; "a\r\nb" comes out with two spaces.
        for (char& c : message)
            if (c == '\n' || c == '\r') c = ' ';
        *out_ << "vxhost: " << where << ": the plug-in raised: " << message << std::endl;
    } catch (...) {
        // Nothing more can be said when the error stream itself fails.
    }
}

}  // namespace VxHost
