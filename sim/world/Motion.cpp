/*
 * Computes the whole kinematic state of one instance for each time step. Advance takes the speed
 * from the profile, moves along the road, applies the keyframes that are due, and derives rates
 * and accelerations from the differences to the call before. Calls must therefore come in order of
 * time: the keyframe position only moves forward, and the last speed, yaw and steering are kept
 * between calls.
 */
#include "sim/world/Motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/Utf.h"

namespace VxHost {

namespace {

// Upper speed of each gear in km/h; the engine turns from idle to the top of its band in each.
constexpr std::array<double, 6> GearTop{15, 30, 50, 70, 95, 1.0e9};
constexpr double IdleRpm = 800, BandRpm = 2400, TopGearRpmPerKmh = 25;

// The revs climb from 800 to 3200 within each gear's speed range. At 40 km/h the gear is 3, with
// the range 30 to 50, so rpm is 800 + 2400 * 10 / 20 = 2000.
void Gearbox(double kmh, CarState& s) {
    if (kmh < 0.5) {
        s.gearNumber = 0;
        s.rpm = IdleRpm;
        return;
    }
    // The huge last entry of GearTop ends the search for ordinary speeds.
    std::size_t gear = 0;
    while (kmh > GearTop[gear]) ++gear;
    s.gearNumber = static_cast<std::int32_t>(gear + 1);
    const double bottom = gear == 0 ? 0.0 : GearTop[gear - 1];
    // The last gear has no real upper speed, so its range is made 2400 / 25 = 96 km/h wide: 120
    // km/h gives 800 + 25 * 25 = 1425 rpm.
    const double top = gear + 1 == GearTop.size() ? bottom + BandRpm / TopGearRpmPerKmh : GearTop[gear];
    s.rpm = IdleRpm + BandRpm * (kmh - bottom) / (top - bottom);
}

// Keeps a yaw difference on the short way round: from 3.1 to -3.1 the plain difference is -6.2,
// but the turn is about 0.08.
double WrapAngle(double a) {
    while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
    return a;
}

}  // namespace

// Keeps references to def and road, so both must outlive this object. The texts are converted once
// here rather than at every step.
Motion::Motion(const InstanceDef& def, const SimRoad& road) : def_(def), road_(road) {
    distance_ = std::min(def.startDistance, road.Length());
    if (def.model) model_ = Platform::FromUtf8(*def.model);
    if (def.trailer) trailer_ = Platform::FromUtf8(def.trailer->name);
    description_ = Platform::FromUtf8(def.description);
    roadName_ = road.Name();
}

// Interpolates between profile points in km/h and returns m/s: halfway from 0 to 72 km/h gives 36
// / 3.6 = 10. Outside the profile the nearest end value holds.
double Motion::SpeedAt(double t) const {
    const auto& p = def_.speedProfile;
    if (p.empty()) return 0.0;
    if (t <= p.front().time) return p.front().speed / 3.6;
    for (std::size_t i = 1; i < p.size(); ++i) {
        // Where two points share a time, the earlier one's speed holds at that time and the later
        // one's just after it.
        if (t <= p[i].time) {
            const double span = p[i].time - p[i - 1].time;
            const double f = span > 0 ? (t - p[i - 1].time) / span : 1.0;
            return (p[i - 1].speed + f * (p[i].speed - p[i - 1].speed)) / 3.6;
        }
    }
    return p.back().speed / 3.6;
}

void Motion::Advance(double t, double dt, CarState& s) {
    // Speed from the profile; distance by the trapezoid rule; an instance stops at the road's end.
    double speed = SpeedAt(t);
    if (dt > 0) {
        const double step = (speed_ + speed) / 2 * dt;
        const double before = distance_;
        distance_ = std::min(distance_ + step, road_.Length());
        // Adds the distance really moved, which is less than step when the road ends. The start
        // distance is not included.
        travelled_ += distance_ - before;
    }
    // Set after the move, so the last stretch is still driven at the profile's speed, while gear,
    // drag and speed below are those of a standing car.
    if (distance_ >= road_.Length()) speed = 0;

    // Catches up on all keyframes due by t, which must be sorted by time. A field a keyframe
    // leaves out keeps its earlier value.
    while (keyframe_ < def_.controls.size() && def_.controls[keyframe_].time <= t) {
        const ControlsKeyframe& k = def_.controls[keyframe_++];
        if (k.lights) controls_.lightState = *k.lights;
        if (k.throttle) controls_.throttle = *k.throttle;
        if (k.brake) controls_.brake = *k.brake;
        if (k.steering) controls_.steering = *k.steering;
        if (k.inIntersection) controls_.inIntersection = *k.inIntersection;
    }

    // The road needs a definition here; one made from a name alone will not do.
    const RoadDef& road = *road_.Def();
    const double offset = road_.LaneCentre(def_.lane);
    const RoadPlace place = road_.At(distance_, offset, segment_);
    const double yaw = std::atan2(place.headingY, place.headingX);
    // The first call has nothing to compare with, so its rates are 0.
    const double yawRate = started_ && dt > 0 ? WrapAngle(yaw - yaw_) / dt : 0.0;
    const double accel = started_ && dt > 0 ? (speed - speed_) / dt : 0.0;
    const double yawAccel = started_ && dt > 0 ? (yawRate - yawRate_) / dt : 0.0;
    const double steeringRate = started_ && dt > 0 ? (controls_.steering - steering_) / dt : 0.0;

    // Scales a heading of length 1 plus the slope back to length 1: slope 0.75 gives norm 1.25, so
    // dz is 0.6.
    const double norm = std::sqrt(1 + road.longitudinalSlope * road.longitudinalSlope);
    const float dx = static_cast<float>(place.headingX / norm), dy = static_cast<float>(place.headingY / norm);
    const float dz = static_cast<float>(road.longitudinalSlope / norm);

    s.model = model_;
    s.instanceId = static_cast<std::int32_t>(def_.id);
    s.description = description_;
    s.position = {static_cast<float>(place.x), static_cast<float>(place.y), static_cast<float>(place.z)};
    s.yawAngle = yaw;
    s.pitchAngle = std::atan(road.longitudinalSlope);
    s.rollAngle = std::atan(road.lateralSlope);
    s.direction = {dx, dy, dz};
    const double kmh = speed * 3.6;
    Gearbox(kmh, s);
    s.speedVector = {static_cast<float>(dx * speed), static_cast<float>(dy * speed), static_cast<float>(dz * speed)};
    s.speedInKmPerHour = kmh;
    s.speedInMetresPerSecond = speed;
    // The second component is the sideways acceleration in a bend: 20 m/s at 0.1 rad/s gives 2
    // m/s².
    s.localAcceleration = {static_cast<float>(accel), static_cast<float>(speed * yawRate), 0.0f};
    s.rotationalSpeed = {static_cast<float>(yawRate), 0.0f, 0.0f};
    s.rotationalAcceleration = {static_cast<float>(yawAccel), 0.0f, 0.0f};
    s.distanceTravelled = travelled_;
    s.steering = controls_.steering;
    s.steeringVelocity = static_cast<float>(steeringRate);
    // Curvature is yaw rate over speed, 0.1 / 20 = 0.005 for a radius of 200 m; the test avoids
    // dividing by zero at a standstill.
    s.turningCurvature = speed > 0 ? static_cast<float>(yawRate / speed) : 0.0f;
    s.throttle = controls_.throttle;
    s.brake = controls_.brake;
    s.lightState = controls_.lightState;
    s.automaticControl = def_.automatic;
    s.dragForce = def_.drag * speed * speed;
    s.mass = def_.mass;
    s.wheelBase = def_.wheelbase;
    s.trailer = trailer_;
    s.trailerAngle = 0;
    s.trailerPitchAngle = def_.trailer ? s.pitchAngle : 0.0;
    s.trailerWheelbase = def_.trailer ? def_.trailer->wheelbase : 0.0;
    s.inIntersection = controls_.inIntersection;
    s.road = roadName_;
    s.distanceAlongRoad = distance_;
    // The two distances add up to the carriageway width: width 7 and offset 1.75 give 5.25 and
    // 1.75.
    s.distanceToLeftBorder = road.carriagewayWidth / 2 + offset;
    s.distanceToRightBorder = road.carriagewayWidth / 2 - offset;
    s.carriagewayWidth = road.carriagewayWidth;
    s.offsetFromRoadCenter = offset;
    s.offsetFromLaneCenter = 0;
    s.roadLongitudinalSlope = road.longitudinalSlope;
    s.roadLateralSlope = road.lateralSlope;
    s.laneNumber = def_.lane;
    s.laneDirection = s.direction;
    s.laneCurvature = 0;

    // Stored last, because the rates above need the values of the previous call.
    speed_ = speed;
    yaw_ = yaw;
    yawRate_ = yawRate;
    steering_ = controls_.steering;
    started_ = true;
}

}  // namespace VxHost
