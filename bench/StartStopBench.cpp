// What a start and a stop of logging cost on the step thread (BeginLogging then EndLogging, the
// metadata file beside the log written at each), into a new file and into a large file that the
// run appends to (its lines counted for the run's first line number), against the first record of a
// new file (create, header, record, close) in the same folder. The sides alternate in rounds
// (BenchRatio.h); the ratios are medians of the per-round ratios.
//
//   start_stop_bench [--folder=PATH] [--log-megabytes=N] [--rounds=N] [--iterations=N] [Google Benchmark flags]
// The folder (created if missing, its scratch files removed after) may also come from
// VELOMARK_BENCH_FOLDER; the default is the system's temporary folder. The large log is 1 MB unless
// told otherwise: a file is appended to only by runs that start in the same second, so it holds
// about a second of logging. Also prints the gap of the UTC and counter reading pair the metadata's
// start times come from (the counter span around the UTC reading, of the best of three).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchRatio.h"
#include "platform/LocalClock.h"
#include "platform/PerformanceCounter.h"
#include "platform/WallClock.h"
#include "tests/support/PluginAccess.h"
#include "tests/support/RecordingHost.h"

namespace {

namespace fs = std::filesystem;
using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

Platform::LocalDateTime FixedNow() { return {2026, 12, 31, 12, 0, 0, 0}; }

struct World {
    TestHost::RecordingHost* host = nullptr;
    Vx::VxPtr<TestHost::TestCarInstance> car;
    fs::path newData, bigData;  // data folders: the log file made anew, the large log appended to
    fs::path newCsv, bigCsv;
} w;

fs::path JsonOf(fs::path csv) { return csv.replace_extension(".json"); }

void UseData(const fs::path& data) { w.host->app->dataFolder = data.u16string(); }

void FirstRecordOfANewFile(benchmark::State& state) {
    UseData(w.newData);
    A::BeginLogging(A::Plugin());
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(w.newCsv);
        w.host->journal->Clear();
        state.ResumeTiming();
        w.host->logServer()->Report(w.car.get(), 0);
    }
    A::EndLogging(A::Plugin());
}

void StartAndStop(benchmark::State& state, const fs::path& data, const fs::path& csv, bool keepCsv) {
    UseData(data);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(JsonOf(csv));
        if (!keepCsv) fs::remove(csv);
        w.host->journal->Clear();
        state.ResumeTiming();
        A::BeginLogging(A::Plugin());
        A::EndLogging(A::Plugin());
    }
}

void StartAndStopIntoANewFile(benchmark::State& state) { StartAndStop(state, w.newData, w.newCsv, false); }
void StartAndStopAppendingToALargeLog(benchmark::State& state) { StartAndStop(state, w.bigData, w.bigCsv, true); }

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = Bench::TakeFolderOption(argc, argv);
    const long megabytes = std::atol(Bench::TakeOption(argc, argv, "log-megabytes", "1").c_str());
    Bench::Rounds rounds(argc, argv, 11, 2000);
    const Platform::ScopedLocalClock clock(FixedNow);
    TestHost::RecordingHost host;
    w.host = &host;
    VelomarkPluginMain::LoadPlugin();
    w.car = host.MakeCar();
    const fs::path folder = base / ("velomark-start-stop-bench-" + std::to_string(Platform::ReadPerformanceCounter()));
    w.newData = folder / "new";
    w.bigData = folder / "large";
    for (const fs::path& data : {w.newData, w.bigData}) {
        UseData(data);
        A::BeginLogging(A::Plugin());
        A::EndLogging(A::Plugin());
        (data == w.newData ? w.newCsv : w.bigCsv) = fs::path(A::p_currentFileName(A::Plugin()));
    }
    // The large log: a header and records of a usual length, megabytes of them.
    {
        UseData(w.bigData);
        A::BeginLogging(A::Plugin());
        host.logServer()->Report(w.car.get(), 0);
        A::EndLogging(A::Plugin());
        std::ifstream in(w.bigCsv, std::ios::binary);
        std::string header, record;
        std::getline(in, header);
        std::getline(in, record);
        in.close();
        std::ofstream out(w.bigCsv, std::ios::binary | std::ios::trunc);
        out << header << '\n';
        for (long bytes = 0; bytes < megabytes * 1'000'000; bytes += static_cast<long>(record.size()) + 1) out << record << '\n';
    }
    std::printf("files in %s; large log %ld MB\n", folder.string().c_str(), megabytes);

    benchmark::Initialize(&argc, argv);
    rounds.Add("FirstRecordOfANewFile", FirstRecordOfANewFile);
    rounds.Add("StartAndStopIntoANewFile", StartAndStopIntoANewFile);
    rounds.Add("StartAndStopAppendingToALargeLog", StartAndStopAppendingToALargeLog);
    rounds.Run();
    benchmark::Shutdown();
    VelomarkPluginMain::UnloadPlugin();

    rounds.PrintTimes();
    rounds.PrintRatio("start and stop into a new file / first record of a new file", "StartAndStopIntoANewFile",
                      "FirstRecordOfANewFile");
    rounds.PrintRatio("start and stop appending to the large log / first record of a new file",
                      "StartAndStopAppendingToALargeLog", "FirstRecordOfANewFile");
    const Bench::Spread start = Bench::SpreadOf(rounds.Times("StartAndStopIntoANewFile"));
    const Bench::Spread large = Bench::SpreadOf(rounds.Times("StartAndStopAppendingToALargeLog"));
    std::printf("start and stop: %.1f us into a new file, %.1f us appending to the large log (goal under 1000 us)\n",
                start.median * 1e6, large.median * 1e6);
    std::vector<double> gaps;
    for (int i = 0; i < 10000; ++i)
        gaps.push_back(static_cast<double>(Platform::ReadClockPair().gap) * 1e9 / static_cast<double>(Platform::PerformanceFrequency()));
    const Bench::Spread gap = Bench::SpreadOf(gaps);
    std::printf("UTC and counter pair: gap %.0f ns (interquartile %.0f to %.0f, largest %.0f, of 10000 pairs)\n", gap.median,
                gap.lower, gap.upper, *std::max_element(gaps.begin(), gaps.end()));
    fs::remove_all(folder);
    return 0;
}
