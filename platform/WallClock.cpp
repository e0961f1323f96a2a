#include "platform/WallClock.h"

#include "platform/PerformanceCounter.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <time.h>
#endif

namespace Platform {

namespace {

#if defined(_WIN32)
// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr std::int64_t FileTimeToUnix = 116'444'736'000'000'000;

std::int64_t FileTimeUnits(const FILETIME& t) noexcept {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}
#endif

std::int64_t UtcNow() noexcept {
#if defined(_WIN32)
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return (FileTimeUnits(now) - FileTimeToUnix) * 100;
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#endif
}

}  // namespace

ClockPair ReadClockPair() noexcept {
    ClockPair best{0, 0, -1};
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::int64_t before = ReadPerformanceCounter();
        const std::int64_t utc = UtcNow();
        const std::int64_t after = ReadPerformanceCounter();
        if (best.gap < 0 || after - before < best.gap) best = {utc, before + (after - before) / 2, after - before};
    }
    return best;
}

int UtcOffsetSeconds(std::int64_t utcSeconds) noexcept {
#if defined(_WIN32)
    const std::int64_t units = utcSeconds * 10'000'000 + FileTimeToUnix;
    FILETIME utcTime{static_cast<DWORD>(units), static_cast<DWORD>(static_cast<std::uint64_t>(units) >> 32)};
    SYSTEMTIME utc{}, local{};
    FILETIME localTime{};
    if (!FileTimeToSystemTime(&utcTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !SystemTimeToFileTime(&local, &localTime))
        return 0;
    return static_cast<int>((FileTimeUnits(localTime) - FileTimeUnits(utcTime)) / 10'000'000);
#else
    const time_t at = static_cast<time_t>(utcSeconds);
    tm local{};
    if (!localtime_r(&at, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
#endif
}

}  // namespace Platform
