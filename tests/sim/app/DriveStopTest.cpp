// A drive asked to stop early, in-process with handlers of the test's own: it ends after the step
// it is in, and driving ends with event 56 unless the user had already stopped driving.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "sim/app/Drive.h"
#include "tests/support/ScratchFolder.h"

namespace VxHost {
namespace {

struct Probe {
    int steps = 0;
    std::vector<int> stoppedDrivingAfter;  // the steps that had run when event 56 came
    std::vector<Vx::IVxCarInstance*> stoppedCars;
    void OnStep(double) { ++steps; }
    void OnStopDriving(Vx::IVxCarInstance* car) {
        stoppedDrivingAfter.push_back(steps);
        stoppedCars.push_back(car);
    }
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
    TestHost::ScratchFolder folder("vxhost-drive-stop");
    const auto file = folder.Path() / "drive.json";
    std::ofstream(file) << R"({"duration": 1, "stepsPerSecond": 10, "user": )" << c.user << R"(,
      "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2}],
      "instances": [{"id": 1, "driven": true, "road": "Main"}]})";
    const Scenario scenario = LoadScenario(file.string());
    auto app = Vx::VxMake<HostApplication>();
    Drive drive(scenario, *app);
    Probe probe;
    app->RegisterEventHandler(Vx::VxEvent::TimeStep, Vx::MakeEventHandler<Vx::VxEvent::TimeStep, &Probe::OnStep>(&probe));
    app->RegisterEventHandler(Vx::VxEvent::StopDriving,
                              Vx::MakeEventHandler<Vx::VxEvent::StopDriving, &Probe::OnStopDriving>(&probe));

    DriveOptions options;
    std::ostringstream notes;
    options.notes = &notes;
    if (c.stopBefore >= 0) options.stopRequested = [&] { return probe.steps == c.stopBefore; };
    const DriveResult result = drive.Run(options);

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

}  // namespace
}  // namespace VxHost
