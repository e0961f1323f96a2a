// Waypoint commands and fired scenario-event entries.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "plugin/DrivenInstance.h"
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

void TVelomarkPlugin::LogStart(const std::u16string& name, const void* data, std::int32_t size) {
    if (name != VelomarkFrame::LogCommandEventName) return;
    // The Log page always stores the two bytes of a TLogStatus; an entry without them is not ours to read.
    const std::optional<VelomarkFrame::TLogStatus> status = VelomarkFrame::LogStatusOf(data, size);
    if (!status) return;

    if (status->Profile) {
        std::lock_guard lock(*p_VelomarkCriticalSection);
        p_ShowProfile = true;
        return;
    }
    using Kind = LogMetadata::RunCause::Kind;
    const LogMetadata::RunCause cause{Kind::ScenarioEvent, VelomarkFrame::LogCommandEventName};
    if (status->OutputOn) {
        if (logServer) BeginLogging(cause);
        return;
    }
    if (!logServer) return;
    bool loggingOn;
    {
        std::lock_guard lock(*p_VelomarkCriticalSection);
        loggingOn = std::atomic_ref(p_Logging).load();
        // Logging is off but a start is pending or under way: the stop is left to the step that carries
        // the start out, which runs it after the start.
        if (!loggingOn && (p_startLog || p_startUnderWay)) {
            p_stopLog = true;
            p_stopLogCause = cause;
        }
    }
    if (loggingOn) EndLogging(cause);
}

void TVelomarkPlugin::ActivateWayPointCommand(Vx::IVxWaypoint*, const Vx::WaypointCommandInfoArray& commands) {
    // A scenario's own events steer logging while it runs. p_Scenario_Running and p_Logging are read
    // atomically: their writers may run meanwhile (VxEvents.h).
    if (std::atomic_ref(p_Scenario_Running).load()) return;

    // Nobody driving, or the driven instance gone between the asks: no command is ours to carry out.
    const Vx::VxPtr<Vx::IVxObject> driven = DrivenInstance(*p_KivraApplication);
    if (!driven) return;

    std::lock_guard lock(*p_VelomarkCriticalSection);
    for (const Vx::WaypointCommandInfoType& command : commands) {
        if (!command.TriggeringObject) continue;
        // The triggering object is asked first; within one expression the order would be the compiler's.
        const std::int64_t triggeringIdentity = command.TriggeringObject->GetIdentity();
        if (triggeringIdentity != driven->GetIdentity()) continue;

        if (command.CommandName == SetProfileCommand) {
            p_ShowProfile = true;
        } else if (command.CommandName == LogStartCommand) {
            if (logServer) {
                p_startLog = true;
                p_startLogCause = {LogMetadata::RunCause::Kind::WaypointCommand, LogStartCommand};
            }
        } else if (command.CommandName == LogStopCommand) {
            // A start pending or under way counts as on: the step that carries it out ends logging after it.
            if (logServer && (std::atomic_ref(p_Logging).load() || p_startLog || p_startUnderWay)) {
                p_stopLog = true;
                p_stopLogCause = {LogMetadata::RunCause::Kind::WaypointCommand, LogStopCommand};
            }
        }
    }
}

}  // namespace VelomarkPluginMain
