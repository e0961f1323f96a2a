// One OnInstanceLog record appended to a file, for an in-process driven car whose getters cost
// what a host's cost (no journal), against the least a file closed after every line costs in the
// same folder: one open for appending, one write of a line of the same mean length, one close (the
// figure of record); and against the bare file work the format describes, which adds an existence
// test by path. The sides alternate in rounds (BenchRatio.h); the ratios are medians of the
// per-round ratios. Three more sides take their turns for the breakdown: the record with file calls
// that do nothing, the plug-in's file calls of one record for a prepared line, and the same system
// calls made bare.
//
// Then it times whole steps of 200 and 1000 cars' records (--steps=N of each, 600 by default).
//
//   record_bench [--folder=PATH] [--rounds=N] [--iterations=N] [--steps=N] [Google Benchmark flags]
// The folder (created if missing, its scratch files removed after) may also come from
// VELOMARK_BENCH_FOLDER; the default is the system's temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/vfs.h>
#endif
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "VxImplements.h"
#include "bench/BenchRatio.h"
#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/PerformanceCounter.h"
#include "platform/TextFile.h"
#include "tests/support/PluginAccess.h"
#include "tests/support/RecordingHost.h"

// Heap allocations counted while `countAllocations` is set, for the allocations per record (not timed).
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};

[[gnu::noinline]] void* operator new(std::size_t size) {
    if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

template <class Interface>
class Named final : public Vx::VxImplements<Interface> {
public:
    explicit Named(std::u16string name) : name_(std::move(name)) {}
    std::u16string GetName() override { return name_; }
    void ReadName(Vx::TVxText& name) override { name.Assign(name_); }

private:
    std::u16string name_;
};

// One reported state of a driven car, as the heavy-traffic drive has them: moving along a
// motorway lane with a speed that changes a little from step to step.
struct CarState {
    std::int32_t id;
    float x, y, z;
    double rpm, speed, acceleration, distance, dragForce;
    std::int32_t gear, lane;
    double laneOffset;
};

// The states of 200 cars over enough steps that the values change from record to record as a
// drive's do (so that no branch predictor learns one record by heart).
std::vector<CarState> DriveStates() {
    constexpr int Cars = 200, Steps = 64;
    constexpr double StepSeconds = 1.0 / 60.0;
    std::vector<CarState> states;
    states.reserve(Cars * Steps);
    std::vector<double> distance(Cars, 0.0);
    for (int step = 0; step < Steps; ++step)
        for (int car = 0; car < Cars; ++car) {
            const double speed = 15.0 + (car % 10) * 1.1 + 2.0 * std::sin(0.05 * step + car);
            const double acceleration = 0.1 * std::cos(0.05 * step + car);
            distance[car] += speed * StepSeconds;
            const double along = 37.0 + 1.5 * car + distance[car];
            const std::int32_t lane = 1 + car % 4;
            const double offset = -5.25 + 3.5 * (lane - 1);
            const std::int32_t gear = speed < 17.0 ? 4 : 5;
            states.push_back({car + 1, static_cast<float>(along), static_cast<float>(offset), static_cast<float>(0.01 * along),
                              speed * 3.6 * 1000.0 / 60.0 / (gear == 4 ? 2.1 : 2.6), speed, acceleration, distance[car],
                              0.4 * speed * speed, gear, lane, offset});
        }
    return states;
}

// A driven car with a model and a road and no trailer; each record reports the next state.
class Car final : public Vx::VxImplements<Vx::IVxCarInstance> {
public:
    void Next() noexcept {
        if (++at_ == states_.size()) at_ = 0;
    }
    std::int64_t GetIdentity() override { return S().id; }
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetModel() override { return model_; }
    std::int32_t GetInstanceID() override { return S().id; }
    std::u16string GetDescription() override { return descriptions_[CarIndex()]; }
    void ReadDescription(Vx::TVxText& description) override { description.Assign(descriptions_[CarIndex()]); }
    bool HasModel() override { return static_cast<bool>(model_); }
    bool HasTrailer() override { return false; }
    bool HasRoad() override { return static_cast<bool>(road_); }
    Vx::TVxVector3 GetPosition() override { return {S().x, S().y, S().z}; }
    double GetYawAngle() override { return 0.0; }
    double GetPitchAngle() override { return 0.00999966668666524; }
    double GetRollAngle() override { return 0.0; }
    Vx::TVxVector3 GetDirection() override { return {0.99995f, 0.0f, 0.0099995f}; }
    double GetRPM() override { return S().rpm; }
    std::int32_t GetGearNumber() override { return S().gear; }
    Vx::TVxVector3 GetSpeedVector() override {
        return {static_cast<float>(S().speed), 0.0f, static_cast<float>(0.01 * S().speed)};
    }
    double GetSpeedInKmPerHour() override { return S().speed * 3.6; }
    double GetSpeedInMetresPerSecond() override { return S().speed; }
    Vx::TVxVector3 GetLocalAcceleration() override { return {static_cast<float>(S().acceleration), 0.0f, 0.0f}; }
    Vx::TVxRotation3 GetRotationalSpeed() override { return {0.0f, 0.0f, 0.0f}; }
    Vx::TVxRotation3 GetRotationalAcceleration() override { return {0.0f, 0.0f, 0.0f}; }
    double GetDistanceTravelled() override { return S().distance; }
    double GetSteering() override { return 0.0; }
    float GetSteeringVelocity() override { return 0.0f; }
    float GetTurningCurvature() override { return 0.0f; }
    double GetThrottle() override { return 0.3; }
    double GetBrake() override { return 0.0; }
    Vx::TVxLightSet GetLightState() override { return 1u << 16; }
    bool GetAutomaticControl() override { return false; }
    double GetDragForce() override { return S().dragForce; }
    double GetMass() override { return 1200.0; }
    double GetWheelBase() override { return 2.6; }
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetTrailer() override { return nullptr; }
    double GetTrailerAngle() override { return 0.0; }
    double GetTrailerPitchAngle() override { return 0.0; }
    double GetTrailerWheelbase() override { return 0.0; }
    bool GetInIntersection() override { return false; }
    Vx::VxPtr<Vx::IVxRoad> GetRoad() override { return road_; }
    double GetDistanceAlongRoad() override { return static_cast<double>(S().x); }
    double GetDistanceToLeftBorder() override { return 7.0 - S().laneOffset; }
    double GetDistanceToRightBorder() override { return 7.0 + S().laneOffset; }
    double GetCarriagewayWidth() override { return 14.0; }
    double GetOffsetFromRoadCenter() override { return S().laneOffset; }
    double GetOffsetFromLaneCenter() override { return 0.0; }
    double GetRoadLongitudinalSlope() override { return 0.01; }
    double GetRoadLateralSlope() override { return 0.0; }
    std::int32_t GetLaneNumber() override { return S().lane; }
    Vx::TVxVector3 GetLaneDirection() override { return {0.99995f, 0.0f, 0.0099995f}; }
    float GetLaneCurvature() override { return 0.0f; }

private:
    const CarState& S() const noexcept { return states_[at_]; }
    std::size_t CarIndex() const noexcept { return static_cast<std::size_t>(S().id - 1); }
    static std::vector<std::u16string> Descriptions() {
        std::vector<std::u16string> texts;
        for (int id = 1; id <= 200; ++id) {
            std::u16string text = u"car ";
            for (const char c : std::to_string(id)) text += static_cast<char16_t>(c);
            texts.push_back(text);
        }
        return texts;
    }

    std::vector<CarState> states_ = DriveStates();
    std::vector<std::u16string> descriptions_ = Descriptions();
    std::size_t at_ = 0;
    Vx::VxPtr<Vx::IVxThreeDeeStudio> model_ = Vx::VxMake<Named<Vx::IVxThreeDeeStudio>>(u"Coupe");
    Vx::VxPtr<Vx::IVxRoad> road_ = Vx::VxMake<Named<Vx::IVxRoad>>(u"Motorway");
};

struct World {
    fs::path recordFile, floorFile;
    Vx::VxPtr<Car> car = Vx::VxMake<Car>();
    std::size_t lineLength = 0;  // a record's mean length with its line break
};
World* world = nullptr;

// Each round starts its files empty, so that every side writes to files of the same sizes; not timed.
void Empty(const fs::path& file) { fs::resize_file(file, 0); }

void Record(benchmark::State& state) {
    auto& plugin = A::Plugin();
    Empty(world->recordFile);
    const Vx::TLogInstanceIdInformation info{};
    for (auto _ : state) {
        A::OnInstanceLog(plugin, 0.0, world->car.get(), info);
        world->car->Next();
        benchmark::ClobberMemory();
    }
}

// The record with file calls that do nothing (an open that finds a file holding something, a write
// that takes everything, a close): the plug-in's own work, without the system's. Not part of the
// ratios; it tells how much of the record is ours.
void RecordOwnWork(benchmark::State& state) {
    Platform::FileCalls calls = Platform::SystemFileCalls();
    calls.openSized = [](const Platform::NativePath&, Platform::OpenMode, Platform::FileHandle& handle,
                         std::uint64_t& length) {
        handle = 1;
        length = 1;
        return 0;
    };
    calls.write = [](Platform::FileHandle, const char*, std::size_t size, std::size_t& written) {
        written = size;
        return 0;
    };
    calls.close = [](Platform::FileHandle) { return 0; };
    const Platform::ScopedFileCalls noFileWork(calls);
    auto& plugin = A::Plugin();
    const Vx::TLogInstanceIdInformation info{};
    for (auto _ : state) {
        A::OnInstanceLog(plugin, 0.0, world->car.get(), info);
        world->car->Next();
        benchmark::ClobberMemory();
    }
}

// The plug-in's file calls of one record, for a prepared line of the record's length: the open that
// is also the existence test, the check of what it opened, the write and the close. Not part of the
// ratios; the record less this is the record's own work in place.
void RecordFileCalls(benchmark::State& state) {
    const std::string line(world->lineLength - 1, 'x');
    const std::u16string name = world->floorFile.u16string();
    Platform::TextFile file;
    Empty(world->floorFile);
    for (auto _ : state) {
        file.Assign(name);
        file.AppendOrCreate();
        file.WriteAscii(line);
        file.WriteLine();
        file.Close();
        benchmark::ClobberMemory();
    }
}

// The bare file work of one record, with or without the existence test before the open. On POSIX it
// is the system's own calls, nothing of ours: the plug-in's file calls add their safety checks (the
// type of what was opened, the file-size limit), which belong to the record's side of the ratio.
template <bool ExistenceTest>
void FileWork(benchmark::State& state) {
    const Platform::NativePath path = Platform::ToNativePath(world->floorFile.u16string());
    const std::string bytes = std::string(world->lineLength - 1, 'x') + "\n";
    Empty(world->floorFile);
    for (auto _ : state) {
#if defined(_WIN32)
        const Platform::FileCalls& os = Platform::SystemFileCalls();
        Platform::FileHandle handle = 0;
        std::size_t written = 0;
        if constexpr (ExistenceTest) {
            Platform::PathKind kind{};
            os.stat(path, kind);
        }
        if (os.open(path, Platform::OpenMode::Append, handle) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        os.write(handle, bytes.data(), bytes.size(), written);
        os.close(handle);
#else
        if constexpr (ExistenceTest) {
            struct stat st{};
            ::stat(path.c_str(), &st);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        if (::write(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("write failed");
        ::close(fd);
#endif
        benchmark::ClobberMemory();
    }
}

// The system calls that RecordFileCalls makes for a record in the usual case, made bare: the open
// for appending (non-blocking, so that a FIFO cannot hold it), the look at the file's end that
// tells it is the regular file the last record left, the write, the close. RecordFileCalls against
// this is what the plug-in's file layer adds to its own calls.
void SameCallsBare(benchmark::State& state) {
#if defined(_WIN32)
    state.SkipWithError("POSIX only");
#else
    const Platform::NativePath path = Platform::ToNativePath(world->floorFile.u16string());
    const std::string bytes = std::string(world->lineLength - 1, 'x') + "\n";
    Empty(world->floorFile);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(::lseek(fd, 0, SEEK_END));
        if (::write(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("write failed");
        ::close(fd);
        benchmark::ClobberMemory();
    }
#endif
}

// One simulation step's records with logging on, as the log server makes them: cars records one
// after another, each for the next driven car's state. Prints the median, the 99th percentile and
// the longest of steps steps, against the 16.7 ms of a step at 60 Hz.
void TimeSteps(int cars, int steps) {
    auto& plugin = A::Plugin();
    const Vx::TLogInstanceIdInformation info{};
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(steps));
    for (int step = 0; step < steps; ++step) {
        const std::int64_t start = Platform::ReadPerformanceCounter();
        for (int car = 0; car < cars; ++car) {
            A::OnInstanceLog(plugin, 0.0, world->car.get(), info);
            world->car->Next();
        }
        times.push_back(static_cast<double>(Platform::ReadPerformanceCounter() - start) /
                        static_cast<double>(Platform::PerformanceFrequency()));
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double q) { return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))] * 1e3; };
    std::printf("one step of %d cars with logging (%d steps): median %.2f ms, 99th percentile %.2f ms, longest %.2f ms"
                " (a step at 60 Hz: 16.7 ms)\n",
                cars, steps, at(0.5), at(0.99), times.back() * 1e3);
}

// The file system's name, for the report.
std::string FileSystemOf([[maybe_unused]] const fs::path& folder) {
#if defined(__linux__)
    struct statfs info{};
    if (statfs(folder.c_str(), &info) != 0) return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53: return "ext4";
        case 0x01021994: return "tmpfs";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        case 0x794C7630: return "overlayfs";
        default: {
            char hex[32];
            std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
            return hex;
        }
    }
#else
    return "unknown";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = Bench::TakeFolderOption(argc, argv);
    Bench::Rounds rounds(argc, argv, 41, 4000);
    const int steps = std::max(1, std::atoi(Bench::TakeOption(argc, argv, "steps", "600").c_str()));

    TestHost::RecordingHost host;
    VelomarkPluginMain::LoadPlugin();
    World w;
    world = &w;
    const fs::path folder = base / ("velomark-record-bench-" + std::to_string(Platform::ReadPerformanceCounter()));
    fs::create_directories(folder);
    w.recordFile = folder / "Log_20210303140509_Main_0__.csv";
    w.floorFile = folder / "floor.csv";
    auto& plugin = A::Plugin();
    A::p_currentFileName(plugin) = w.recordFile.u16string();
    A::p_LogStartT(plugin) = Platform::ReadPerformanceCounter();

    // The file exists (its header written) as for every record but a run's first; the records' mean
    // length over a pass through the drive's states.
    const Vx::TLogInstanceIdInformation info{};
    A::OnInstanceLog(plugin, 0.0, w.car.get(), info);
    const auto afterFirst = fs::file_size(w.recordFile);
    constexpr int Sampled = 12800;
    for (int i = 0; i < Sampled; ++i) {
        w.car->Next();
        A::OnInstanceLog(plugin, 0.0, w.car.get(), info);
    }
    w.lineLength = static_cast<std::size_t>((fs::file_size(w.recordFile) - afterFirst + Sampled / 2) / Sampled);
    std::ofstream(w.floorFile) << "";
    std::printf("record line: %zu bytes on average, files in %s (%s)\n", w.lineLength, folder.string().c_str(),
                FileSystemOf(folder).c_str());
    constexpr int Counted = 1000;
    countAllocations = true;
    for (int i = 0; i < Counted; ++i) A::OnInstanceLog(plugin, 0.0, w.car.get(), info);
    countAllocations = false;
    std::printf("heap allocations per record: %.2f\n", static_cast<double>(allocations.load()) / Counted);

    benchmark::Initialize(&argc, argv);
    rounds.Add("BareFileWork", FileWork<true>);
    rounds.Add("Record", Record);
    rounds.Add("OpenWriteClose", FileWork<false>);
    rounds.Add("RecordOwnWork", RecordOwnWork);
    rounds.Add("RecordFileCalls", RecordFileCalls);
    rounds.Add("SameCallsBare", SameCallsBare);
    rounds.Run();
    benchmark::Shutdown();

    for (const int cars : {200, 1000}) {
        Empty(world->recordFile);
        TimeSteps(cars, steps);
    }

    VelomarkPluginMain::UnloadPlugin();
    fs::remove_all(folder);

    rounds.PrintTimes();
    rounds.PrintRatio("record / open, write, close", "Record", "OpenWriteClose", "(goal at most 1.20)");
    rounds.PrintRatio("record / bare file work", "Record", "BareFileWork");
    rounds.PrintRatio("the plug-in's file calls / the same calls bare", "RecordFileCalls", "SameCallsBare",
                      "(goal at most 1.03)");
    rounds.PrintRatio("the plug-in's file calls / open, write, close", "RecordFileCalls", "OpenWriteClose");
    return 0;
}
