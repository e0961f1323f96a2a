// Recorded car states, one line per step, that a scene instance replays through its getters.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sim/files/CarState.h"
#include "sim/files/JsonReader.h"

namespace VxHost {

// One line of a replay file: the values of the getters that it or a line before it gives.
struct ReplayLine {
    CarState values;
    std::uint64_t given = 0;  // bit i: field i of ReplayFieldNames()
};

// A file of JSON lines, read one line at a time as the drive needs it, so that its length costs no
// memory. Each non-empty line is an object whose fields are getter values named as in
// ReplayFieldNames(); what it does not give keeps the value of the lines before. Failures raise
// InputError naming the file, the line and the field.
class ReplayReader {
public:
    explicit ReplayReader(std::string path);

    // Takes the next non-empty line into Current(); false (Current() unchanged) when there is none.
    bool Next();
    // The values given by the lines taken so far.
    const ReplayLine& Current() const noexcept { return current_; }

private:
    std::string path_;
    std::ifstream in_;
    int lineNumber_ = 0;
    ReplayLine current_;
};

// Checks the first lines of a replay file, as many as a drive of steps steps uses (one per step),
// and that there is at least one. The lines after them are never used, and not read.
void CheckReplay(const std::string& path, std::int64_t steps);

// Copies into state each value that line gives; the others keep what state had.
void ApplyReplay(const ReplayLine& line, CarState& state);

std::vector<std::string> ReplayFieldNames();

// Reads a light set: an integer (its bits) or an array of light names.
Vx::TVxLightSet ReadLightSet(const JsonValue& value);

}  // namespace VxHost
