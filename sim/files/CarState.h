// Everything a car instance's getters return at one step. Model, trailer and road are names; the
// scene turns them into host objects (none when absent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VxInterfaces.h"

namespace VxHost {

// A plain record with no checks of its own. Left at its defaults it describes a car at rest at the
// origin with all angles zero, pointing along the first axis, with no model, trailer or road.
struct CarState {
    std::optional<std::u16string> model;
    std::int32_t instanceId = 0;
    std::u16string description;
    Vx::TVxVector3 position{0, 0, 0};
    double yawAngle = 0, pitchAngle = 0, rollAngle = 0;
    // Starts as a unit vector, not zero, so that it names a direction even before it is set;
    // laneDirection does the same.
    Vx::TVxVector3 direction{1, 0, 0};
    double rpm = 0;
    std::int32_t gearNumber = 0;
    Vx::TVxVector3 speedVector{0, 0, 0};
    // One speed in two units (36 km/h is 10 m/s). Nothing here derives one from the other, so code
    // that sets one must set both.
    double speedInKmPerHour = 0, speedInMetresPerSecond = 0;
    Vx::TVxVector3 localAcceleration{0, 0, 0};
    Vx::TVxRotation3 rotationalSpeed{0, 0, 0};
    Vx::TVxRotation3 rotationalAcceleration{0, 0, 0};
    double distanceTravelled = 0, steering = 0;
    float steeringVelocity = 0, turningCurvature = 0;
    double throttle = 0, brake = 0;
    Vx::TVxLightSet lightState = 0;
    bool automaticControl = false;
    double dragForce = 0, mass = 0, wheelBase = 0;
    std::optional<std::u16string> trailer;
    double trailerAngle = 0, trailerPitchAngle = 0, trailerWheelbase = 0;
    bool inIntersection = false;
    std::optional<std::u16string> road;
    double distanceAlongRoad = 0, distanceToLeftBorder = 0, distanceToRightBorder = 0;
    double carriagewayWidth = 0, offsetFromRoadCenter = 0, offsetFromLaneCenter = 0;
    double roadLongitudinalSlope = 0, roadLateralSlope = 0;
    std::int32_t laneNumber = 0;
    Vx::TVxVector3 laneDirection{1, 0, 0};
    float laneCurvature = 0;
};

}  // namespace VxHost
