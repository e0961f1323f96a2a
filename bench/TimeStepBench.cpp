// The per-step handler with no request pending, called as the host calls it, against a bare lock and
// unlock of the same mutex type, alternating in rounds (BenchRatio.h). Prints the median of the
// per-round ratios with its spread.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/BenchRatio.h"
#include "plugin/VelomarkPluginMain.h"
#include "tests/support/RecordingHost.h"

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

}  // namespace

int main(int argc, char** argv) {
    Bench::Rounds rounds(argc, argv, 21, 1000000);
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
    rounds.Add("BareLockAndUnlock", BareLockAndUnlock);
    rounds.Add("TimeStepNothingPending", TimeStepNothingPending);
    rounds.Run();
    benchmark::Shutdown();

    const auto hostCalls = host.journal->Calls().size();  // the steps must have made none
    VelomarkPluginMain::UnloadPlugin();

    rounds.PrintTimes();
    rounds.PrintRatio("TimeStep with nothing pending / bare lock and unlock", "TimeStepNothingPending", "BareLockAndUnlock",
                      "(goal at most 1.50)");
    std::printf("host calls made by the steps: %zu\n", hostCalls);
    return 0;
}
