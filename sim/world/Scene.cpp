/*
 * Builds the objects of a scenario and moves them all one step at a time. For each instance,
 * Advance lets the motion write the state, lays the replay's current values over it, resolves
 * names to shared objects and then looks for waypoints passed. Passes and replay failures belong
 * to the latest step only, so a caller must collect them before the next one.
 */
#include "sim/world/Scene.h"

#include <algorithm>

#include "platform/Utf.h"

namespace VxHost {

// Keeps pointers into scenario, which must outlive the scene and keep its vectors unchanged.
Scene::Scene(const Scenario& scenario) {
    for (const RoadDef& def : scenario.roads) {
        const std::u16string name = Platform::FromUtf8(def.name);
        roads_[name] = Vx::VxMake<SimRoad>(name, &def);
        RoadWaypoints& w = waypoints_[name];
        for (std::size_t i = 0; i < def.waypoints.size(); ++i)
            w.push_back(RoadWaypoint{&def.waypoints[i], static_cast<std::int32_t>(i), nullptr});
        // FindPasses searches by distance and needs this order. The index stored before sorting
        // still gives the place in the definition, and waypoints at equal distances stay in that
        // order.
        std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.def->distance < b.def->distance; });
        for (RoadWaypoint& wp : w) wp.object = Vx::VxMake<SimWaypoint>(Platform::FromUtf8(wp.def->name));
    }
    instances_.resize(scenario.instances.size());
    candidates_.resize(scenario.instances.size());
    for (std::size_t i = 0; i < scenario.instances.size(); ++i) {
        const InstanceDef& def = scenario.instances[i];
        Instance& in = instances_[i];
        in.def = &def;
        const SimRoad& road = *roads_.at(Platform::FromUtf8(scenario.roads[def.road].name));
        in.motion = std::make_unique<Motion>(def, road);
        if (def.carInstance) {
            in.car = Vx::VxMake<SimCar>(def.id);
            // The same object under both pointers; for other kinds car stays empty and Resolve
            // does nothing.
            in.object = in.car;
        } else {
            in.object = Vx::VxMake<SimObject>(def.id);
        }
        if (!def.replayFile.empty()) in.replay = std::make_unique<ReplayReader>(def.replayFile);
        candidates_[i] = LogCandidate{in.object.get(), def.kind, def.carInstance, {}};
    }
}

// One object per name, made on first use, so instances naming the same model share it. No name
// gives an empty pointer.
Vx::VxPtr<SimModel> Scene::Model(const std::optional<std::u16string>& name) {
    if (!name) return {};
    auto& model = models_[*name];
    if (!model) model = Vx::VxMake<SimModel>(*name);
    return model;
}

Vx::VxPtr<SimRoad> Scene::Road(const std::optional<std::u16string>& name) {
    if (!name) return {};
    // A recorded state may name a road the scenario does not have: it is a road without geometry.
    auto& road = roads_[*name];
    if (!road) road = Vx::VxMake<SimRoad>(*name, nullptr);
    return road;
}

void Scene::Resolve(Instance& in) {
    if (!in.car) return;
    SimCar& car = *in.car;
    car.model = Model(car.state.model);
    car.trailer = Model(car.state.trailer);
    car.road = Road(car.state.road);
}

void Scene::FindPasses(std::size_t index, Instance& in) {
    const CarState& s = in.State();
    // On the first step, or after a change of road, there is no earlier distance on this road to
    // measure from.
    if (in.step > 0 && s.road && in.lastRoad == s.road) {
        if (auto w = waypoints_.find(*s.road); w != waypoints_.end() && in.lastDistance < s.distanceAlongRoad) {
            // The waypoints from just beyond the last distance up to the new one, found by halving.
            auto beyond = [&](double distance) {
                return std::upper_bound(w->second.begin(), w->second.end(), distance,
                                        [](double d, const RoadWaypoint& wp) { return d < wp.def->distance; });
            };
            // The range excludes the old distance and includes the new one: going from 10 to 20
            // passes a waypoint at 20 but not one at 10, so the next step from 20 does not report
            // it again.
            const auto first = beyond(in.lastDistance), last = beyond(s.distanceAlongRoad);
            if (first != last) passes_.push_back(Pass{index, std::span<const RoadWaypoint>(first, last)});
        }
    }
    // Updated even when nothing was passed, so a backward move or a new road sets the start for
    // the next step.
    in.lastRoad = s.road;
    in.lastDistance = s.distanceAlongRoad;
}

void Scene::TakeReplayLine(Instance& in) {
    if (in.replayEnded) return;
    try {
        // One line per step; after the last one its values hold to the end.
        in.replayEnded = !in.replay->Next();
    } catch (const InputError& e) {
        // Ends the replay at the first bad line, so its failure is reported once.
        in.replayEnded = true;
        replayFailures_.emplace_back(e.what());
    }
}

void Scene::Advance(double t, double dt) {
    passes_.clear();
    replayFailures_.clear();
    for (std::size_t i = 0; i < instances_.size(); ++i) {
        Instance& in = instances_[i];
        CarState& state = in.State();
        // Must come before the replay, whose recorded values would otherwise be overwritten.
        in.motion->Advance(t, dt, state);
        if (in.replay) {
            TakeReplayLine(in);
            ApplyReplay(in.replay->Current(), state);
        }
        // Names change only through recorded states; kinematic instances resolve them once.
        if (in.step == 0 || in.replay) Resolve(in);
        FindPasses(i, in);
        candidates_[i].position = state.position;
        // Last, because the checks above take step 0 as the first step.
        ++in.step;
    }
}

}  // namespace VxHost
