// A stop waypoint fired on another thread while the per-step handler is carrying out a start, through the
// built library: the stop is kept for the next step, which ends logging, wherever in the start it lands.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/plugin/LoadedPlugin.h"

namespace {

using namespace LibraryTests;

class StopDuringStart : public LoadedPlugin {};

TEST_F(StopDuringStart, AStopFiredWhileTheStepStartsLoggingEndsItAtTheNextStep) {
    // Host calls of the start: before logging counts as on, just after, and its last call.
    for (const std::string moment : {"GetDataFolder", "StartLog", "AddLogListeners"}) {
        SCOPED_TRACE(moment);
        Waypoint({StartCommand});
        std::atomic<bool> armed{true};
        host.journal->SetObserver([&](const std::string& call) {
            if (!call.starts_with(moment + "(") || !armed.exchange(false)) return;
            // The step is inside the start; the waypoint handler runs on a thread of its own meanwhile.
            std::thread other([&] { Waypoint({StopCommand}); });
            other.join();
        });
        Step();
        host.journal->SetObserver(nullptr);
        EXPECT_FALSE(armed.load()) << "the start made no such call";
        EXPECT_TRUE(LoggingOn()) << "the start went through";

        Step();
        EXPECT_FALSE(LoggingOn());
    }
}

// Start and stop fired together without pause while another thread steps: each call's stop goes after its
// start, so once the steps have carried everything out, logging is off. The firing begins once the
// stepping thread has made its first step, so that the two run alongside even on one core.
TEST_F(StopDuringStart, StartAndStopFiredTogetherAlongsideTheStepsEndOff) {
    std::atomic<bool> firingDone{false};
    std::atomic<long> steps{0};
    std::thread stepper([&] {
        while (!firingDone.load()) {
            Step();
            steps.fetch_add(1);
        }
    });
    while (steps.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) Waypoint({StartCommand, StopCommand});
    firingDone.store(true);
    stepper.join();

    Step();  // carries out what the last firings left
    EXPECT_GT(host.journal->Count("StartLog"), 0);
    EXPECT_FALSE(LoggingOn());
    EXPECT_GT(steps.load(), 0);
}

}  // namespace
