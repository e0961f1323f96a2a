// The local date and time, replaceable for tests.
#pragma once

namespace Platform {

struct LocalDateTime {
    int year;    // four digits
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;    // 0 to 23
    int minute;  // 0 to 59
    int second;  // 0 to 59 (60 in a leap second where the system reports one)
    int millisecond;
};

// The local time now (of the installed clock: the system's unless a ScopedLocalClock replaced it).
LocalDateTime LocalNow();

using LocalClockFunction = LocalDateTime (*)();

// Installs another clock for its lifetime. Replace it only while no other thread reads the clock.
class ScopedLocalClock {
public:
    explicit ScopedLocalClock(LocalClockFunction clock) noexcept;
    ~ScopedLocalClock();
    ScopedLocalClock(const ScopedLocalClock&) = delete;
    ScopedLocalClock& operator=(const ScopedLocalClock&) = delete;

private:
    LocalClockFunction previous_;
};

}  // namespace Platform
