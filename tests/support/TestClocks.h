// The tests' own readings of the clocks the metadata file refers to, and its time texts read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace TestHost {

// Microseconds since 1970-01-01T00:00:00Z (the C++ system clock).
std::int64_t UtcMicrosecondsNow();
// Seconds on the machine's monotonic clock: CLOCK_MONOTONIC, or QueryPerformanceCounter on Windows.
double MonotonicSecondsNow();
// "2025-03-14T09:15:02.123456Z" as microseconds since 1970; nothing for any other form.
std::optional<std::int64_t> IsoUtcMicroseconds(std::string_view text);
// "2025-03-14T10:15:02.123456+01:00" as the UTC instant in microseconds; nothing for any other form.
std::optional<std::int64_t> IsoLocalMicroseconds(std::string_view text);

}  // namespace TestHost
