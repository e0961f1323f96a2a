// One OnInstanceLog record appended to a file, for an in-process car instance whose getters cost
// what a host's cost (no journal), against the floor of the same file work done bare in the same
// run: one existence test, one open for appending, one write of a line of the same length, one close.
// Prints the ratio of the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchRatio.h"
#include "PluginAccess.h"
#include "RecordingHost.h"
#include "VxImplements.h"
#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/PerformanceCounter.h"

namespace {

namespace fs = std::filesystem;
using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

template <class Interface>
class Named final : public Vx::VxImplements<Interface> {
public:
    explicit Named(std::u16string name) : name_(std::move(name)) {}
    std::u16string GetName() override { return name_; }

private:
    std::u16string name_;
};

// A car with a model, a trailer and a road, and values of the magnitudes telemetry has.
class Car final : public Vx::VxImplements<Vx::IVxCarInstance> {
public:
    std::int64_t GetIdentity() override { return 1; }
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetModel() override { return model_; }
    std::int32_t GetInstanceID() override { return 17; }
    std::u16string GetDescription() override { return u"Hatchback"; }
    Vx::TVxVector3 GetPosition() override { return {1523.4567f, -402.125f, 12.75f}; }
    double GetYawAngle() override { return 1.5707963267948966; }
    double GetPitchAngle() override { return -0.012345678901234; }
    double GetRollAngle() override { return 0.0031415926535897; }
    Vx::TVxVector3 GetDirection() override { return {0.7071068f, 0.7071068f, 0.0f}; }
    double GetRPM() override { return 2750.25; }
    std::int32_t GetGearNumber() override { return 4; }
    Vx::TVxVector3 GetSpeedVector() override { return {19.8765f, 0.1234f, -0.0012f}; }
    double GetSpeedInKmPerHour() override { return 71.55555555555556; }
    double GetSpeedInMetresPerSecond() override { return 19.876543209876544; }
    Vx::TVxVector3 GetLocalAcceleration() override { return {0.4567f, -0.0321f, 9.81f}; }
    Vx::TVxRotation3 GetRotationalSpeed() override { return {0.0123f, -0.0004f, 0.0f}; }
    Vx::TVxRotation3 GetRotationalAcceleration() override { return {0.001f, 0.0f, -0.002f}; }
    double GetDistanceTravelled() override { return 12345.678901234567; }
    double GetSteering() override { return -0.0523598775598299; }
    float GetSteeringVelocity() override { return 0.0125f; }
    float GetTurningCurvature() override { return 0.00123f; }
    double GetThrottle() override { return 0.35; }
    double GetBrake() override { return 0.0; }
    Vx::TVxLightSet GetLightState() override { return (1u << 14) | (1u << 16); }
    bool GetAutomaticControl() override { return false; }
    double GetDragForce() override { return 312.45678901234; }
    double GetMass() override { return 1385.0; }
    double GetWheelBase() override { return 2.64; }
    Vx::VxPtr<Vx::IVxThreeDeeStudio> GetTrailer() override { return trailer_; }
    double GetTrailerAngle() override { return 0.0872664625997165; }
    double GetTrailerPitchAngle() override { return -0.001; }
    double GetTrailerWheelbase() override { return 3.1; }
    bool GetInIntersection() override { return false; }
    Vx::VxPtr<Vx::IVxRoad> GetRoad() override { return road_; }
    double GetDistanceAlongRoad() override { return 842.15625; }
    double GetDistanceToLeftBorder() override { return 5.123456789; }
    double GetDistanceToRightBorder() override { return 1.876543211; }
    double GetCarriagewayWidth() override { return 7.0; }
    double GetOffsetFromRoadCenter() override { return 1.623456789; }
    double GetOffsetFromLaneCenter() override { return -0.126543211; }
    double GetRoadLongitudinalSlope() override { return 0.021; }
    double GetRoadLateralSlope() override { return -0.0025; }
    std::int32_t GetLaneNumber() override { return 1; }
    Vx::TVxVector3 GetLaneDirection() override { return {0.7071068f, 0.7071068f, 0.0f}; }
    float GetLaneCurvature() override { return 0.0005f; }

private:
    Vx::VxPtr<Vx::IVxThreeDeeStudio> model_ = Vx::VxMake<Named<Vx::IVxThreeDeeStudio>>(u"Hatchback 1.4");
    Vx::VxPtr<Vx::IVxThreeDeeStudio> trailer_ = Vx::VxMake<Named<Vx::IVxThreeDeeStudio>>(u"Box trailer");
    Vx::VxPtr<Vx::IVxRoad> road_ = Vx::VxMake<Named<Vx::IVxRoad>>(u"Main");
};

struct World {
    fs::path folder;
    fs::path recordFile, floorFile;
    Vx::VxPtr<Car> car = Vx::VxMake<Car>();
    std::size_t lineLength = 0;  // one record with its line break
};
World* world = nullptr;

// Keeps the files small across repetitions; not timed.
void Empty(const fs::path& file) { fs::resize_file(file, 0); }

void Record(benchmark::State& state) {
    auto& plugin = A::Plugin();
    Empty(world->recordFile);
    const Vx::TLogInstanceIdInformation info{};
    for (auto _ : state) {
        A::OnInstanceLog(plugin, 0.0, world->car.get(), info);
        benchmark::ClobberMemory();
    }
}

void Floor(benchmark::State& state) {
    const Platform::FileCalls& os = Platform::SystemFileCalls();
    const Platform::NativePath path = Platform::ToNativePath(world->floorFile.u16string());
    const std::string line(world->lineLength - 1, 'x');
    const std::string bytes = line + "\n";
    Empty(world->floorFile);
    for (auto _ : state) {
        Platform::PathKind kind{};
        Platform::FileHandle handle = 0;
        std::size_t written = 0;
        os.stat(path, kind);
        if (os.open(path, Platform::OpenMode::Append, handle) != 0) state.SkipWithError("open failed");
        os.write(handle, bytes.data(), bytes.size(), written);
        os.close(handle);
        benchmark::ClobberMemory();
    }
}

// Fixed iterations keep each repetition's file at a few megabytes.
BENCHMARK(Floor)->Iterations(20000)->Repetitions(15);
BENCHMARK(Record)->Iterations(20000)->Repetitions(15);

}  // namespace

int main(int argc, char** argv) {
    TestHost::RecordingHost host;
    VelomarkPluginMain::LoadPlugin();
    World w;
    world = &w;
    w.folder = fs::temp_directory_path() / ("velomark-record-bench-" + std::to_string(Platform::ReadPerformanceCounter()));
    fs::create_directories(w.folder);
    w.recordFile = w.folder / "Log_20210303140509_Main_0__.csv";
    w.floorFile = w.folder / "floor.csv";
    auto& plugin = A::Plugin();
    A::p_currentFileName(plugin) = w.recordFile.u16string();
    A::p_LogStartT(plugin) = Platform::ReadPerformanceCounter();

    // The file exists (its header written) as for every record but a run's first; one record's length.
    const Vx::TLogInstanceIdInformation info{};
    A::OnInstanceLog(plugin, 0.0, w.car.get(), info);
    const auto afterFirst = fs::file_size(w.recordFile);
    A::OnInstanceLog(plugin, 0.0, w.car.get(), info);
    w.lineLength = static_cast<std::size_t>(fs::file_size(w.recordFile) - afterFirst);
    std::ofstream(w.floorFile) << "";
    std::printf("record line: %zu bytes, files in %s\n", w.lineLength, w.folder.string().c_str());

    benchmark::Initialize(&argc, argv);
    Bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    VelomarkPluginMain::UnloadPlugin();
    fs::remove_all(w.folder);

    const double floor = reporter.Median("Floor"), record = reporter.Median("Record");
    if (floor > 0.0 && record > 0.0)
        std::printf("record / bare file work: %.2f (goal at most 1.25)\n", record / floor);
    return 0;
}
