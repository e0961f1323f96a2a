// The system's UTC clock read against the performance counter, so that counter values can be put on
// UTC and on the local clock.
#pragma once

#include <cstdint>

namespace Platform {

struct ClockPair {
    std::int64_t utcNanoseconds;  // since 1970-01-01T00:00:00Z, leap seconds not counted
    std::int64_t counter;         // ReadPerformanceCounter() at the UTC reading (midway between two reads)
    std::int64_t gap;             // counts between the two counter reads around the UTC reading
};

// The UTC clock read between two counter reads; of three such readings, the one with the smallest
// gap, which bounds how far the pair can be off.
ClockPair ReadClockPair() noexcept;

// Seconds the local clock is ahead of UTC at that instant (negative west of Greenwich).
int UtcOffsetSeconds(std::int64_t utcSeconds) noexcept;

}  // namespace Platform
