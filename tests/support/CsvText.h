// The log file's text as the tests write and take it apart: its header, its lines at the platform's
// line break, a host text as a field, and a record's fields at its commas. Fields are cut at every
// comma, quoted or not: the checks that count or index fields use texts without quoted commas.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"

namespace TestHost {

// The header line as users' scripts know it, without its line break. Written out rather than built
// from the plug-in's column names, so that a change to those shows here.
inline const std::string Header =
    "Time,Model,ID,description,position X,position Y,position Z,yawAngle,pitchAngle,rollAngle,direction X,"
    "direction Y,direction Z,RPM,gearNumber,speedVectInMetresPerSecond X,speedVectInMetresPerSecond Y,"
    "speedVectInMetresPerSecond Z,speedInKmPerHour,speedInMetresPerSecond,localAccelInMetresPerSecond2 X,"
    "localAccelInMetresPerSecond2 Y,localAccelInMetresPerSecond2 Z,rotSpeedInRadsPerSecond Yaw,"
    "rotSpeedInRadsPerSecond Pitch,rotSpeedInRadsPerSecond Roll,rotAccelInRadsPerSecond Yaw,"
    "rotAccelInRadsPerSecond Pitch,rotAccelInRadsPerSecond Roll,distanceTravelled,steering,steeringVelocity,"
    "turningCurvature,throttle,brake,lightState,automaticControl,dragForce,mass,wheelBase,trailer,trailerAngle,"
    "trailerPitchAngle,trailerWheelbase,inIntersection,road,distanceAlongRoad,distanceToLeftBorder,"
    "distanceToRightBorder,carriagewayWidth,offsetFromRoadCenter,offsetFromLaneCenter,roadLongitudinalSlope,"
    "roadLateralSlope,laneNumber,laneDirection X,laneDirection Y,laneDirection Z,laneCurvature,";

// The text as one line of the file: followed by the platform's line break.
std::string Line(std::string_view text);

// A host text's bytes as a field: enclosed in double quotes, each one inside doubled, when they
// hold a comma, a double quote, CR or LF; otherwise as they are.
std::string Quoted(std::string_view bytes);

// The pieces of text between the separators: n separators give n + 1 pieces, the last one empty
// when the text ends with a separator.
std::vector<std::string> Split(std::string_view text, std::string_view separator);

// The fields of a record line.
std::vector<std::string> Fields(std::string_view line);
std::size_t FieldCount(std::string_view line);
// Field index (0-based) of a record line, or empty when the line has fewer fields.
std::string_view Field(std::string_view line, std::size_t index);
// A record line without its first field (the elapsed time, which differs from record to record),
// from the first comma on; empty when the line has no comma.
std::string WithoutTime(std::string_view line);

// The lines of a file's text, each without its line break; a last line without one is kept too
// (unlike Split, no empty piece after the final line break).
std::vector<std::string> Lines(std::string_view text);

// Calls visit(line, index) for each line of text, without its line break; a last line without one
// is visited too.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    constexpr std::string_view lineBreak = Platform::LineBreak;
    std::size_t start = 0, index = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(lineBreak, start);
        if (end == std::string_view::npos) {
            visit(text.substr(start), index);
            return;
        }
        visit(text.substr(start, end - start), index++);
        start = end + lineBreak.size();
    }
}

}  // namespace TestHost
