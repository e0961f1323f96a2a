// Switching logging on and off, the per-step handler and the host notifications.
#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

#include "VxEvents.h"
#include "platform/FileCalls.h"
#include "platform/PerformanceCounter.h"
#include "platform/TornLine.h"
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// p_Logging and p_Scenario_Running are stored atomically: ActivateWayPointCommand reads them on
// event 148's thread (VxEvents.h).
void TVelomarkPlugin::BeginLogging(const LogMetadata::RunCause& cause) {
    static_assert(std::is_same_v<Vx::MethodTraits<&TVelomarkPlugin::OnInstanceLog>::Signature, Vx::TLogCallback>,
                  "OnInstanceLog does not take the log server's arguments");
    p_logMetadata.RunStopped({LogMetadata::RunCause::Kind::StartWhileLogging, {}});  // a restart ends the run before it
    CreateExportPath();
    std::u16string road;
    std::u16string fileName = GetCurrentFileNameWithPath(road);
    p_currentFileName = std::move(fileName);
    // A run that appends to a file another process was writing when it died must not glue its first
    // record onto that process's torn last line.
    Platform::CutTornLastLine(p_currentFileName, GetFileHeader());
    // A file-size limit the host set since the last run is read again before the first record.
    Platform::ForgetFileSizeLimit();
    const bool wasLogging = p_Logging;
    const bool hadListeners = !p_onLogMethod.empty();
    std::atomic_ref(p_Logging).store(true);
    bool started = false;
    try {
        logServer->StartLog(Vx::MakeMethod<&TVelomarkPlugin::OnInstanceLog>(this), p_logTargets, p_logRadius);
        started = true;
        p_LogStartT = Platform::ReadPerformanceCounter();
        p_onLogMethod.resize(1);
        p_onLogMethod[0] = Vx::MakeMethod<&TVelomarkPlugin::OnInstanceLog>(this);
        logServer->AddLogListeners(p_onLogMethod);
    } catch (...) {
        WithdrawFailedStart(started || wasLogging, hadListeners);
        throw;
    }
    p_logMetadata.RunStarted({p_currentFileName, road, driverProfile.Index, driverProfile.session,
                              p_LogStartT, p_frequency, cause});
}

// Logging left on with no callback would ignore the next start and stop a callback that never started:
// a start the log server refused leaves logging off, the callback and listeners it still serves withdrawn.
// The start's own failure is the one the host hears of, whatever the withdrawal meets.
void TVelomarkPlugin::WithdrawFailedStart(bool callbackStarted, bool listenersAdded) noexcept {
    try {
        if (listenersAdded && !p_onLogMethod.empty()) logServer->RemoveLogListeners(p_onLogMethod);
    } catch (...) {
    }
    p_onLogMethod.clear();
    try {
        if (callbackStarted) logServer->StopLog(Vx::MakeMethod<&TVelomarkPlugin::OnInstanceLog>(this));
    } catch (...) {
    }
    std::atomic_ref(p_Logging).store(false);
}

void TVelomarkPlugin::EndLogging(const LogMetadata::RunCause& cause) {
    // Empty after a start that failed before its listeners were added.
    if (!p_onLogMethod.empty()) logServer->RemoveLogListeners(p_onLogMethod);
    p_onLogMethod.clear();
    // A freshly built callback stops what StartLog started (IVxLogServer).
    logServer->StopLog(Vx::MakeMethod<&TVelomarkPlugin::OnInstanceLog>(this));
    std::atomic_ref(p_Logging).store(false);
    p_logMetadata.RunStopped(cause);
}

void TVelomarkPlugin::TimeStep(double) {
    // The taken requests in one word, so that the usual step, with none, keeps little across the lock calls.
    enum : unsigned { ShowProfile = 1, StartLog = 2, StopLog = 4 };
    unsigned taken;
    LogMetadata::RunCause startCause, stopCause;
    {
        std::lock_guard lock(*p_VelomarkCriticalSection);
        taken = (p_ShowProfile ? ShowProfile : 0u) | (p_startLog ? StartLog : 0u) | (p_stopLog ? StopLog : 0u);
        p_ShowProfile = p_startLog = p_stopLog = false;
        if (taken & StartLog) startCause = p_startLogCause;
        if (taken & StopLog) stopCause = p_stopLogCause;
        // In the same held stretch, so that a stop command always finds the start either pending or under way.
        p_startUnderWay = (taken & StartLog) != 0;
    }
    if (taken == 0) return;

    // The start is over on every way out of this step, carried out or lost to an earlier request's failure.
    struct StartUnderWayEnds {
        TVelomarkPlugin& plugin;
        bool started;
        ~StartUnderWayEnds() {
            if (!started) return;
            std::lock_guard lock(*plugin.p_VelomarkCriticalSection);
            plugin.p_startUnderWay = false;
        }
    } startUnderWayEnds{*this, (taken & StartLog) != 0};

    if (taken & ShowProfile) {
        if (const Vx::VxPtr<Vx::IVxMainForm> mainForm = p_KivraApplication->GetMainForm()) {
            mainForm->EnterModalState();
            // The state is left on every way out (IVxMainForm), on the main form asked for now or, when the
            // host yields none, on the one that entered it.
            const auto leaveModalState = [this, &mainForm] {
                Vx::VxPtr<Vx::IVxMainForm> again;
                try {
                    again = p_KivraApplication->GetMainForm();
                } catch (...) {
                    mainForm->LeaveModalState();
                    throw;
                }
                (again ? again : mainForm)->LeaveModalState();
            };
            try {
                EditUserProfile();
            } catch (...) {
                // The dialog's failure is the one the host hears of, whatever leaving the state meets.
                try {
                    leaveModalState();
                } catch (...) {
                }
                throw;
            }
            leaveModalState();
        } else {
            // No main form to bracket the dialog with; the session can still be entered.
            EditUserProfile();
        }
    }
    if (taken & StartLog) BeginLogging(startCause);
    if (taken & StopLog) EndLogging(stopCause);
}

void TVelomarkPlugin::StopDrivingEvent(Vx::IVxCarInstance*) {
    if (p_Logging && logServer) EndLogging({LogMetadata::RunCause::Kind::EndOfDriving, {}});
}

void TVelomarkPlugin::StartScenario(Vx::IVxScenarioClass*) { std::atomic_ref(p_Scenario_Running).store(true); }

void TVelomarkPlugin::StopLogAtStopScenario(Vx::IVxScenarioClass*, std::int32_t state) {
    // The mark follows the state also when ending logging raises: left at running, it would have every
    // later waypoint command ignored until the next scenario event.
    const auto markScenario = [this, state] { std::atomic_ref(p_Scenario_Running).store(state != 0); };
    try {
        if (state == 0 && logServer && p_Logging) EndLogging({LogMetadata::RunCause::Kind::ScenarioStopped, {}});
    } catch (...) {
        markScenario();
        throw;
    }
    markScenario();
}

}  // namespace VelomarkPluginMain
