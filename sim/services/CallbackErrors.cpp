#include "sim/services/CallbackErrors.h"

#include "VxEvents.h"
#include "sim/text/OneLine.h"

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
    ++count_;
    try {
        std::string message = OneLine(where + ": the plug-in raised: " + (what ? what : ""));
        if (auto known = index_.find(message); known != index_.end()) {
            ++messages_[known->second].second;
            return;
        }
        *out_ << "vxhost: " << message << std::endl;
        if (messages_.size() < MaxRemembered) {
            index_.emplace(message, messages_.size());
            messages_.emplace_back(std::move(message), 0);
        }
    } catch (...) {
        // Nothing more can be said when the error stream itself fails, or memory runs out.
    }
}

void CallbackErrors::ReportRepeats() noexcept {
    try {
        for (const auto& [message, repeats] : messages_)
            if (repeats > 0) *out_ << "vxhost: " << message << " ... and " << repeats << " more times" << std::endl;
    } catch (...) {
    }
    messages_.clear();
    index_.clear();
}

}  // namespace VxHost
