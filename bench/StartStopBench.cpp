// What a start and a stop of logging cost the step thread with the metadata file and without it
// (the metadata turned off as the only difference), into a new file and into a large file that the
// run appends to, each call timed on its own so that the median and the 90th percentile of the
// calls come out (and the run's first record between them, which hands the writer its listing); the
// record makes the run one that is listed. The two sides alternate in rounds (on, off, then off,
// on); the figures are the medians over the rounds of each round's difference on minus off, with
// their interquartile range. The metadata writer is let finish between calls (untimed), so that
// each call meets it idle, as a start or stop seconds apart does.
//
//   start_stop_bench [--folder=PATH] [--log-megabytes=N] [--rounds=N] [--iterations=N] [--sync-load]
// The folder (created if missing, its scratch files removed after) may also come from
// VELOMARK_BENCH_FOLDER; the default is the system's temporary folder. The large log is 1 MB unless
// told otherwise: a file is appended to only by runs that start in the same second. --sync-load
// keeps a thread writing 1 MiB blocks to a file in the same folder and syncing each, the load that
// makes a rename over an existing file wait on ext4. Also prints how long the metadata took to be in
// its file after a stop (the writer's delay), and the gap of the UTC and counter reading pair the
// metadata's start times come from.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "bench/BenchRatio.h"
#include "platform/LocalClock.h"
#include "platform/PerformanceCounter.h"
#include "platform/WallClock.h"
#include "tests/support/PluginAccess.h"
#include "tests/support/RecordingHost.h"

namespace {

namespace fs = std::filesystem;
using A = VelomarkPluginMain::TVelomarkPluginTestAccess;
using Clock = std::chrono::steady_clock;

Platform::LocalDateTime FixedNow() { return {2026, 12, 31, 12, 0, 0, 0}; }

struct World {
    TestHost::RecordingHost* host = nullptr;
    Vx::VxPtr<TestHost::TestCarInstance> car;
} w;

fs::path JsonOf(fs::path csv) { return csv.replace_extension(".json"); }

void UseData(const fs::path& data) { w.host->app->dataFolder = data.u16string(); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The per-call times of one side in one round.
struct Calls {
    std::vector<double> starts, records, stops;
};

double Percentile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5)];
}

// iterations starts and stops into the log file csv of the data folder; keepCsv: the log is appended
// to (its content restored to the large one's each time), else made anew.
Calls StartsAndStops(const fs::path& data, const fs::path& csv, bool keepCsv, long iterations, bool metadata,
                     std::vector<double>& settles) {
    A::EnableMetadata(A::Plugin(), metadata);
    UseData(data);
    Calls calls;
    const auto size = keepCsv ? fs::file_size(csv) : 0;
    for (long i = 0; i < iterations; ++i) {
        fs::remove(JsonOf(csv));
        if (keepCsv) fs::resize_file(csv, size);
        else fs::remove(csv);
        w.host->journal->Clear();
        const auto t0 = Clock::now();
        A::BeginLogging(A::Plugin());
        const auto t1 = Clock::now();
        w.host->logServer()->Report(w.car.get(), 0);
        const auto t2 = Clock::now();
        A::EndLogging(A::Plugin());
        const auto t3 = Clock::now();
        A::SettleMetadata(A::Plugin());
        const auto t4 = Clock::now();
        calls.starts.push_back(Seconds(t1 - t0));
        calls.records.push_back(Seconds(t2 - t1));
        calls.stops.push_back(Seconds(t3 - t2));
        if (metadata) settles.push_back(Seconds(t4 - t2));
    }
    A::EnableMetadata(A::Plugin(), true);
    return calls;
}

// A thread that writes and syncs, as a package install or a copy does, until it is told to stop.
class SyncLoad {
public:
    explicit SyncLoad(const fs::path& file) : file_(file) {
#if !defined(_WIN32)
        thread_ = std::thread([this] {
            const std::string block(1 << 20, 'x');
            const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) return;
            for (long written = 0; !stop_.load(); written += static_cast<long>(block.size())) {
                if (written > 256L << 20) {
                    static_cast<void>(::ftruncate(fd, 0));
                    static_cast<void>(::lseek(fd, 0, SEEK_SET));
                    written = 0;
                }
                if (::write(fd, block.data(), block.size()) < 0) break;
                static_cast<void>(::fdatasync(fd));
            }
            ::close(fd);
        });
#endif
    }
    ~SyncLoad() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        fs::remove(file_);
    }
    SyncLoad(const SyncLoad&) = delete;
    SyncLoad& operator=(const SyncLoad&) = delete;

private:
    fs::path file_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Per round: on minus off for the median and the 90th percentile of starts and of stops.
struct Differences {
    std::vector<double> startMedian, startP90, stopMedian, stopP90;
    std::vector<double> onStart, offStart, onStop, offStop, recordMedian;
};

void Compare(const char* label, Differences& d) {
    const auto show = [](const char* what, const std::vector<double>& values) {
        const Bench::Spread s = Bench::SpreadOf(values);
        std::printf("    %-34s %8.1f us (interquartile %.1f to %.1f)\n", what, s.median * 1e6, s.lower * 1e6, s.upper * 1e6);
    };
    std::printf("%s\n", label);
    show("start, metadata on (median call)", d.onStart);
    show("start, metadata off (median call)", d.offStart);
    show("stop, metadata on (median call)", d.onStop);
    show("stop, metadata off (median call)", d.offStop);
    show("start, on - off, median", d.startMedian);
    show("start, on - off, 90th percentile", d.startP90);
    show("stop, on - off, median", d.stopMedian);
    show("stop, on - off, 90th percentile", d.stopP90);
    show("the record between, on - off, median", d.recordMedian);
}

void Round(Differences& d, const fs::path& data, const fs::path& csv, bool keepCsv, long iterations, int round,
           std::vector<double>& settles) {
    Calls on, off;
    if (round % 2 == 0) {
        on = StartsAndStops(data, csv, keepCsv, iterations, true, settles);
        off = StartsAndStops(data, csv, keepCsv, iterations, false, settles);
    } else {
        off = StartsAndStops(data, csv, keepCsv, iterations, false, settles);
        on = StartsAndStops(data, csv, keepCsv, iterations, true, settles);
    }
    d.startMedian.push_back(Percentile(on.starts, 0.5) - Percentile(off.starts, 0.5));
    d.startP90.push_back(Percentile(on.starts, 0.9) - Percentile(off.starts, 0.9));
    d.stopMedian.push_back(Percentile(on.stops, 0.5) - Percentile(off.stops, 0.5));
    d.stopP90.push_back(Percentile(on.stops, 0.9) - Percentile(off.stops, 0.9));
    d.recordMedian.push_back(Percentile(on.records, 0.5) - Percentile(off.records, 0.5));
    d.onStart.push_back(Percentile(on.starts, 0.5));
    d.offStart.push_back(Percentile(off.starts, 0.5));
    d.onStop.push_back(Percentile(on.stops, 0.5));
    d.offStop.push_back(Percentile(off.stops, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = Bench::TakeFolderOption(argc, argv);
    const long megabytes = std::atol(Bench::TakeOption(argc, argv, "log-megabytes", "1").c_str());
    const int rounds = std::max(1, std::atoi(Bench::TakeOption(argc, argv, "rounds", "11").c_str()));
    const long iterations = std::max(1L, std::atol(Bench::TakeOption(argc, argv, "iterations", "200").c_str()));
    const bool syncLoad =
        std::find_if(argv + 1, argv + argc, [](const char* a) { return std::string(a) == "--sync-load"; }) != argv + argc;
    const Platform::ScopedLocalClock clock(FixedNow);
    TestHost::RecordingHost host;
    w.host = &host;
    VelomarkPluginMain::LoadPlugin();
    w.car = host.MakeCar();
    const fs::path folder = base / ("velomark-start-stop-bench-" + std::to_string(Platform::ReadPerformanceCounter()));
    const fs::path newData = folder / "new", bigData = folder / "large";
    fs::path newCsv, bigCsv;
    for (const fs::path& data : {newData, bigData}) {
        UseData(data);
        A::BeginLogging(A::Plugin());
        host.logServer()->Report(w.car.get(), 0);
        A::EndLogging(A::Plugin());
        A::SettleMetadata(A::Plugin());
        (data == newData ? newCsv : bigCsv) = fs::path(A::p_currentFileName(A::Plugin()));
    }
    // The large log: a header and records of a usual length, megabytes of them.
    {
        std::ifstream in(bigCsv, std::ios::binary);
        std::string header, record;
        std::getline(in, header);
        std::getline(in, record);
        in.close();
        std::ofstream out(bigCsv, std::ios::binary | std::ios::trunc);
        out << header << '\n';
        for (long bytes = 0; bytes < megabytes * 1'000'000; bytes += static_cast<long>(record.size()) + 1) out << record << '\n';
    }
    std::printf("files in %s; large log %ld MB; %d rounds of %ld calls a side%s\n", folder.string().c_str(), megabytes, rounds,
                iterations, syncLoad ? "; a write-and-sync load beside" : "");
    Differences fresh, appended;
    std::vector<double> settles;
    {
        std::unique_ptr<SyncLoad> load;
        if (syncLoad) load = std::make_unique<SyncLoad>(folder / "load");
        for (int round = 0; round < rounds; ++round) {
            Round(fresh, newData, newCsv, false, iterations, round, settles);
            Round(appended, bigData, bigCsv, true, iterations, round, settles);
        }
    }
    VelomarkPluginMain::UnloadPlugin();

    Compare("into a new file", fresh);
    Compare("appending to the large log", appended);
    std::printf("goal: on - off at most 100 us, median and 90th percentile, for starts and stops\n");
    std::printf("metadata in its file after the stop: median %.0f us, 90th percentile %.0f us, largest %.0f us\n",
                Percentile(settles, 0.5) * 1e6, Percentile(settles, 0.9) * 1e6, Percentile(settles, 1.0) * 1e6);
    std::vector<double> gaps;
    for (int i = 0; i < 10000; ++i)
        gaps.push_back(static_cast<double>(Platform::ReadClockPair().gap) * 1e9 / static_cast<double>(Platform::PerformanceFrequency()));
    const Bench::Spread gap = Bench::SpreadOf(gaps);
    std::printf("UTC and counter pair: gap %.0f ns (interquartile %.0f to %.0f, largest %.0f, of 10000 pairs)\n", gap.median,
                gap.lower, gap.upper, *std::max_element(gaps.begin(), gaps.end()));
    fs::remove_all(folder);
    return 0;
}
