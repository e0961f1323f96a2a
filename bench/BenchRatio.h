// Side-by-side timing for ratio benchmarks. Each side is registered once per round with the same
// fixed iteration count, and the rounds alternate the sides' order (A B C, then C B A), so that a
// drift of the machine's speed over the run reaches every side alike. A ratio is taken per round
// and reported as the median of the rounds with its interquartile range.
//
// Command line (before Google Benchmark's own flags): --rounds=N, --iterations=N.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Bench {

struct Spread {
    double median = 0.0, lower = 0.0, upper = 0.0;  // lower and upper quartile
};

// Quartiles by linear interpolation between the sorted samples.
inline Spread SpreadOf(std::vector<double> samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        const double position = q * static_cast<double>(samples.size() - 1);
        const auto below = static_cast<std::size_t>(position);
        const std::size_t above = std::min(below + 1, samples.size() - 1);
        return samples[below] + (samples[above] - samples[below]) * (position - static_cast<double>(below));
    };
    return {at(0.5), at(0.25), at(0.75)};
}

// Takes "--name=value" out of argv (so that Google Benchmark does not see it); fallback when absent.
inline std::string TakeOption(int& argc, char** argv, const char* name, std::string fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) continue;
        std::string value = argv[i] + prefix.size();
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return value;
    }
    return fallback;
}

// The folder the file benchmarks write in: --folder=DIR, else VELOMARK_BENCH_FOLDER, else the
// system's temporary folder.
inline std::string TakeFolderOption(int& argc, char** argv) {
    const char* fromEnvironment = std::getenv("VELOMARK_BENCH_FOLDER");
    return TakeOption(argc, argv, "folder",
                      fromEnvironment && *fromEnvironment ? fromEnvironment : std::filesystem::temp_directory_path().string());
}

class Rounds {
public:
    using Body = std::function<void(benchmark::State&)>;

    // Reads --rounds and --iterations from argv, defaulting to the given counts.
    Rounds(int& argc, char** argv, int rounds, long iterations)
        : rounds_(std::max(1, std::atoi(TakeOption(argc, argv, "rounds", std::to_string(rounds)).c_str()))),
          iterations_(std::max(1L, std::atol(TakeOption(argc, argv, "iterations", std::to_string(iterations)).c_str()))) {}

    void Add(std::string name, Body body) { sides_.push_back({std::move(name), std::move(body)}); }

    // Registers, runs and collects every round; call after benchmark::Initialize.
    void Run() {
        for (int round = 0; round < rounds_; ++round) {
            for (std::size_t k = 0; k < sides_.size(); ++k) {
                const Side& side = sides_[round % 2 == 0 ? k : sides_.size() - 1 - k];
                const std::string name = side.name + "/round:" + std::to_string(round);
                names_[name] = {side.name, round};
                benchmark::RegisterBenchmark(name.c_str(), side.body)->Iterations(iterations_)->Unit(benchmark::kMicrosecond);
            }
        }
        Collector collector(*this);
        benchmark::RunSpecifiedBenchmarks(&collector);
    }

    int rounds() const noexcept { return rounds_; }
    long iterations() const noexcept { return iterations_; }

    // Seconds per iteration of a side, one per round that ran.
    std::vector<double> Times(const std::string& side) {
        std::vector<double> ran;
        for (double t : times_[side])
            if (t > 0.0) ran.push_back(t);
        return ran;
    }

    // numerator / denominator per round, over the rounds both ran.
    Spread Ratio(const std::string& numerator, const std::string& denominator) {
        const auto& n = times_[numerator];
        const auto& d = times_[denominator];
        std::vector<double> ratios;
        for (std::size_t r = 0; r < std::min(n.size(), d.size()); ++r)
            if (n[r] > 0.0 && d[r] > 0.0) ratios.push_back(n[r] / d[r]);
        return SpreadOf(ratios);
    }

    // "label: median (interquartile range lower to upper) over N rounds"
    void PrintRatio(const char* label, const std::string& numerator, const std::string& denominator, const char* goal = nullptr) {
        const Spread s = Ratio(numerator, denominator);
        std::printf("%s: %.3f (interquartile %.3f to %.3f, %d rounds of %ld)%s%s\n", label, s.median, s.lower, s.upper,
                    rounds_, iterations_, goal ? " " : "", goal ? goal : "");
    }
    void PrintTimes() {
        for (const Side& side : sides_) {
            const Spread s = SpreadOf(Times(side.name));
            std::printf("  %-28s %9.3f us per iteration (interquartile %.3f to %.3f)\n", side.name.c_str(), s.median * 1e6,
                        s.lower * 1e6, s.upper * 1e6);
        }
    }

private:
    struct Side {
        std::string name;
        Body body;
    };
    struct Slot {
        std::string side;
        int round;
    };

    // Keeps each run's time per iteration under its side, in round order; prints nothing.
    class Collector : public benchmark::BenchmarkReporter {
    public:
        explicit Collector(Rounds& rounds) : rounds_(rounds) {}
        bool ReportContext(const Context&) override { return true; }
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs) {
                if (run.run_type != Run::RT_Iteration) continue;
                if (run.error_occurred) {
                    std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                    continue;
                }
                const auto slot = rounds_.names_.find(run.run_name.function_name);
                if (slot == rounds_.names_.end() || run.iterations <= 0) continue;
                auto& times = rounds_.times_[slot->second.side];
                times.resize(static_cast<std::size_t>(rounds_.rounds_), 0.0);
                times[static_cast<std::size_t>(slot->second.round)] = run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }

    private:
        Rounds& rounds_;
    };

    int rounds_;
    long iterations_;
    std::vector<Side> sides_;
    std::map<std::string, Slot> names_;
    std::map<std::string, std::vector<double>> times_;  // per side, indexed by round; 0 where it did not run
};

}  // namespace Bench
