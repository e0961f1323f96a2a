// The general number form against snprintf("%.15g") and the two-decimal form against
// snprintf("%.2f"), over the same values in the same run. Prints the ratios of the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "export/NumberText.h"

namespace {

constexpr std::size_t Count = 4096;  // a power of two

// Values as telemetry has them: metres, speeds, angles, masses, tiny slopes and curvatures, some
// whole numbers, and Singles widened to double.
const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<double> v;
        for (std::size_t i = 0; v.size() < Count; ++i) {
            switch (i % 8) {
                case 0: v.push_back(unit(random) * 5000.0); break;
                case 1: v.push_back(unit(random) * 3.2); break;
                case 2: v.push_back(unit(random) * 1e-4); break;
                case 3: v.push_back(std::round(unit(random) * 8000.0)); break;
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
    static const std::vector<float> singles = [] {
        std::vector<float> s;
        for (double v : Values()) s.push_back(static_cast<float>(v));
        return s;
    }();
    return singles;
}

void SnprintfGeneral(benchmark::State& state) {
    const auto& values = Values();
    char text[32];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.15g", values[i++ % Count]));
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
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.2f", static_cast<double>(singles[i++ % Count])));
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

BENCHMARK(SnprintfGeneral)->Repetitions(9);
BENCHMARK(GeneralForm)->Repetitions(9);
BENCHMARK(SnprintfTwoDecimal)->Repetitions(9);
BENCHMARK(TwoDecimalForm)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double general = reporter.Median("GeneralForm"), snprintfGeneral = reporter.Median("SnprintfGeneral");
    const double twoDecimal = reporter.Median("TwoDecimalForm"), snprintfTwo = reporter.Median("SnprintfTwoDecimal");
    if (general > 0.0)
        std::printf("snprintf(\"%%.15g\") / general form: %.2f times faster (goal at least 3)\n", snprintfGeneral / general);
    if (twoDecimal > 0.0)
        std::printf("snprintf(\"%%.2f\") / two-decimal form: %.2f times faster\n", snprintfTwo / twoDecimal);
    return 0;
}
