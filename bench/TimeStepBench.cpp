// The per-step handler with no request pending, called as the host calls it, against a bare lock and
// unlock of the same mutex type measured in the same run. Prints the ratio of the two medians.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchRatio.h"
#include "RecordingHost.h"
#include "plugin/VelomarkPluginMain.h"

namespace {

Vx::TMethod timeStepHandler;

void BareLockAndUnlock(benchmark::State& state) {
    VelomarkPluginMain::TCriticalSection lock;
    for (auto _ : state) {
        lock.lock();
        lock.unlock();
        benchmark::ClobberMemory();
    }
}

void TimeStepNothingPending(benchmark::State& state) {
    using Signature = Vx::VxEventSignature_t<Vx::VxEvent::TimeStep>;
    for (auto _ : state) {
        Vx::CallMethod<Signature>(timeStepHandler, 0.02);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BareLockAndUnlock)->Repetitions(9);
BENCHMARK(TimeStepNothingPending)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    TestHost::RecordingHost host;
    VelomarkPluginMain::LoadPlugin();
    for (const auto& [code, method] : host.app->handlers)
        if (code == Vx::VxEvent::TimeStep) timeStepHandler = method;
    if (!timeStepHandler) {
        std::fprintf(stderr, "the plug-in registered no step handler\n");
        return 1;
    }
    host.journal->Clear();

    benchmark::Initialize(&argc, argv);
    Bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto hostCalls = host.journal->Calls().size();  // the steps must have made none
    VelomarkPluginMain::UnloadPlugin();

    const double bare = reporter.Median("BareLockAndUnlock");
    const double step = reporter.Median("TimeStepNothingPending");
    if (bare > 0.0 && step > 0.0)
        std::printf("TimeStep with nothing pending / bare lock and unlock: %.2f (goal at most 1.50)\n", step / bare);
    std::printf("host calls made by the steps: %zu\n", hostCalls);
    return 0;
}
