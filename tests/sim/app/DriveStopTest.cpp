// A drive asked to stop early, in-process with handlers of the test's own: asked between steps it
// ends there, asked within a step it ends after the call into the plug-in it came in, and driving
// ends with event 56 unless the user had already stopped driving.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <sstream>
#include <vector>

#include "sim/app/Drive.h"
#include "tests/support/ScratchFolder.h"

namespace VxHost {
namespace {

struct Probe {
    int steps = 0;
    int calls = 0;  // entries delivered and waypoint commands fired
    std::vector<int> stoppedDrivingAfter;  // the steps that had run when event 56 came
    std::vector<Vx::IVxCarInstance*> stoppedCars;
    void OnStep(double) { ++steps; }
    void OnEntry(const std::u16string&, const void*, std::int32_t) { ++calls; }
    void OnWaypoint(Vx::IVxWaypoint*, const Vx::WaypointCommandInfoArray& commands) {
        calls += static_cast<int>(commands.size());
    }
    void OnStopDriving(Vx::IVxCarInstance* car) {
        stoppedDrivingAfter.push_back(steps);
        stoppedCars.push_back(car);
    }
};

// A drive of the scenario text with the probe on its time steps, its end of driving, its plug-in
// entries and its waypoint command "* GO *".
class ProbedDrive {
public:
    explicit ProbedDrive(const std::string& text) : scenario_(Load(text)), app_(Vx::VxMake<HostApplication>()), drive_(scenario_, *app_) {
        Vx::TWaypointCommandAttribute go{};
        std::copy_n(u"* GO *", 6, go.Name);
        app_->RegisterWaypointCommand(go);
        app_->RegisterEventHandler(Vx::VxEvent::TimeStep, Vx::MakeEventHandler<Vx::VxEvent::TimeStep, &Probe::OnStep>(&probe));
        app_->RegisterEventHandler(Vx::VxEvent::StopDriving,
                                   Vx::MakeEventHandler<Vx::VxEvent::StopDriving, &Probe::OnStopDriving>(&probe));
        app_->RegisterEventHandler(Vx::VxEvent::PluginEventFired,
                                   Vx::MakeEventHandler<Vx::VxEvent::PluginEventFired, &Probe::OnEntry>(&probe));
        app_->RegisterEventHandler(Vx::VxEvent::WaypointCommands,
                                   Vx::MakeEventHandler<Vx::VxEvent::WaypointCommands, &Probe::OnWaypoint>(&probe));
    }

    DriveResult Run(std::function<bool()> stopRequested) {
        DriveOptions options;
        options.notes = &notes_;
        options.stopRequested = std::move(stopRequested);
        return drive_.Run(options);
    }

    Probe probe;

private:
    static Scenario Load(const std::string& text) {
        TestHost::ScratchFolder folder("vxhost-drive-stop");
        const auto file = folder.Path() / "drive.json";
        std::ofstream(file) << text;
        return LoadScenario(file.string());
    }

    Scenario scenario_;
    Vx::VxPtr<HostApplication> app_;
    Drive drive_;
    std::ostringstream notes_;
};

struct StopCase {
    const char* name;
    const char* user;   // the scenario's "user" object
    int stopBefore;     // the step the drive is asked to stop before; -1: never
    std::int64_t steps;
    std::vector<int> stoppedDrivingAfter;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class DriveStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(DriveStop, EndsAfterTheStepAndEndsDrivingOnce) {
    const StopCase& c = GetParam();
    ProbedDrive drive(std::string(R"({"duration": 1, "stepsPerSecond": 10, "user": )") + c.user + R"(,
      "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2}],
      "instances": [{"id": 1, "driven": true, "road": "Main"}]})");
    Probe& probe = drive.probe;
    std::function<bool()> stop;
    if (c.stopBefore >= 0) stop = [&] { return probe.steps == c.stopBefore; };
    const DriveResult result = drive.Run(stop);

    EXPECT_EQ(result.steps, c.steps);
    EXPECT_EQ(probe.steps, c.steps);
    EXPECT_EQ(result.stoppedEarly, c.stopBefore >= 0);
    EXPECT_EQ(probe.stoppedDrivingAfter, c.stoppedDrivingAfter);
    for (Vx::IVxCarInstance* car : probe.stoppedCars) EXPECT_NE(car, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Vxhost, DriveStop,
    ::testing::Values(StopCase{"NeverAskedRunsToTheEndWithoutEndingDriving", "{}", -1, 11, {}},
                      StopCase{"AskedMidwayEndsDrivingThere", "{}", 4, 4, {4}},
                      StopCase{"AskedBeforeTheFirstStep", "{}", 0, 0, {0}},
                      StopCase{"AfterTheUserStoppedDrivingNoSecondEvent", R"({"stopDriving": 0.2})", 6, 6, {2}}),
    [](const ::testing::TestParamInfo<StopCase>& c) { return std::string(c.param.name); });

// A step that holds many calls: an event of 50 entries, and 50 waypoints that the car passes in its
// first step of moving. The request comes during the third call; the step ends after it.
struct CutCase {
    const char* name;
    const char* roadWaypoints;  // the road's "waypoints"
    const char* events;         // the scenario's "events"
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class DriveStopWithinAStep : public ::testing::TestWithParam<CutCase> {};

TEST_P(DriveStopWithinAStep, EndsAfterTheCallItCameIn) {
    const CutCase& c = GetParam();
    ProbedDrive drive(std::string(R"({"duration": 1, "stepsPerSecond": 10,
      "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2, "waypoints": )") +
                      c.roadWaypoints + R"(}],
      "instances": [{"id": 1, "driven": true, "road": "Main", "speedProfile": [{"time": 0, "speed": 3600}]}],
      "scenario": {"name": "S", "events": )" + c.events + "}}");
    Probe& probe = drive.probe;
    const DriveResult result = drive.Run([&] { return probe.calls >= 3; });

    EXPECT_EQ(probe.calls, 3) << "calls after the request";
    EXPECT_EQ(result.steps, 2) << "the step the request came in counts";
    EXPECT_TRUE(result.stoppedEarly);
    EXPECT_TRUE(result.stepCutShort);
    EXPECT_EQ(probe.steps, 1) << "the cut step's time step is not fired";
    EXPECT_EQ(probe.stoppedDrivingAfter, std::vector<int>{1});
}

std::string Many(const std::string& item, int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + item;
    return text + "]";
}

const std::string Entries = Many(R"({"name": "E", "data": [0, 1]})", 50);
std::string Waypoints() {
    std::string text = "[";
    for (int i = 0; i < 50; ++i) text += (i ? ", " : "") + std::string(R"({"name": "w", "distance": )") + std::to_string(10 + i) + R"(, "commands": ["* GO *"]})";
    return text + "]";
}
const std::string WaypointsText = Waypoints();
const std::string EventText = R"([{"time": 0.1, "entries": )" + Entries + "}]";

INSTANTIATE_TEST_SUITE_P(Vxhost, DriveStopWithinAStep,
                         ::testing::Values(CutCase{"ManyEntriesOfOneEvent", "[]", EventText.c_str()},
                                           CutCase{"ManyWaypointsPassedInOneStep", WaypointsText.c_str(), "[]"}),
                         [](const ::testing::TestParamInfo<CutCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace VxHost
