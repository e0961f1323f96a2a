// The host objects of a scene that a plug-in is handed: car instances, other objects, models and
// trailers, waypoints, scenarios and scenario events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VxImplements.h"
#include "sim/files/CarState.h"
#include "sim/files/Scenario.h"

namespace VxHost {

// An object known to the plug-in by its name only.
template <class Interface>
class SimNamed final : public Vx::VxImplements<Interface> {
public:
    // The name is moved in and has no setter, so it stays fixed for the object's life.
    explicit SimNamed(std::u16string name) : name_(std::move(name)) {}
    std::u16string GetName() override { return name_; }
    // Fills the caller's text object instead of returning a new string; both forms read the same
    // name_, so they agree.
    void ReadName(Vx::TVxText& name) override { name.Assign(name_); }

private:
    std::u16string name_;
};
using SimModel = SimNamed<Vx::IVxThreeDeeStudio>;  // a 3D model or a trailer
using SimWaypoint = SimNamed<Vx::IVxWaypoint>;
using SimScenario = SimNamed<Vx::IVxScenarioClass>;

// An instance of the scene that is not a car instance.
class SimObject final : public Vx::VxImplements<Vx::IVxObject> {
public:
    // The identity is kept as given and has no setter, so the plug-in gets the same number at each
    // call.
    explicit SimObject(std::int64_t identity) : identity_(identity) {}
    std::int64_t GetIdentity() override { return identity_; }

private:
    std::int64_t identity_;
};

// A car instance: every getter returns the current state, which the scene sets at each step.
class SimCar final : public Vx::VxImplements<Vx::IVxCarInstance> {
public:
    explicit SimCar(std::int64_t identity) : identity_(identity) {}

    // Public so that the scene can write it directly. The getters neither convert nor check, so a
    // value written here is what the plug-in reads at its next call, and related values have to be
    // set together.
    CarState state;
    // Kept apart from state, which only names them: assigning state leaves model, trailer and road
    // as they were, so they need setting again whenever those names change.
    Vx::VxPtr<Vx::IVxThreeDeeStudio> model, trailer;  // nil when the state names none
    Vx::VxPtr<Vx::IVxRoad> road;

    std::int64_t GetIdentity() override { return identity_; }
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetModel() override { return model; }
    // Separate from GetIdentity: this number comes with the state and may change from step to
    // step, while identity_ is fixed at construction.
    std::int32_t GetInstanceID() override { return state.instanceId; }
    std::u16string GetDescription() override { return state.description; }
    void ReadDescription(Vx::TVxText& description) override { description.Assign(state.description); }
    // Derived from the pointer instead of a flag of its own, so it cannot disagree with GetModel;
    // HasTrailer and HasRoad work the same way.
    bool HasModel() override { return static_cast<bool>(model); }
    bool HasTrailer() override { return static_cast<bool>(trailer); }
    bool HasRoad() override { return static_cast<bool>(road); }
    Vx::TVxVector3 GetPosition() override { return state.position; }
    double GetYawAngle() override { return state.yawAngle; }
    double GetPitchAngle() override { return state.pitchAngle; }
    double GetRollAngle() override { return state.rollAngle; }
    Vx::TVxVector3 GetDirection() override { return state.direction; }
    double GetRPM() override { return state.rpm; }
    std::int32_t GetGearNumber() override { return state.gearNumber; }
    Vx::TVxVector3 GetSpeedVector() override { return state.speedVector; }
    // Stored, not computed from the metres per second: 10 m/s reads as 36 km/h here only if the
    // state carries both numbers.
    double GetSpeedInKmPerHour() override { return state.speedInKmPerHour; }
    double GetSpeedInMetresPerSecond() override { return state.speedInMetresPerSecond; }
    Vx::TVxVector3 GetLocalAcceleration() override { return state.localAcceleration; }
    Vx::TVxRotation3 GetRotationalSpeed() override { return state.rotationalSpeed; }
    Vx::TVxRotation3 GetRotationalAcceleration() override { return state.rotationalAcceleration; }
    double GetDistanceTravelled() override { return state.distanceTravelled; }
    double GetSteering() override { return state.steering; }
    // Returned as float, unlike most of its neighbours: 0.1 becomes 0.100000001490116 once a
    // caller widens it to double.
    float GetSteeringVelocity() override { return state.steeringVelocity; }
    float GetTurningCurvature() override { return state.turningCurvature; }
    double GetThrottle() override { return state.throttle; }
    double GetBrake() override { return state.brake; }
    Vx::TVxLightSet GetLightState() override { return state.lightState; }
    bool GetAutomaticControl() override { return state.automaticControl; }
    double GetDragForce() override { return state.dragForce; }
    double GetMass() override { return state.mass; }
    double GetWheelBase() override { return state.wheelBase; }
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetTrailer() override { return trailer; }
    // The trailer's numbers come from the state even while trailer is nil, so HasTrailer is what
    // tells whether there is a trailer they belong to.
    double GetTrailerAngle() override { return state.trailerAngle; }
    double GetTrailerPitchAngle() override { return state.trailerPitchAngle; }
    double GetTrailerWheelbase() override { return state.trailerWheelbase; }
    bool GetInIntersection() override { return state.inIntersection; }
    Vx::VxPtr<Vx::IVxRoad> GetRoad() override { return road; }
    // Read from the state without looking at road: with a nil road it still returns the number the
    // state holds.
    double GetDistanceAlongRoad() override { return state.distanceAlongRoad; }
    double GetDistanceToLeftBorder() override { return state.distanceToLeftBorder; }
    double GetDistanceToRightBorder() override { return state.distanceToRightBorder; }
    double GetCarriagewayWidth() override { return state.carriagewayWidth; }
    double GetOffsetFromRoadCenter() override { return state.offsetFromRoadCenter; }
    double GetOffsetFromLaneCenter() override { return state.offsetFromLaneCenter; }
    double GetRoadLongitudinalSlope() override { return state.roadLongitudinalSlope; }
    double GetRoadLateralSlope() override { return state.roadLateralSlope; }
    std::int32_t GetLaneNumber() override { return state.laneNumber; }
    Vx::TVxVector3 GetLaneDirection() override { return state.laneDirection; }
    float GetLaneCurvature() override { return state.laneCurvature; }

private:
    std::int64_t identity_;
};

// A scenario event and its plug-in entries. AddPluginEvent copies the bytes, so the plug-in may
// reuse its buffer at once.
class SimEvent final : public Vx::VxImplements<Vx::IVxEvent> {
public:
    // The bytes are stored as they came, without being interpreted. Names may repeat within an
    // event.
    struct Entry {
        std::u16string name;
        std::vector<std::uint8_t> data;
    };

    explicit SimEvent(std::u16string name) : name_(std::move(name)) {}
    const std::u16string& Name() const noexcept { return name_; }
    // A reference to the live list, not a copy: it shows later additions and removals and is valid
    // only while the event exists.
    const std::vector<Entry>& Entries() const noexcept { return entries_; }

    // Valid indexes for GetPluginEvent run from 0 to this count minus 1. Read it again after a
    // removal.
    std::int32_t GetPluginEventCount() override { return static_cast<std::int32_t>(entries_.size()); }
    // Throws std::out_of_range for an index outside the list, so with two entries 0 and 1 work and
    // 2 throws. The data pointer it passes on points to the entry's own bytes, which the event
    // owns.
    Vx::PluginEventType GetPluginEvent(std::int32_t index) override;
    // Appends even if the name is already there, so replacing an entry takes RemovePluginEvent
    // first, and the new entry then stands last. Throws std::invalid_argument for a negative size,
    // or for null data with a size above 0.
    void AddPluginEvent(const std::u16string& name, const void* data, std::int32_t size) override;
    // Takes out every entry with exactly this name and keeps the order of the rest; an unknown
    // name changes nothing.
    void RemovePluginEvent(const std::u16string& name) override;

private:
    std::u16string name_;
    // In the order added.
    std::vector<Entry> entries_;
};

// The event as the scenario file gives it, with its plug-in entries in order.
Vx::VxPtr<SimEvent> MakeSimEvent(const ScenarioEventDef& def);

}  // namespace VxHost
