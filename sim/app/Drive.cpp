#include "sim/app/Drive.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Utf.h"
#include "sim/terminal/DialogUser.h"
#include "sim/text/OneLine.h"

namespace VxHost {

namespace {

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
    auto stepOf = [&](double t) { return static_cast<std::int64_t>(std::ceil(t * rate - 1e-9)); };
    if (scenario.scenario) {
        const ScenarioDef& sc = *scenario.scenario;
        scenarioObject_ = Vx::VxMake<SimScenario>(Platform::FromUtf8(sc.name));
        if (sc.start) actions_.push_back({stepOf(*sc.start), ScenarioStart, 0});
        for (std::size_t i = 0; i < sc.events.size(); ++i) {
            events_.push_back(MakeSimEvent(sc.events[i]));
            actions_.push_back({stepOf(sc.events[i].time), ScenarioEvent, i});
        }
        for (std::size_t i = 0; i < sc.states.size(); ++i) actions_.push_back({stepOf(sc.states[i].time), ScenarioState, i});
    }
    if (scenario.user.stopDriving) actions_.push_back({stepOf(*scenario.user.stopDriving), StopDriving, 0});
    std::stable_sort(actions_.begin(), actions_.end(),
                     [](const Action& a, const Action& b) { return std::tie(a.step, a.order) < std::tie(b.step, b.order); });
}

void Drive::RunAction(const Action& action) {
    switch (action.order) {
        case ScenarioStart: app_.Fire<Vx::VxEvent::ScenarioStart>(static_cast<Vx::IVxScenarioClass*>(scenarioObject_.get())); break;
        case ScenarioEvent: {
            // The entries as the event holds them when it fires, each delivered once.
            const std::vector<SimEvent::Entry> entries = events_[action.index]->Entries();
            for (const SimEvent::Entry& e : entries)
                app_.Fire<Vx::VxEvent::PluginEventFired>(e.name, static_cast<const void*>(e.data.empty() ? nullptr : e.data.data()),
                                                         static_cast<std::int32_t>(e.data.size()));
            break;
        }
        case ScenarioState:
            app_.Fire<Vx::VxEvent::ScenarioState>(static_cast<Vx::IVxScenarioClass*>(scenarioObject_.get()),
                                                  scenario_.scenario->states[action.index].state);
            break;
        case StopDriving: EndDriving(); break;
        default: break;
    }
}

void Drive::EndDriving() {
    Vx::VxPtr<Vx::IVxCarInstance> car = scene_.Car(scenario_.driven);
    app_.Fire<Vx::VxEvent::StopDriving>(car.get());
    mainForm_->context->driven = nullptr;
}

void Drive::FirePasses() {
    for (const Scene::Pass& pass : scene_.Passes()) {
        Vx::WaypointCommandInfoArray fired;
        for (const std::string& name : pass.def->commands) {
            std::u16string command = Platform::FromUtf8(name);
            if (!app_.HasWaypointCommand(command)) continue;
            fired.push_back(Vx::WaypointCommandInfoType{std::move(command), scene_.Object(pass.instance), pass.waypointIndex,
                                                        pass.def->distance});
        }
        if (!fired.empty()) app_.Fire<Vx::VxEvent::WaypointCommands>(pass.waypoint, static_cast<const Vx::WaypointCommandInfoArray&>(fired));
    }
}

DriveResult Drive::Run(const DriveOptions& options) {
    using Clock = std::chrono::steady_clock;
    const double rate = scenario_.stepsPerSecond;
    const std::int64_t lastStep = LastStep(scenario_);
    const auto started = Clock::now();
    auto lastProgress = started;
    DriveResult result;
    std::size_t nextAction = 0;
    // The plug-ins' modal dialogs meet the scenario's user for the length of the drive.
    DialogUser user(scenario_.user.answers, options.person, *options.notes);
    const Widgets::TWindowSystemScope installed(user);

    for (std::int64_t step = 0; step <= lastStep; ++step) {
        if (options.stopRequested && options.stopRequested()) {
            // Driving ends here as the user ends it, so that a plug-in stops its logging.
            if (mainForm_->context->driven) EndDriving();
            result.stoppedEarly = true;
            break;
        }
        const double t = static_cast<double>(step) / rate;
        scene_.Advance(t, step == 0 ? 0.0 : 1.0 / rate);
        for (const std::string& failure : scene_.ReplayFailures())
            *options.notes << OneLine("vxhost: " + failure + " (its last values hold from here on)") << "\n";
        FirePasses();
        while (nextAction < actions_.size() && actions_[nextAction].step <= step) RunAction(actions_[nextAction++]);
        app_.Fire<Vx::VxEvent::TimeStep>(t);

        const std::size_t driven = mainForm_->context->driven ? scenario_.driven : scene_.Size();
        result.carReports += logServer_->Report(t, scene_.Candidates(), driven);
        result.steps = step + 1;

        if (options.realtime)
            std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t)));
        if (options.progress) {
            const auto now = Clock::now();
            if (now - lastProgress >= std::chrono::milliseconds(100) || step == lastStep) {
                lastProgress = now;
                options.progress(t, result.carReports);
            }
        }
    }
    // Actions after the drive's end never happen.
    return result;
}

}  // namespace VxHost
