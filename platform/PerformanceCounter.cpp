/*
 * Gives raw ticks and their rate: the difference of two readings divided by the frequency is
 * seconds.
 */
#include "platform/PerformanceCounter.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <time.h>
#endif

namespace Platform {

#if defined(_WIN32)

std::int64_t ReadPerformanceCounter() noexcept {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

std::int64_t PerformanceFrequency() noexcept {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

#else

std::int64_t ReadPerformanceCounter() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying, so a narrower time_t cannot overflow; 2 s and 5 ns give
    // 2,000,000,005.
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Must match the nanoseconds counted above.
std::int64_t PerformanceFrequency() noexcept { return 1'000'000'000; }

#endif

}  // namespace Platform
