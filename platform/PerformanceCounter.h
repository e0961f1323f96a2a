// The high-resolution performance counter and its frequency.
#pragma once

#include <cstdint>

namespace Platform {

// Current counter value, in counts.
std::int64_t ReadPerformanceCounter() noexcept;

// Counts per second of ReadPerformanceCounter.
std::int64_t PerformanceFrequency() noexcept;

}  // namespace Platform
