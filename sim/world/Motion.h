// The simple kinematic model: an instance follows its lane along its road at the speed of its
// profile, with the controls and lights of its keyframes.
#pragma once

#include <cstddef>

#include "sim/files/CarState.h"
#include "sim/files/Scenario.h"
#include "sim/world/SimRoad.h"

namespace VxHost {

class Motion {
public:
    Motion(const InstanceDef& def, const SimRoad& road);

    // Moves to simulated time t, dt after the previous call (dt 0 for the first), and writes every
    // value of the kinematic state into state.
    void Advance(double t, double dt, CarState& state);

private:
    double SpeedAt(double t) const;  // m/s

    const InstanceDef& def_;
    const SimRoad& road_;
    double distance_ = 0, travelled_ = 0, speed_ = 0, yaw_ = 0, yawRate_ = 0, steering_ = 0;
    bool started_ = false;
    std::size_t segment_ = 0, keyframe_ = 0;
    CarState controls_;  // lights and controls as the keyframes so far set them
    std::optional<std::u16string> model_, trailer_;
    std::u16string description_, roadName_;
};

}  // namespace VxHost
