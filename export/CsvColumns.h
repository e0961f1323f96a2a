// The names of the log file's columns and of the lights in the "lightState" column.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "VxInterfaces.h"

namespace VelomarkPluginMain {

// The names in the "lightState" column, indexed by the bit number of the light set that
// GetLightState returns: the host's own names of its lights.
using Vx::LightNames;

// The header texts, in file order: the one list of the columns. The published schema
// (docs/velomark-log.schema.json) and the docs' copies are held to it by tests/tools.
inline constexpr auto ColumnNames = std::to_array<std::u16string_view>({
    u"Time",
    u"Model",
    u"ID",
    u"description",
    u"position X",
    u"position Y",
    u"position Z",
    u"yawAngle",
    u"pitchAngle",
    u"rollAngle",
    u"direction X",
    u"direction Y",
    u"direction Z",
    u"RPM",
    u"gearNumber",
    u"speedVectInMetresPerSecond X",
    u"speedVectInMetresPerSecond Y",
    u"speedVectInMetresPerSecond Z",
    u"speedInKmPerHour",
    u"speedInMetresPerSecond",
    u"localAccelInMetresPerSecond2 X",
    u"localAccelInMetresPerSecond2 Y",
    u"localAccelInMetresPerSecond2 Z",
    u"rotSpeedInRadsPerSecond Yaw",
    u"rotSpeedInRadsPerSecond Pitch",
    u"rotSpeedInRadsPerSecond Roll",
    u"rotAccelInRadsPerSecond Yaw",
    u"rotAccelInRadsPerSecond Pitch",
    u"rotAccelInRadsPerSecond Roll",
    u"distanceTravelled",
    u"steering",
    u"steeringVelocity",
    u"turningCurvature",
    u"throttle",
    u"brake",
    u"lightState",
    u"automaticControl",
    u"dragForce",
    u"mass",
    u"wheelBase",
    u"trailer",
    u"trailerAngle",
    u"trailerPitchAngle",
    u"trailerWheelbase",
    u"inIntersection",
    u"road",
    u"distanceAlongRoad",
    u"distanceToLeftBorder",
    u"distanceToRightBorder",
    u"carriagewayWidth",
    u"offsetFromRoadCenter",
    u"offsetFromLaneCenter",
    u"roadLongitudinalSlope",
    u"roadLateralSlope",
    u"laneNumber",
    u"laneDirection X",
    u"laneDirection Y",
    u"laneDirection Z",
    u"laneCurvature",
});

// The fields of a record, one for each header text.
inline constexpr std::size_t ColumnCount = ColumnNames.size();

}  // namespace VelomarkPluginMain
