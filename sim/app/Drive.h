// Running a scripted drive through a loaded plug-in: the step loop and the timed actions of the
// scenario and the user.
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>

#include "sim/files/Scenario.h"
#include "sim/services/HostApplication.h"
#include "sim/services/LogServer.h"
#include "sim/services/MainForm.h"
#include "sim/world/Scene.h"
#include "widgets/WindowSystem.h"

namespace VxHost {

struct DriveOptions {
    bool realtime = false;  // keep pace with the wall clock
    // Called now and then with the simulated time and the kind-0 car reports so far.
    std::function<void(double time, std::int64_t reports)> progress;
    // Who answers the plug-ins' dialogs once the scenario's answers are used up (nullptr: nobody;
    // such a dialog is closed by its close box, and a line on notes says so).
    Widgets::IWindowSystem* person = nullptr;
    std::ostream* notes = &std::cerr;
    // Asked before each step, and before each call into the plug-ins within a step, whether the
    // drive is to stop early; then driving ends there (event 56 with the driven car, as when the
    // user stops driving) and Run returns. A step that holds many calls (many entries of an event,
    // many instances to report) is cut short, so that the drive stops soon whatever one step holds.
    std::function<bool()> stopRequested;
};

struct DriveResult {
    std::int64_t steps = 0;
    std::int64_t carReports = 0;  // reports of kind-0 car instances to the log callbacks
    bool stoppedEarly = false;    // stopRequested ended the drive before its last step
    bool stepCutShort = false;    // ... within a step, the last one counted in steps
};

// The host side of a drive. The plug-in is loaded between construction and Run.
class Drive {
public:
    Drive(const Scenario& scenario, HostApplication& app);

    LogServer& Logs() noexcept { return *logServer_; }
    MainForm& Form() noexcept { return *mainForm_; }

    DriveResult Run(const DriveOptions& options);

private:
    struct Action {
        std::int64_t step;
        int order;  // among actions of one step: start, events, state changes, stop driving
        std::size_t index;
    };
    // Each returns false when the drive was asked to stop before it was done.
    bool RunAction(const Action& action);
    bool FirePasses();
    void EndDriving();
    bool StopAsked();

    const Scenario& scenario_;
    HostApplication& app_;
    Scene scene_;
    Vx::VxPtr<LogServer> logServer_;
    Vx::VxPtr<MainForm> mainForm_;
    Vx::VxPtr<SimScenario> scenarioObject_;
    std::vector<Vx::VxPtr<SimEvent>> events_;
    std::vector<Action> actions_;
    const DriveOptions* options_ = nullptr;  // during Run
};

}  // namespace VxHost
