// The metadata's local start time in zones of every kind: whole hours, half and quarter hours,
// offsets with seconds (as historical zones have), and both daylight-saving changes, each side of
// them. The local text always names the instant it was made from, and its offset is the zone's,
// to the minute.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <cstdlib>
#  include <ctime>
#  include <optional>
#  include <string>

#  include "export/LogMetadata.h"
#  include "tests/support/TestClocks.h"

namespace {

// The process's zone for the object's lifetime.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) previous_ = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        if (previous_) ::setenv("TZ", previous_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Offset "+hh:mm" of the text's end, in seconds.
int OffsetOf(const std::string& text) {
    const int magnitude = std::stoi(text.substr(text.size() - 5, 2)) * 3600 + std::stoi(text.substr(text.size() - 2)) * 60;
    return text[text.size() - 6] == '-' ? -magnitude : magnitude;
}

TEST(LocalTime, NamesTheSameInstantWithTheZonesOffsetToTheMinuteInEveryZone) {
    const char* const zones[] = {
        "UTC0",
        "XXX-5:45:30",                      // east, with seconds
        "YYY+0:17:30",                      // west, with seconds: rounds away from zero
        "ZZZ+3:30:29",                      // rounds toward zero
        "CET-1CEST,M3.5.0,M10.5.0/3",      // Europe's changes: last Sundays of March and October, 01:00 UTC
        "EST5EDT,M3.2.0,M11.1.0",          // North America's: second Sunday of March, first of November
        "LHST-10:30LHDT-11,M10.1.0,M4.1.0", // a half-hour change in the southern summer
        "Asia/Kathmandu",
        "Europe/Amsterdam",  // +00:19:32 in the 1930s
        "Africa/Monrovia",   // -00:44:30 until 1972
    };
    // 2026's changes in Europe and North America, each side of them; then instants of the
    // historical zones' odd offsets, before 1970 too.
    const std::int64_t instants[] = {
        1774746000, 1774745999, 1774746001, 1792890000, 1792889999, 1792890001,  // 2026-03-29 / 10-25 01:00Z
        1772953200, 1772953199, 1792821600, 1792821599,                          // 2026-03-08 07:00Z / 11-01 06:00Z
        1775354400, 1791475200,                                                  // April and October 2026
        -1'200'000'000, 0, 60'000'000, 1'700'000'000,
    };
    for (const char* zone : zones) {
        const ScopedZone scoped(zone);
        for (const std::int64_t seconds : instants) {
            for (const std::int64_t micro : {std::int64_t{0}, std::int64_t{999'999}}) {
                const std::int64_t utc = seconds * 1'000'000 + micro;
                const std::string text = LogMetadata::LocalTimeText(utc);
                SCOPED_TRACE(std::string(zone) + " at " + std::to_string(seconds) + ": " + text);
                ASSERT_EQ(TestHost::IsoLocalMicroseconds(text), utc) << "another instant";
                const time_t at = static_cast<time_t>(seconds);
                tm local{};
                ASSERT_TRUE(localtime_r(&at, &local));
                const long offset = local.tm_gmtoff;
                EXPECT_LE(std::abs(OffsetOf(text) - offset), 30) << "not the zone's offset to the minute";
                if (offset % 60 == 0) {
                    char clock[32];
                    std::strftime(clock, sizeof clock, "%Y-%m-%dT%H:%M:%S", &local);
                    EXPECT_EQ(text.substr(0, 19), clock) << "not the local clock's reading";
                }
            }
        }
    }
}

}  // namespace
#endif
