// The world of a drive: the roads, the instances on them and their waypoints, as host objects that
// a plug-in is handed, moved step by step by the kinematic model or by their recorded states.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/files/Replay.h"
#include "sim/files/Scenario.h"
#include "sim/services/LogServer.h"
#include "sim/world/Motion.h"
#include "sim/world/SceneObjects.h"
#include "sim/world/SimRoad.h"

namespace VxHost {

class Scene {
public:
    // A waypoint of a road, as the instances on the road meet it.
    struct RoadWaypoint {
        const WaypointDef* def;
        std::int32_t index;  // in its road's list
        Vx::VxPtr<SimWaypoint> object;
    };
    // The waypoints an instance passed during the last Advance, by distance: one entry however many
    // it passed, so that a step's passes cost memory by instance, not by waypoint.
    struct Pass {
        std::size_t instance;
        std::span<const RoadWaypoint> waypoints;
    };

    explicit Scene(const Scenario& scenario);

    // Moves every instance to simulated time t, dt after the previous call (0 for the first).
    void Advance(double t, double dt);

    const std::vector<Pass>& Passes() const noexcept { return passes_; }
    std::span<const LogCandidate> Candidates() const noexcept { return candidates_; }
    std::size_t Size() const noexcept { return instances_.size(); }
    const Vx::VxPtr<Vx::IVxObject>& Object(std::size_t i) const { return instances_[i].object; }
    // Nil for an instance that is not a car instance.
    const Vx::VxPtr<SimCar>& Car(std::size_t i) const { return instances_[i].car; }
    // The replay files that could no longer be read during the last Advance (changed since they
    // were checked), one message each; those instances keep their last recorded values.
    const std::vector<std::string>& ReplayFailures() const noexcept { return replayFailures_; }

private:
    struct Instance {
        const InstanceDef* def = nullptr;
        std::unique_ptr<Motion> motion;
        Vx::VxPtr<SimCar> car;
        Vx::VxPtr<Vx::IVxObject> object;
        CarState plainState;  // the state of an instance that is not a car instance
        std::unique_ptr<ReplayReader> replay;  // nil: no replay
        bool replayEnded = false;              // its last line was taken: its values hold
        std::size_t step = 0;
        std::optional<std::u16string> lastRoad;
        double lastDistance = 0;
        CarState& State() { return car ? car->state : plainState; }
    };
    using RoadWaypoints = std::vector<RoadWaypoint>;  // by distance

    Vx::VxPtr<SimModel> Model(const std::optional<std::u16string>& name);
    Vx::VxPtr<SimRoad> Road(const std::optional<std::u16string>& name);
    void Resolve(Instance& in);
    void TakeReplayLine(Instance& in);
    void FindPasses(std::size_t index, Instance& in);

    std::map<std::u16string, Vx::VxPtr<SimRoad>> roads_;
    std::map<std::u16string, RoadWaypoints> waypoints_;
    std::map<std::u16string, Vx::VxPtr<SimModel>> models_;
    std::vector<Instance> instances_;
    std::vector<LogCandidate> candidates_;
    std::vector<Pass> passes_;
    std::vector<std::string> replayFailures_;
};

}  // namespace VxHost
