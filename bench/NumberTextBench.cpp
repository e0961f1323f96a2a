// The general number form against snprintf("%.15g"), std::to_chars with 15 digits in general form
// and {fmt}'s "{:.15g}", and the two-decimal form against snprintf("%.2f"), std::to_chars fixed
// with 2 digits and {fmt}'s "{:.2f}", over the same values, alternating in rounds (BenchRatio.h).
// The peers' texts differ from the log's in small ways ("1e-06" for 1E-6): only their speed is
// compared. Prints the medians of the per-round ratios with their spread.
//   number_text_bench [--rounds=N] [--iterations=N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "bench/BenchRatio.h"
#include "export/NumberText.h"

namespace {

// The length is also a multiple of 8, so each of the eight kinds of value below fills 512 places.
// Indexing with i++ % Count needs only a mask, which keeps the loop's own cost small beside the
// formatting. The default 200000 iterations make 48 full passes (196608 values) and 3392 more.
constexpr std::size_t Count = 4096;  // a power of two

// Values as telemetry has them: metres, speeds, angles, masses, tiny slopes and curvatures, some
// whole numbers, and Singles widened to double.
const std::vector<double>& Values() {
    // Built once, on the first call. The benchmarks call this before their timed loops, so the
    // building is not measured, and the fixed seed gives every side the same values in the same
    // order.
    static const std::vector<double> values = [] {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<double> v;
        for (std::size_t i = 0; v.size() < Count; ++i) {
            switch (i % 8) {
                case 0: v.push_back(unit(random) * 5000.0); break;
                case 1: v.push_back(unit(random) * 3.2); break;
                // Magnitudes below 1e-4 make "%.15g" switch to the exponent form, so that branch
                // is measured too.
                case 2: v.push_back(unit(random) * 1e-4); break;
                case 3: v.push_back(std::round(unit(random) * 8000.0)); break;
                // The cast drops to single precision and push_back widens the result again, which
                // leaves digits that 15 places do not exhaust: 0.1f comes back as
                // 0.100000001490116.
                case 4: v.push_back(static_cast<float>(unit(random) * 40.0)); break;
                case 5: v.push_back(unit(random) * 1e7); break;
                case 6: v.push_back(static_cast<float>(unit(random) * 0.05)); break;
                default: v.push_back(unit(random)); break;
            }
        }
        return v;
    }();
    return values;
}

const std::vector<float>& Singles() {
    // Narrowed from Values() in the same order, so the two-decimal sides cover the same mix of
    // magnitudes.
    static const std::vector<float> singles = [] {
        std::vector<float> s;
        for (double v : Values()) s.push_back(static_cast<float>(v));
        return s;
    }();
    return singles;
}

void SnprintfGeneral(benchmark::State& state) {
    const auto& values = Values();
    // The longest "%.15g" text is 22 characters (sign, 15 digits, point, an exponent such as
    // e-308) and the terminator makes 23.
    char text[32];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.15g", values[i++ % Count]));
        benchmark::ClobberMemory();
    }
}

void ToCharsGeneral(benchmark::State& state) {
    const auto& values = Values();
    char text[32];
    std::size_t i = 0;
    for (auto _ : state) {
        // The returned pointer lies inside text, so handing it to DoNotOptimize exposes the
        // buffer, and ClobberMemory then keeps the compiler from dropping the stores into it.
        benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, values[i++ % Count], std::chars_format::general, 15).ptr);
        benchmark::ClobberMemory();
    }
}

void FmtGeneral(benchmark::State& state) {
    const auto& values = Values();
    char text[32];
    std::size_t i = 0;
    for (auto _ : state) {
        // FMT_COMPILE parses the format string at compile time, so the loop times formatting
        // alone.
        benchmark::DoNotOptimize(fmt::format_to_n(text, sizeof text, FMT_COMPILE("{:.15g}"), values[i++ % Count]).out);
        benchmark::ClobberMemory();
    }
}

void GeneralForm(benchmark::State& state) {
    const auto& values = Values();
    char text[NumberText::GeneralCapacity];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumberText::General(values[i++ % Count], text));
        benchmark::ClobberMemory();
    }
}

void SnprintfTwoDecimal(benchmark::State& state) {
    const auto& singles = Singles();
    // Room for any finite float: sign, 39 digits, point and two decimals are 43 characters, 44
    // with the terminator.
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.2f", static_cast<double>(singles[i++ % Count])));
        benchmark::ClobberMemory();
    }
}

void ToCharsTwoDecimal(benchmark::State& state) {
    const auto& singles = Singles();
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        // The cast selects the double overload, so the peers all format the widened value, while
        // TwoDecimalForm passes the single itself.
        benchmark::DoNotOptimize(
            std::to_chars(text, text + sizeof text, static_cast<double>(singles[i++ % Count]), std::chars_format::fixed, 2).ptr);
        benchmark::ClobberMemory();
    }
}

void FmtTwoDecimal(benchmark::State& state) {
    const auto& singles = Singles();
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fmt::format_to_n(text, sizeof text, FMT_COMPILE("{:.2f}"), static_cast<double>(singles[i++ % Count])).out);
        benchmark::ClobberMemory();
    }
}

void TwoDecimalForm(benchmark::State& state) {
    const auto& singles = Singles();
    char text[NumberText::TwoDecimalCapacity];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumberText::TwoDecimal(singles[i++ % Count], text));
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before Initialize, because it takes --rounds and --iterations out of argv. With 21
    // rounds the median and quartiles fall exactly on sorted samples 10, 5 and 15, counted from 0.
    Bench::Rounds rounds(argc, argv, 21, 200000);
    benchmark::Initialize(&argc, argv);
    // These names are the keys that PrintRatio looks up below. A name that matches no side has no
    // times, and its ratio prints as 0.000 instead of failing.
    rounds.Add("SnprintfGeneral", SnprintfGeneral);
    rounds.Add("ToCharsGeneral", ToCharsGeneral);
    rounds.Add("FmtGeneral", FmtGeneral);
    rounds.Add("GeneralForm", GeneralForm);
    rounds.Add("SnprintfTwoDecimal", SnprintfTwoDecimal);
    rounds.Add("ToCharsTwoDecimal", ToCharsTwoDecimal);
    rounds.Add("FmtTwoDecimal", FmtTwoDecimal);
    rounds.Add("TwoDecimalForm", TwoDecimalForm);
    rounds.Run();
    benchmark::Shutdown();

    rounds.PrintTimes();
    // The peer's time is the numerator, so a value above 1 means the log's form is faster: 60 ns
    // against 20 ns prints 3.000.
    rounds.PrintRatio("snprintf(\"%.15g\") / general form, times faster", "SnprintfGeneral", "GeneralForm");
    rounds.PrintRatio("std::to_chars(general, 15) / general form, times faster", "ToCharsGeneral", "GeneralForm",
                      "(goal at least 1)");
    rounds.PrintRatio("{fmt} \"{:.15g}\" / general form, times faster", "FmtGeneral", "GeneralForm");
    rounds.PrintRatio("snprintf(\"%.2f\") / two-decimal form, times faster", "SnprintfTwoDecimal", "TwoDecimalForm");
    rounds.PrintRatio("std::to_chars(fixed, 2) / two-decimal form, times faster", "ToCharsTwoDecimal", "TwoDecimalForm");
    rounds.PrintRatio("{fmt} \"{:.2f}\" / two-decimal form, times faster", "FmtTwoDecimal", "TwoDecimalForm");
    return 0;
}
