// A scripted drive as read from its scenario file: roads, instances, the scenario and its events,
// and what the user does.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VxInterfaces.h"

namespace VxHost {

// The most one scenario may hold, far beyond any drive a study runs, so that no file makes the host
// take gigabytes before the drive or hold one step for minutes: beyond them a scenario is refused
// before the drive, naming the limit (docs/scenarios.md, "Limits").
struct ScenarioLimits {
    static constexpr std::size_t Instances = 100'000;
    static constexpr std::size_t Waypoints = 100'000;            // on all roads together
    static constexpr std::size_t CommandsPerWaypoint = 100;
    static constexpr std::size_t Events = 100'000;
    static constexpr std::size_t EntriesPerEvent = 1'000;
    static constexpr std::size_t Entries = 100'000;              // in all events together
    static constexpr std::size_t EntryDataBytes = 65'536;
    static constexpr std::size_t States = 100'000;
    static constexpr std::size_t ReplayLineBytes = 1'048'576;    // one line of a replay file
};

struct WaypointDef {
    std::string name;
    double distance = 0;  // along the road's centre line, metres
    std::vector<std::string> commands;
};

struct RoadDef {
    std::string name;
    std::vector<std::pair<double, double>> centreLine;  // x, y in metres
    double carriagewayWidth = 0;
    int lanes = 1;
    double longitudinalSlope = 0, lateralSlope = 0;  // rise per metre
    std::vector<WaypointDef> waypoints;
};

struct SpeedPoint {
    double time = 0;   // simulated seconds
    double speed = 0;  // km/h
};

// Driver controls and lights from Time on, until the next keyframe; fields not given keep their value.
struct ControlsKeyframe {
    double time = 0;
    std::optional<Vx::TVxLightSet> lights;
    std::optional<double> throttle, brake, steering;
    std::optional<bool> inIntersection;
};

struct TrailerDef {
    std::string name;
    double wheelbase = 0;
};

struct InstanceDef {
    std::int64_t id = 0;
    std::uint8_t kind = 0;
    bool carInstance = true;
    bool driven = false;
    std::optional<std::string> model;
    std::string description;
    std::optional<TrailerDef> trailer;
    std::size_t road = 0;  // index into Scenario::roads
    double startDistance = 0;
    int lane = 1;
    std::vector<SpeedPoint> speedProfile;
    std::vector<ControlsKeyframe> controls;
    bool automatic = false;
    double mass = 1200, wheelbase = 2.6, drag = 0.4;
    std::string replayFile;  // empty: no replay; its lines are read as the drive goes
};

struct PluginEntryDef {
    std::string name;
    std::vector<std::uint8_t> data;
};

struct ScenarioEventDef {
    double time = 0;
    std::string name;
    std::vector<PluginEntryDef> entries;
};

struct ScenarioStateDef {
    double time = 0;
    std::int32_t state = 0;
};

struct ScenarioDef {
    std::string name;
    std::optional<double> start;
    std::vector<ScenarioStateDef> states;
    std::vector<ScenarioEventDef> events;
};

enum class DialogFinish { Ok, Enter, Close };

struct DialogAnswer {
    std::string text;
    DialogFinish finish = DialogFinish::Ok;
};

struct UserDef {
    std::optional<double> stopDriving;
    std::vector<DialogAnswer> answers;
};

struct Scenario {
    std::string file;
    std::string name;
    double duration = 0;
    int stepsPerSecond = 60;
    std::vector<RoadDef> roads;
    std::vector<InstanceDef> instances;
    std::size_t driven = 0;  // index into instances
    std::optional<ScenarioDef> scenario;
    UserDef user;
};

// The number of the drive's last step: it has LastStep + 1 steps, at times 0, 1/rate, ...
inline std::int64_t LastStep(const Scenario& s) { return std::llround(s.duration * s.stepsPerSecond); }

// Reads and checks a scenario file and the replay files it names. Raises InputError with one
// message naming the file, the place and what was expected.
Scenario LoadScenario(const std::string& path);

}  // namespace VxHost
