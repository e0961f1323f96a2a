/*
 * Turns an event code into readable words and reports an exception that left the plug-in. Guard
 * catches it and hands its text to Report, which counts it and passes the line to lines_, where
 * repeats are gathered.
 */
#include "sim/services/CallbackErrors.h"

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
    return "event " + std::to_string(code) + " (" + what + ")";
}

void CallbackErrors::Report(const std::string& where, const char* what) noexcept {
    // Counted before the line is built, so Count is right even when building or writing it throws.
    ++count_;
    try {
        lines_.Write(where + ": the plug-in raised: " + (what ? what : ""));
    } catch (...) {
        // Nothing more can be said when memory runs out.
    }
}

}  // namespace VxHost
