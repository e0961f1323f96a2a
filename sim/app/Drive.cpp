/*
 * Runs a drive as a loop of numbered steps that fires the plug-ins' callbacks in a fixed order.
 * The constructor sets up the scene and the services and turns the timed scenario entries into one
 * sorted list of actions, which Run walks once beside the steps. Each full step advances the
 * scene, fires waypoint passes, then due actions, then the time step, then the car reports. A
 * request to stop travels up as false and cuts the step short. Clearing the driven object in the
 * form's context marks the end of driving.
 */
#include "sim/app/Drive.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Utf.h"
#include "sim/terminal/DialogUser.h"
#include "sim/text/RepeatedLines.h"

namespace VxHost {

namespace {

// The values are the sort key among actions of one step, so their sequence here is the sequence in
// which they fire.
enum ActionOrder { ScenarioStart, ScenarioEvent, ScenarioState, StopDriving };

}  // namespace

Drive::Drive(const Scenario& scenario, HostApplication& app)
    : scenario_(scenario),
      app_(app),
      scene_(scenario),
      logServer_(Vx::VxMake<LogServer>(app.Errors())),
      mainForm_(Vx::VxMake<MainForm>()) {
    mainForm_->context = Vx::VxMake<DrivingContext>();
    mainForm_->context->driven = scene_.Object(scenario.driven);
    app_.SetLogServer(logServer_);
    app_.SetMainForm(mainForm_);
    app_.SetCurrentContext(mainForm_->context);

    // An action at time t happens at the first step whose time is not before t.
    const double rate = scenario.stepsPerSecond;
    // The small allowance absorbs rounding: at 100 steps per second, 0.07 s gives
    // 7.000000000000001, which ceil alone would push to step 8.
    auto stepOf = [&](double t) { return static_cast<std::int64_t>(std::ceil(t * rate - 1e-9)); };
    if (scenario.scenario) {
        const ScenarioDef& sc = *scenario.scenario;
        scenarioObject_ = Vx::VxMake<SimScenario>(Platform::FromUtf8(sc.name));
        if (sc.start) actions_.push_back({stepOf(*sc.start), ScenarioStart, 0});
        // events_ is filled in the order of the definitions, so an action's index fits both.
        for (std::size_t i = 0; i < sc.events.size(); ++i) {
            events_.push_back(MakeSimEvent(sc.events[i]));
            actions_.push_back({stepOf(sc.events[i].time), ScenarioEvent, i});
        }
        for (std::size_t i = 0; i < sc.states.size(); ++i) actions_.push_back({stepOf(sc.states[i].time), ScenarioState, i});
    }
    if (scenario.user.stopDriving) actions_.push_back({stepOf(*scenario.user.stopDriving), StopDriving, 0});
    // Stable, so that actions of the same kind at one step keep the scenario's order.
    std::stable_sort(actions_.begin(), actions_.end(),
                     [](const Action& a, const Action& b) { return std::tie(a.step, a.order) < std::tie(b.step, b.order); });
}

bool Drive::StopAsked() { return options_->stopRequested && options_->stopRequested(); }

bool Drive::RunAction(const Action& action) {
    switch (action.order) {
        case ScenarioStart: app_.Fire<Vx::VxEvent::ScenarioStart>(static_cast<Vx::IVxScenarioClass*>(scenarioObject_.get())); break;
        case ScenarioEvent: {
            // The entries as the event holds them when it fires, each delivered once.
            const std::vector<SimEvent::Entry> entries = events_[action.index]->Entries();
            // entries is a copy, so e.data stays valid even if the plug-in changes the event from
            // within the callback.
            for (const SimEvent::Entry& e : entries) {
                if (StopAsked()) return false;
                app_.Fire<Vx::VxEvent::PluginEventFired>(e.name, static_cast<const void*>(e.data.empty() ? nullptr : e.data.data()),
                                                         static_cast<std::int32_t>(e.data.size()));
            }
            break;
        }
        case ScenarioState:
            app_.Fire<Vx::VxEvent::ScenarioState>(static_cast<Vx::IVxScenarioClass*>(scenarioObject_.get()),
                                                  scenario_.scenario->states[action.index].state);
            break;
        case StopDriving: EndDriving(); break;
        default: break;
    }
    return true;
}

// The event fires before driven is cleared, so a callback still finds the object in the context.
// The cleared pointer then tells Run that driving is over, which keeps it from ending the drive a
// second time.
void Drive::EndDriving() {
    Vx::VxPtr<Vx::IVxCarInstance> car = scene_.Car(scenario_.driven);
    app_.Fire<Vx::VxEvent::StopDriving>(car.get());
    mainForm_->context->driven = nullptr;
}

bool Drive::FirePasses() {
    for (const Scene::Pass& pass : scene_.Passes()) {
        for (const Scene::RoadWaypoint& waypoint : pass.waypoints) {
            if (StopAsked()) return false;
            Vx::WaypointCommandInfoArray fired;
            for (const std::string& name : waypoint.def->commands) {
                std::u16string command = Platform::FromUtf8(name);
                // Commands that the application does not have are left out, and a waypoint left
                // with none fires nothing.
                if (!app_.HasWaypointCommand(command)) continue;
                fired.push_back(Vx::WaypointCommandInfoType{std::move(command), scene_.Object(pass.instance), waypoint.index,
                                                            waypoint.def->distance});
            }
            if (!fired.empty())
                app_.Fire<Vx::VxEvent::WaypointCommands>(static_cast<Vx::IVxWaypoint*>(waypoint.object.get()),
                                                         static_cast<const Vx::WaypointCommandInfoArray&>(fired));
        }
    }
    return true;
}

DriveResult Drive::Run(const DriveOptions& options) {
    using Clock = std::chrono::steady_clock;
    options_ = &options;
    const double rate = scenario_.stepsPerSecond;
    // The last step is included: a last step of 100 makes 101 steps, the first at time 0.
    const std::int64_t lastStep = LastStep(scenario_);
    const auto started = Clock::now();
    auto lastProgress = started;
    DriveResult result;
    std::size_t nextAction = 0;
    // What the host notes during the drive; a note that comes again is counted, and the counts
    // follow the drive.
    RepeatedLines notes(*options.notes);
    // The plug-ins' modal dialogs meet the scenario's user for the length of the drive.
    DialogUser user(scenario_.user.answers, options.person, notes);
    const Widgets::TWindowSystemScope installed(user);

    for (std::int64_t step = 0; step <= lastStep; ++step) {
        if (StopAsked()) {
            result.stoppedEarly = true;
            break;
        }
        // Worked out from the step number, as adding 1 / rate each time would pile up rounding
        // errors. The first Advance gets a length of 0, since no time has passed yet.
        const double t = static_cast<double>(step) / rate;
        scene_.Advance(t, step == 0 ? 0.0 : 1.0 / rate);
        for (const std::string& failure : scene_.ReplayFailures()) notes.Write(failure + " (its last values hold from here on)");
        // A request to stop that comes within the step ends it after the call into the plug-in it came in.
        bool whole = FirePasses();
        while (whole && nextAction < actions_.size() && actions_[nextAction].step <= step)
            whole = RunAction(actions_[nextAction++]);
        if (whole) whole = !StopAsked();
        if (whole) {
            app_.Fire<Vx::VxEvent::TimeStep>(t);
            // Once driving has ended, Size() takes the place of the driven index; it is one past
            // the last instance and so matches none.
            const std::size_t driven = mainForm_->context->driven ? scenario_.driven : scene_.Size();
            bool cut = false;
            // The callback keeps its answer in cut, because Report itself returns the number of
            // reports.
            result.carReports += logServer_->Report(t, scene_.Candidates(), driven, [&] { return cut = StopAsked(); });
            whole = !cut;
        }
        // Set before the check below, so that a step cut short is counted.
        result.steps = step + 1;
        if (!whole) {
            result.stoppedEarly = result.stepCutShort = true;
            break;
        }

        // The due time is measured from the start of the drive, not from the step before, so time
        // lost in a slow step is made up in the next ones.
        if (options.realtime) {
            // In short naps, so that a request to stop is not held for a whole slow step.
            const auto due = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
            while (Clock::now() < due && !StopAsked()) std::this_thread::sleep_until(std::min(due, Clock::now() + std::chrono::milliseconds(50)));
        }
        if (options.progress) {
            const auto now = Clock::now();
            // The last step reports whatever the interval, so that the display ends on the final
            // figures.
            if (now - lastProgress >= std::chrono::milliseconds(100) || step == lastStep) {
                lastProgress = now;
                options.progress(t, result.carReports);
            }
        }
    }
    // Driving ends here as the user ends it, so that a plug-in stops its logging.
    if (result.stoppedEarly && mainForm_->context->driven) EndDriving();
    notes.Summarise();
    // options belongs to the caller and may be gone after the return.
    options_ = nullptr;
    // Actions after the drive's end never happen.
    return result;
}

}  // namespace VxHost
