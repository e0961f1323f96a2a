// Recorded car states, one line per step, that a scene instance replays through its getters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/CarState.h"
#include "sim/JsonReader.h"

namespace VxHost {

// One line of a replay file: the values of the getters that it or a line before it gives.
struct ReplayLine {
    CarState values;
    std::uint64_t given = 0;  // bit i: field i of ReplayFieldNames()
};

// A file of JSON lines; each non-empty line is an object whose fields are getter values named as in
// ReplayFieldNames(). Raises InputError naming the file, the line and the field.
std::vector<ReplayLine> LoadReplay(const std::string& path);

// Copies into state each value that line gives; the others keep what state had.
void ApplyReplay(const ReplayLine& line, CarState& state);

std::vector<std::string> ReplayFieldNames();

// Reads a light set: an integer (its bits) or an array of light names.
Vx::TVxLightSet ReadLightSet(const JsonValue& value);

}  // namespace VxHost
