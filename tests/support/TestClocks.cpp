/*
 * Reads the system and monotonic clocks and turns ISO 8601 texts back into microseconds. Both text
 * readers share one parser and differ only in the form accepted and the offset taken off. Their
 * results count from 1970 in UTC, so they compare directly with the system clock reading; the
 * monotonic seconds have a zero of their own.
 */
#include "tests/support/TestClocks.h"

#include <chrono>
#include <regex>
#include <string>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <time.h>
#endif

namespace TestHost {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day) {
    return std::chrono::sys_days(std::chrono::year_month_day(std::chrono::year(year),
                                                             std::chrono::month(static_cast<unsigned>(month)),
                                                             std::chrono::day(static_cast<unsigned>(day))))
        .time_since_epoch()
        .count();
}

std::optional<std::int64_t> Parse(std::string_view text, bool utc) {
    static const std::regex utcForm(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{6})Z)");
    static const std::regex localForm(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{6})([+-])(\d\d):(\d\d))");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(text.begin(), text.end(), m, utc ? utcForm : localForm)) return std::nullopt;
    // stoll reads base 10 by default, so the leading zero of "09" does not mean octal.
    const auto n = [&](int i) { return std::stoll(m[i].str()); };
    std::int64_t seconds = DaysFromCivil(static_cast<int>(n(1)), static_cast<int>(n(2)), static_cast<int>(n(3))) * 86400 +
                           n(4) * 3600 + n(5) * 60 + n(6);
    // The text shows local time, so its offset is taken off: 10:15:02+01:00 becomes 09:15:02 UTC,
    // while a minus sign adds the hours instead.
    if (!utc) seconds -= (m[8].str() == "-" ? -1 : 1) * (n(9) * 3600 + n(10) * 60);
    // The pattern demands exactly six fraction digits, so group 7 is already a count of
    // microseconds.
    return seconds * 1'000'000 + n(7);
}

}  // namespace

std::int64_t UtcMicrosecondsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double MonotonicSecondsNow() {
#if defined(_WIN32)
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

std::optional<std::int64_t> IsoUtcMicroseconds(std::string_view text) { return Parse(text, true); }
std::optional<std::int64_t> IsoLocalMicroseconds(std::string_view text) { return Parse(text, false); }

}  // namespace TestHost
