// Switching logging on and off, the per-step handler and the host notifications.
#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

#include "VxEvents.h"
#include "platform/PerformanceCounter.h"
#include "platform/TornLine.h"
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// p_Logging and p_Scenario_Running are read by ActivateWayPointCommand, which the host may run at the
// same time as TimeStep and the notifications; their writers therefore store them atomically.
void TVelomarkPlugin::BeginLogging() {
    static_assert(std::is_same_v<Vx::MethodTraits<&TVelomarkPlugin::OnInstanceLog>::Signature, Vx::TLogCallback>,
                  "OnInstanceLog does not take the log server's arguments");
    CreateExportPath();
    std::u16string fileName = GetCurrentFileNameWithPath();
    p_currentFileName = std::move(fileName);
    // A run that appends to a file another process was writing when it died must not glue its first
    // record onto that process's torn last line.
    Platform::CutTornLastLine(p_currentFileName, GetFileHeader());
    std::atomic_ref(p_Logging).store(true);
    logServer->StartLog(Vx::MakeMethod<&TVelomarkPlugin::OnInstanceLog>(this), p_logTargets, p_logRadius);
    p_LogStartT = Platform::ReadPerformanceCounter();
    p_onLogMethod.resize(1);
    p_onLogMethod[0] = Vx::MakeMethod<&TVelomarkPlugin::OnInstanceLog>(this);
    logServer->AddLogListeners(p_onLogMethod);
}

void TVelomarkPlugin::EndLogging() {
    // Empty after a start that failed before its listeners were added.
    if (!p_onLogMethod.empty()) logServer->RemoveLogListeners(p_onLogMethod);
    p_onLogMethod.clear();
    // The log server matches the callback by value, so a freshly built one stops what StartLog started.
    logServer->StopLog(Vx::MakeMethod<&TVelomarkPlugin::OnInstanceLog>(this));
    std::atomic_ref(p_Logging).store(false);
}

void TVelomarkPlugin::TimeStep(double) {
    // The taken requests in one word, so that the usual step, with none, keeps little across the lock calls.
    enum : unsigned { ShowProfile = 1, StartLog = 2, StopLog = 4 };
    unsigned taken;
    {
        std::lock_guard lock(*p_VelomarkCriticalSection);
        taken = (p_ShowProfile ? ShowProfile : 0u) | (p_startLog ? StartLog : 0u) | (p_stopLog ? StopLog : 0u);
        p_ShowProfile = p_startLog = p_stopLog = false;
    }
    if (taken == 0) return;

    if (taken & ShowProfile) {
        if (Vx::VxPtr<Vx::IVxMainForm> mainForm = p_KivraApplication->GetMainForm()) {
            mainForm->EnterModalState();
            // A host left in modal state would stop answering its user, so it is left on every way out.
            const auto leaveModalState = [this] {
                if (Vx::VxPtr<Vx::IVxMainForm> again = p_KivraApplication->GetMainForm()) again->LeaveModalState();
            };
            try {
                EditUserProfile();
            } catch (...) {
                leaveModalState();
                throw;
            }
            leaveModalState();
        } else {
            // No main form to bracket the dialog with; the session can still be entered.
            EditUserProfile();
        }
    }
    if (taken & StartLog) BeginLogging();
    if (taken & StopLog) EndLogging();
}

void TVelomarkPlugin::StopDrivingEvent(Vx::IVxCarInstance*) {
    if (p_Logging && logServer) EndLogging();
}

void TVelomarkPlugin::StartScenario(Vx::IVxScenarioClass*) { std::atomic_ref(p_Scenario_Running).store(true); }

void TVelomarkPlugin::StopLogAtStopScenario(Vx::IVxScenarioClass*, std::int32_t state) {
    if (state == 0 && logServer && p_Logging) EndLogging();
    std::atomic_ref(p_Scenario_Running).store(state != 0);
}

}  // namespace VelomarkPluginMain
