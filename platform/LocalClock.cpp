/*
 * Serves local time through an atomic function pointer, the system's clock at first, which a scope
 * object swaps out and later puts back.
 */
#include "platform/LocalClock.h"

#include <atomic>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <time.h>
#endif

namespace Platform {

namespace {

LocalDateTime SystemLocalNow() {
#if defined(_WIN32)
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0; 999,999,999 ns truncates to 999 ms.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1'000'000)};
#endif
}

std::atomic<LocalClockFunction> installedClock{&SystemLocalNow};

}  // namespace

LocalDateTime LocalNow() { return installedClock.load(std::memory_order_acquire)(); }

// Keeps the clock it displaces, so nested scopes must end in reverse order.
ScopedLocalClock::ScopedLocalClock(LocalClockFunction replacement) noexcept
    : previous_(installedClock.exchange(replacement, std::memory_order_acq_rel)) {}

ScopedLocalClock::~ScopedLocalClock() { installedClock.store(previous_, std::memory_order_release); }

}  // namespace Platform
