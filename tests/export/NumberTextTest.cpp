// The number text forms: a table of chosen cases, the forms under a decimal-comma locale, an
// independent comparison with the C library's correctly rounded conversions over many values, and
// the room the writers take at out.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "export/NumberText.h"
#include "tests/support/ReferenceNumberText.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::string General(double v) {
    char text[NumberText::GeneralCapacity];
    return std::string(text, NumberText::General(v, text));
}
std::string TwoDecimal(float v) {
    char text[NumberText::TwoDecimalCapacity];
    return std::string(text, NumberText::TwoDecimal(v, text));
}
std::string Integer(std::int32_t v) {
    char text[NumberText::IntegerCapacity];
    return std::string(text, NumberText::Integer(v, text));
}

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct GeneralCase {
    double value;
    const char* text;
};

TEST(NumberText, GeneralForm) {
    const GeneralCase cases[] = {
        {12.5, "12.5"},
        {3.0, "3"},
        {0.0, "0"},
        {-0.0, "0"},
        {-0.5, "-0.5"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {1e-6, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {999999999999999.5, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {DBL_MIN, "2.2250738585072E-308"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {static_cast<double>(-1e-6f), "-9.99999997475243E-7"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {-123.456, "-123.456"},
        {1e14, "100000000000000"},
        {100.0, "100"},
        {9.999999999999999e-6, "0.00001"},     // rounds up into fixed notation
        {9.99999999999e-6, "9.99999999999E-6"},
        {0.000099999999999999999, "0.0001"},
        {DBL_MAX, "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {-1e300, "-1E300"},
        // Exact ties at the fifteenth digit go to the even neighbour.
        {100000000000000.5, "100000000000000"},
        {100000000000001.5, "100000000000002"},
        {12345678901234.25, "12345678901234.2"},
        {12345678901234.75, "12345678901234.8"},
        {1000000000000005.0, "1E15"},
        {1000000000000015.0, "1.00000000000002E15"},
        {1000000000000025.0, "1.00000000000002E15"},
        // Whole numbers below 2^26 take the shortest way, larger ones up to 10^15 the next.
        {1.0, "1"},
        {-7.0, "-7"},
        {1385.0, "1385"},
        {67108863.0, "67108863"},
        {67108864.0, "67108864"},
        {-99999999.0, "-99999999"},
        {100000000.0, "100000000"},
        {999999999999999.0, "999999999999999"},
        {4503599627370497.0, "4.5035996273705E15"},
        {9007199254740991.0, "9.00719925474099E15"},
        {100000000.5, "100000000.5"},
        // A power of two below a power of ten and the value just above it: the digits come out one
        // longer than expected from the power of two, and the last is rounded off.
        {1000.5, "1000.5"},
        {1023.9999999999999, "1024"},
        {1024.0000000000002, "1024"},
        {0.5, "0.5"},
        {NaN, "NAN"},
        {-NaN, "NAN"},
        {Inf, "INF"},
        {-Inf, "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(General(c.value), c.text) << "value " << std::hexfloat << c.value;
}

TEST(NumberText, TwoDecimalFormOfSingles) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {3.0f, "3.00"},
        {-0.5f, "-0.50"},
        {0.1f, "0.10"},
        {-0.1f, "-0.10"},
        {-0.001f, "-0.00"},
        {0.0f, "0.00"},
        {-0.0f, "-0.00"},
        {0.125f, "0.12"},  // an exact tie goes to the even neighbour, as "%.2f" does
        {0.375f, "0.38"},
        {2.675f, "2.67"},  // the Single lies below 2.675
        {123.455f, "123.46"},
        {0.005f, "0.00"},
        {0.015f, "0.01"},
        {1e-30f, "0.00"},
        {999999.9375f, "999999.94"},  // the last below a hundred million hundredths, then the first
        {-1000000.0f, "-1000000.00"},
        {1e10f, "10000000000.00"},
        {4503599627370496.0f, "4503599627370496.00"},
        {FLT_MAX, "340282346638528859811704183484516925440.00"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.00"},
        {std::numeric_limits<float>::denorm_min(), "0.00"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
        {std::numeric_limits<float>::infinity(), "INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(TwoDecimal(c.value), c.text) << "value " << std::hexfloat << c.value;
}

TEST(NumberText, IntegerForm) {
    EXPECT_EQ(Integer(0), "0");
    EXPECT_EQ(Integer(7), "7");
    EXPECT_EQ(Integer(-42), "-42");
    EXPECT_EQ(Integer(std::numeric_limits<std::int32_t>::max()), "2147483647");
    EXPECT_EQ(Integer(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// Sets LC_NUMERIC to a locale with a decimal comma for its lifetime, building one with localedef
// into a scratch folder when the system has none installed.
class CommaLocale {
public:
    CommaLocale() {
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name)) {
                Check();
                return;
            }
#if !defined(_WIN32)
        if (std::system("command -v localedef >/dev/null 2>&1") != 0) return;
        const std::string target = (folder_.Path() / "de_DE.UTF-8").string();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(target + "/LC_NUMERIC")) return;
        setenv("LOCPATH", folder_.Path().c_str(), 1);
        locPathSet_ = true;
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) Check();
#endif
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
#if !defined(_WIN32)
        if (locPathSet_) unsetenv("LOCPATH");
#endif
    }
    bool active() const { return active_; }

private:
    void Check() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        active_ = std::string(text) == "1,5";
    }
    std::string previous_;
    TestHost::ScratchFolder folder_{"velomark-locale"};
    bool locPathSet_ = false;
    bool active_ = false;
};

TEST(NumberText, DecimalSeparatorIsAPointWhateverTheCLocale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma is available or can be built here";
    EXPECT_EQ(General(12.5), "12.5");
    EXPECT_EQ(General(-1.5e-7), "-1.5E-7");
    EXPECT_EQ(General(1234567890123456.0), "1.23456789012346E15");  // the slow path's digits too
    EXPECT_EQ(TwoDecimal(-0.5f), "-0.50");
    EXPECT_EQ(TwoDecimal(FLT_MAX), "340282346638528859811704183484516925440.00");
    EXPECT_EQ(Integer(-1234567), "-1234567");
}

// Values that probe the edges: powers of ten and their neighbours, the notation boundaries, ties,
// Singles, and the extremes.
std::vector<double> EdgeValues() {
    std::vector<double> values;
    for (int k = -330; k <= 310; ++k) {
        const double p = std::pow(10.0, k);
        double below = p, above = p;
        for (int step = 0; step < 4; ++step) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, Inf);
        }
    }
    for (double boundary : {1e-5, 9.999999999999995e-6, 1e15, 999999999999999.5, 1e-8, 1e-9, 1e14})
        for (int step = -64; step <= 64; ++step) {
            double v = boundary;
            for (int i = 0; i < std::abs(step); ++i) v = std::nextafter(v, step < 0 ? 0.0 : Inf);
            values.push_back(v);
        }
    // Exact ties and their neighbours: whole numbers and halves with a 5 in the sixteenth digit.
    for (std::int64_t base : {100000000000000LL, 123456789012345LL, 999999999999999LL, 562949953421311LL})
        for (int i = 0; i < 20; ++i) {
            const double v = static_cast<double>(base + i) + 0.5;
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, Inf));
        }
    for (std::int64_t i = 0; i < 200; ++i) values.push_back(static_cast<double>(1000000000000000LL + 10 * i + 5));
    // Powers of two and their neighbours, where the decimal exponent's first estimate changes.
    for (int k = -1074; k <= 1023; ++k) {
        const double p = std::ldexp(1.0, k);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, Inf));
    }
    // Whole numbers: every one up to 20000, and the ends of the short whole-number way and beyond.
    for (int i = 1; i <= 20000; ++i) values.push_back(i);
    for (double edge : {67108864.0, 100000000.0, 4503599627370496.0, 9007199254740992.0})
        for (int i = -100; i <= 100; ++i) values.push_back(edge + i);
    for (double v : {DBL_MIN, DBL_MAX, DBL_TRUE_MIN, 0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 0.5, 1.5, 2.5})
        values.push_back(v);
    return values;
}

TEST(NumberText, GeneralFormMatchesAnIndependentReference) {
    std::vector<double> values = EdgeValues();
    std::mt19937_64 random(20210303);
    // Any bit pattern: every exponent, subnormals, NaN payloads.
    for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<double>(random()));
    // The magnitudes telemetry has: 1e-10 to 1e16, with random significands.
    std::uniform_real_distribution<double> exponent(-10.0, 16.0);
    std::uniform_real_distribution<double> significand(1.0, 10.0);
    for (int i = 0; i < 200000; ++i) values.push_back(significand(random) * std::pow(10.0, std::floor(exponent(random))));
    // Singles widened, as the Single columns are.
    for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    // Short decimals, whose shortest form has few digits.
    std::uniform_int_distribution<int> hundredths(-100000, 100000);
    for (int i = 0; i < 100000; ++i) values.push_back(hundredths(random) / 100.0);
    // Whole numbers of every size up to 2^53.
    for (int i = 0; i < 100000; ++i) values.push_back(std::floor(std::ldexp(static_cast<double>(random() >> 11), -(i % 53))));

    int mismatches = 0;
    for (double v : values) {
        for (double signed_ : {v, -v}) {
            const std::string expected = TestHost::ReferenceGeneral(signed_);
            const std::string actual = General(signed_);
            if (actual != expected && ++mismatches <= 20)
                ADD_FAILURE() << std::hexfloat << signed_ << ": " << actual << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << 2 * values.size() << " values";
}

TEST(NumberText, TwoDecimalFormMatchesTheCLibraryOverManySingles) {
    std::vector<float> values;
    std::mt19937 random(14050903);
    for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    // Every Single from 0 to 8 in steps that pass each hundredth's tie region closely.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(0.0f); bits <= std::bit_cast<std::uint32_t>(8.0f); bits += 1997)
        values.push_back(std::bit_cast<float>(bits));
    for (float tie : {0.125f, 0.375f, 0.625f, 0.875f, 1.125f, 2.5f, 1e-3f, 5e-3f, 0x1p-9f, 1e6f, 0x1p52f})
        for (int step = -8; step <= 8; ++step) {
            float v = tie;
            for (int i = 0; i < std::abs(step); ++i) v = std::nextafter(v, step < 0 ? 0.0f : 1e30f);
            values.push_back(v);
        }

    int mismatches = 0;
    for (float v : values) {
        for (float signed_ : {v, -v}) {
            const std::string expected = TestHost::ReferenceTwoDecimal(signed_);
            const std::string actual = TwoDecimal(signed_);
            if (actual != expected && ++mismatches <= 20)
                ADD_FAILURE() << std::hexfloat << signed_ << ": " << actual << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << 2 * values.size() << " values";
}

// The values around every boundary the fast ways decide on, each with its negative: for the
// general form every binary exponent of the fast way at its least and greatest significand and
// at the significands around the one where the decimal exponent steps up; every power of ten
// with the doubles nearest it; every 9.999999999999995 * 10^e, from which a value rounds up to
// the next power of ten and the fast way scales by one power of ten less; the exact ties of a 16th digit 5 at every decimal exponent, with
// their neighbours; the whole numbers around each change of the number of digits. For the
// two-decimal form: every Single near the least magnitude that rounds up to a hundredth, near
// each change in the number of whole digits and at every power of two, and the exact ties of
// a third decimal 5 with their neighbours.
template <class Number>
void ExpectMatchesAround(Number centre, int steps, std::vector<Number>& values) {
    Number below = centre, above = centre;
    values.push_back(centre);
    for (int i = 0; i < steps; ++i) {
        below = std::nextafter(below, Number{0});
        above = std::nextafter(above, std::numeric_limits<Number>::infinity());
        values.push_back(below);
        values.push_back(above);
    }
}

template <class Number, class Form, class Reference>
int Mismatches(const std::vector<Number>& values, Form form, Reference reference) {
    int mismatches = 0;
    for (Number v : values)
        for (Number signed_ : {v, -v}) {
            const std::string expected = reference(signed_), actual = form(signed_);
            if (actual != expected && ++mismatches <= 20)
                ADD_FAILURE() << std::hexfloat << signed_ << ": " << actual << " instead of " << expected;
        }
    return mismatches;
}

TEST(NumberText, GeneralFormMatchesTheReferenceAtEveryBoundaryOfItsFastWay) {
    std::vector<double> values;
    std::mt19937_64 random(26);
    // Every binary exponent from 2^-16 to 2^53 (the fast way's 2^-12 to 2^49 and a little beyond).
    for (int exponent = -16; exponent <= 53; ++exponent) {
        const double low = std::ldexp(1.0, exponent);
        ExpectMatchesAround(low, 64, values);
        ExpectMatchesAround(std::nextafter(2 * low, 0.0), 64, values);
        for (int i = 0; i < 2000; ++i) values.push_back(low * (1.0 + std::ldexp(static_cast<double>(random() >> 11), -53)));
    }
    // Every power of ten from 1e-6 to 1e16: where the decimal exponent steps up.
    for (int power = -6; power <= 16; ++power) ExpectMatchesAround(std::pow(10.0, power), 2000, values);
    for (int power = -7; power <= 15; ++power) {
        const std::string threshold = "9.999999999999995e" + std::to_string(power);
        ExpectMatchesAround(std::strtod(threshold.c_str(), nullptr), 200, values);
    }
    // A 16th significant digit of exactly 5 (ties to even) at decimal exponents 14 down to -4:
    // r / 2^(n + 1) for odd r, whose 16 digits end in 5 when r * 5^n has 15 digits before it.
    for (int n = 0; n <= 18; ++n) {
        const double fives = std::pow(5.0, n);
        const double least = std::ceil(2e14 / fives), most = std::floor(2e15 / fives);
        if (least >= most) continue;
        std::uniform_real_distribution<double> pick(least, most);
        for (int i = 0; i < 400; ++i) {
            double r = std::floor(pick(random));
            if (std::fmod(r, 2.0) == 0) r += 1;
            if (r >= 0x1p53) continue;
            ExpectMatchesAround(std::ldexp(r, -(n + 1)), 2, values);
        }
    }
    // Whole numbers around each change in the number of digits, up to 10^15.
    for (double power = 10; power <= 1e15; power *= 10)
        for (int i = -50; i <= 50; ++i) values.push_back(power + i);
    EXPECT_EQ(Mismatches(values, General, TestHost::ReferenceGeneral), 0) << "of " << 2 * values.size() << " values";
}

TEST(NumberText, TwoDecimalFormMatchesTheReferenceAtEveryBoundaryOfItsFastWay) {
    std::vector<float> values;
    // The least magnitude that rounds up to a hundredth, and where the whole part gains a digit
    // (9.995, 99.995, ... and the hundredths' 10^6 and 10^8).
    for (float edge : {0.005f, 9.995f, 99.995f, 999.995f, 9999.995f, 99999.995f, 999999.995f, 1e6f, 1e7f})
        ExpectMatchesAround(edge, 4000, values);
    // Every power of two from 2^-20 to 2^30.
    for (int exponent = -20; exponent <= 30; ++exponent) ExpectMatchesAround(std::ldexp(1.0f, exponent), 200, values);
    // A third decimal of exactly 5 (odd eighths) up to 2^14, with their neighbours.
    for (int eighths = 1; eighths < (1 << 17); eighths += 2) ExpectMatchesAround(eighths / 8.0f, 1, values);
    EXPECT_EQ(Mismatches(values, TwoDecimal, TestHost::ReferenceTwoDecimal), 0) << "of " << 2 * values.size() << " values";
}

// The writers store whole words (up to 16 bytes) past the text's end, into the room their capacity
// leaves. Each value is written amid guard bytes, which no writer stores (they store ASCII and zero
// bytes only): the text must come out as the reference has it, within the capacity, and no byte
// before out or from out + capacity on may change.
template <class Number, class Writer, class Reference>
int FaultsAmidGuardBytes(const std::vector<Number>& values, Writer write, std::size_t capacity, Reference reference) {
    constexpr unsigned char Guard = 0xA5;
    constexpr std::size_t Before = 16, After = 32;
    const auto guarded = [](auto from, auto to) { return std::all_of(from, to, [](unsigned char b) { return b == Guard; }); };
    int faults = 0;
    for (Number v : values) {
        std::vector<unsigned char> buffer(Before + capacity + After, Guard);
        char* const out = reinterpret_cast<char*>(buffer.data() + Before);
        char* const end = write(v, out);
        const bool fits = end > out && static_cast<std::size_t>(end - out) <= capacity;
        const std::string text = fits ? std::string(out, end) : std::string("(") + std::to_string(end - out) + " characters)";
        const bool intact = guarded(buffer.begin(), buffer.begin() + Before) && guarded(buffer.begin() + Before + capacity, buffer.end());
        if ((!fits || !intact || text != reference(v)) && ++faults <= 20)
            ADD_FAILURE() << std::hexfloat << +v << ": " << text << (intact ? "" : ", bytes outside the room changed");
    }
    return faults;
}

// Every length of text each form has: for the general form every number of significant digits at
// every decimal exponent (fixed and scientific, with and without a point, exponents of one to three
// digits), whole numbers of each length, zero and the non-finite values; for the two-decimal form
// every number of whole digits a Single has; for the integer form every number of digits. Each
// with its negative.
TEST(NumberText, WritersStoreNothingBeyondTheirCapacity) {
    const std::string digits = "123456789012345";
    std::vector<double> generals = {0.0, NaN, Inf, DBL_MAX, DBL_MIN, DBL_TRUE_MIN};
    for (std::size_t length = 1; length <= digits.size(); ++length)
        for (int exponent = -324; exponent <= 308; ++exponent) {
            const std::string text = digits.substr(0, 1) + "." + digits.substr(1, length - 1) + "e" + std::to_string(exponent);
            generals.push_back(std::strtod(text.c_str(), nullptr));
        }
    for (double power = 1; power <= 1e17; power *= 10) generals.insert(generals.end(), {power, power - 1});
    for (std::size_t i = 0, count = generals.size(); i < count; ++i) generals.push_back(-generals[i]);
    EXPECT_EQ(FaultsAmidGuardBytes(generals, NumberText::General, NumberText::GeneralCapacity, TestHost::ReferenceGeneral), 0)
        << "of " << generals.size() << " values";

    std::vector<float> singles = {0.0f, 0.001f, 0.005f, 0.0051f, FLT_MAX, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
    for (int exponent = -3; exponent <= 38; ++exponent)
        for (const char* mantissa : {"1", "1.23456789", "9.99", "9.999999"}) {
            const std::string text = std::string(mantissa) + "e" + std::to_string(exponent);
            singles.push_back(std::strtof(text.c_str(), nullptr));
        }
    for (std::size_t i = 0, count = singles.size(); i < count; ++i) singles.push_back(-singles[i]);
    EXPECT_EQ(FaultsAmidGuardBytes(singles, NumberText::TwoDecimal, NumberText::TwoDecimalCapacity, TestHost::ReferenceTwoDecimal), 0)
        << "of " << singles.size() << " values";

    std::vector<std::int32_t> integers = {0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
    for (std::int32_t power = 1;; power *= 10) {
        integers.insert(integers.end(), {power, -power, power - 1, 1 - power});
        if (power == 1000000000) break;
    }
    const auto decimal = [](std::int32_t v) { return std::to_string(v); };
    EXPECT_EQ(FaultsAmidGuardBytes(integers, NumberText::Integer, NumberText::IntegerCapacity, decimal), 0)
        << "of " << integers.size() << " values";
}

}  // namespace
