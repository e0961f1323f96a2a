// Waypoint commands fired on one thread while another runs the per-step handler: every raised request is
// carried out by the first step that takes the flags after it was raised, and raises that meet a pending
// request make one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "export/MetadataJson.h"
#include "tests/plugin/LoggingWorld.h"
#include "tests/support/ScratchFolder.h"

namespace {

using namespace LoggingTests;
using Clock = std::chrono::steady_clock;

struct Shared {
    std::atomic<long> stepsDone{0};  // TimeStep calls that have returned
    std::atomic<bool> firingDone{false};
    std::exception_ptr stepFailure;
    std::string firingFailure;
};

// A thread that runs the per-step handler, counting the steps, until the firing is done.
std::thread Stepping(LoggingWorld& w, std::shared_ptr<Shared> shared) {
    return std::thread([&w, shared] {
        try {
            while (!shared->firingDone.load()) {
                w.Step();
                shared->stepsDone.fetch_add(1);
            }
        } catch (...) {
            shared->stepFailure = std::current_exception();
        }
    });
}

TEST(LoggingConcurrency, NoRaisedRequestIsLostOrCarriedOutTwice) {
    auto world = std::make_unique<LoggingWorld>();
    LoggingWorld& w = *world;
    w.host.app->currentContext = nullptr;  // profile requests show no dialog: the bracket alone is counted
    auto shared = std::make_shared<Shared>();
    const auto other = w.host.MakeObject(99);
    const TestHost::Journal& journal = *w.host.journal;

    constexpr int rounds = 90;  // each round raises one kind of request: profile, start, stop in turn
    constexpr auto patience = std::chrono::seconds(20);

    std::thread stepper = Stepping(w, shared);

    std::thread firer([&, shared] {
        const auto deadline = Clock::now() + patience;
        int profiles = 0, starts = 0, stops = 0;
        for (int round = 0; round < rounds && shared->firingFailure.empty(); ++round) {
            const int kind = round % 3;
            const std::u16string name = kind == 0   ? VelomarkPluginMain::SetProfileCommand
                                        : kind == 1 ? VelomarkPluginMain::LogStartCommand
                                                    : VelomarkPluginMain::LogStopCommand;
            // The same command up to three times in one call, between commands that must not count.
            Vx::WaypointCommandInfoArray commands{{name, other, 0, 0.0}};
            for (int copy = 0; copy <= round % 3; ++copy) commands.push_back({name, w.host.drivenCar, 0, 0.0});
            commands.push_back({u"* LOG START*", w.host.drivenCar, 0, 0.0});
            w.FireWaypoint(commands);
            (kind == 0 ? profiles : kind == 1 ? starts : stops)++;

            // The first step that takes the flags after the raise is at most the second one to finish from now.
            const long carriedBy = shared->stepsDone.load() + 2;
            while (shared->stepsDone.load() < carriedBy && !shared->stepFailure && Clock::now() < deadline)
                std::this_thread::yield();
            if (shared->stepsDone.load() < carriedBy) {
                shared->firingFailure = "the steps stopped at round " + std::to_string(round);
                break;
            }
            const int enters = journal.Count("EnterModalState"), started = journal.Count("StartLog"),
                      stopped = journal.Count("StopLog");
            if (enters != profiles || started != starts || stopped != stops)
                shared->firingFailure = "round " + std::to_string(round) + ": " + std::to_string(enters) +
                                        " dialogs, " + std::to_string(started) + " starts, " + std::to_string(stopped) +
                                        " stops carried out for " + std::to_string(profiles) + ", " +
                                        std::to_string(starts) + ", " + std::to_string(stops) + " raised";
        }
        shared->firingDone.store(true);
    });

    firer.join();
    stepper.join();
    if (shared->stepFailure) {
        try {
            std::rethrow_exception(shared->stepFailure);
        } catch (const std::exception& e) {
            FAIL() << "a step raised: " << e.what();
        }
    }
    EXPECT_EQ(shared->firingFailure, "");

    // Everything raised was carried out: nothing is pending and a last step does nothing.
    w.host.journal->Clear();
    w.Step();
    EXPECT_EQ(journal.Calls().size(), 0u);
    EXPECT_FALSE(A::p_Logging(w.plugin()));
    EXPECT_EQ(w.host.logServer()->addListenersArgs.size(), std::size_t{rounds / 3});
    EXPECT_EQ(w.host.logServer()->removeListenersArgs.size(), std::size_t{rounds / 3});
    EXPECT_GT(shared->stepsDone.load(), long{rounds}) << "the steps ran alongside the commands";
    EXPECT_EQ(w.host.mainForm()->modalDepth, 0);
}

// Start and stop commands fired without waiting, so that raising a stop (which reads whether logging is on)
// overlaps the sequences that switch it. Whatever the interleaving, what was raised is carried out at most
// once, the log server's state follows the plug-in's, and a last start is carried out.
TEST(LoggingConcurrency, FreeRunningCommandsLeaveAConsistentState) {
    auto world = std::make_unique<LoggingWorld>();
    LoggingWorld& w = *world;
    auto shared = std::make_shared<Shared>();
    const TestHost::Journal& journal = *w.host.journal;
    constexpr int firings = 400;

    std::thread stepper = Stepping(w, shared);
    int starts = 0, stops = 0;
    std::thread firer([&, shared] {
        for (int i = 0; i < firings && !shared->stepFailure; ++i) {
            const bool start = i % 2 == 0;
            w.FireWaypoint({start ? VelomarkPluginMain::LogStartCommand : VelomarkPluginMain::LogStopCommand});
            ++(start ? starts : stops);
        }
        shared->firingDone.store(true);
    });
    firer.join();
    stepper.join();
    ASSERT_FALSE(shared->stepFailure) << "a step raised";

    w.Step();  // carries out what the last firings left
    EXPECT_FALSE(A::p_startLog(w.plugin()) || A::p_stopLog(w.plugin()));
    EXPECT_GE(journal.Count("StartLog"), 1);
    EXPECT_LE(journal.Count("StartLog"), starts);
    EXPECT_LE(journal.Count("StopLog"), stops);
    EXPECT_EQ(journal.Count("AddLogListeners"), journal.Count("StartLog"));
    const std::size_t serving = A::p_Logging(w.plugin()) ? 1 : 0;
    EXPECT_EQ(w.host.logServer()->started.size(), serving);
    EXPECT_EQ(w.host.logServer()->listeners.size(), serving);

    w.FireWaypoint({VelomarkPluginMain::LogStartCommand});
    w.Step();
    EXPECT_TRUE(A::p_Logging(w.plugin()));
}

// The metadata writer's thread beside the step thread that starts, logs and stops, with the commands
// raised on a third: every file it leaves is whole, each run is listed once with the causes the
// commands gave, and the unload leaves nothing unwritten.
TEST(LoggingConcurrency, TheMetadataWriterKeepsUpWithTheStepThread) {
    auto world = std::make_unique<LoggingWorld>();
    LoggingWorld& w = *world;
    std::atomic<bool> firingDone{false};
    std::exception_ptr stepFailure;
    int recordedRuns = 0;  // steps that started a run still on at their end: its record follows
    std::atomic<long> steps{0};
    // The starts counted as they are called: a count through the journal at every step would read
    // the whole journal, ever longer, under the lock the firing thread's host calls take too.
    std::atomic<int> startLogs{0};
    w.host.journal->SetObserver([&](const std::string& call) {
        if (call.starts_with("StartLog(")) startLogs.fetch_add(1);
    });
    std::thread stepper([&] {
        try {
            while (!firingDone.load()) {
                const int startsBefore = startLogs.load();
                w.Step();
                if (startLogs.load() > startsBefore && A::p_Logging(w.plugin())) ++recordedRuns;
                w.host.logServer()->Report(w.host.drivenCar.get(), 0);
                steps.fetch_add(1);
            }
        } catch (...) {
            stepFailure = std::current_exception();
        }
    });
    std::thread firer([&] {
        // Mostly a step or more between commands, so that most runs write a record; the firing still
        // overlaps the steps that carry the commands out.
        for (int i = 0; i < 300; ++i) {
            w.FireWaypoint({i % 2 == 0 ? VelomarkPluginMain::LogStartCommand : VelomarkPluginMain::LogStopCommand});
            const long fired = steps.load();
            const auto giveUp = Clock::now() + std::chrono::seconds(2);
            while (steps.load() < fired + 1 + i % 2 && Clock::now() < giveUp) std::this_thread::yield();
        }
        firingDone.store(true);
    });
    firer.join();
    stepper.join();
    w.host.journal->SetObserver(nullptr);
    ASSERT_FALSE(stepFailure) << "a step raised";
    const std::filesystem::path log = w.DataFolder() / "Log";
    w.Unload();
    int listed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(log)) {
        if (entry.path().extension() != ".json") continue;
        // Read with the plug-in's own reader: the file is whole and every run complete.
        namespace Json = LogMetadata::Json;
        const std::optional<Json::Value> m = Json::Parse(TestHost::FileBytes(entry.path()));
        ASSERT_TRUE(m && m->Find("runs")) << entry.path();
        for (const Json::Value& run : m->Find("runs")->items) {
            ++listed;
            const Json::Value* startCause = run.Find("startCause");
            ASSERT_TRUE(startCause && run.Find("stopCause") && run.Find("stopUtc")) << Json::Text(run);
            EXPECT_TRUE(startCause->Find("kind")->IsString("waypointCommand") && startCause->Find("text")->IsString("* LOG START *"))
                << Json::Text(run);
        }
    }
    EXPECT_GT(recordedRuns, 10) << "the commands were carried out alongside the steps";
    EXPECT_EQ(listed, recordedRuns) << "each run that wrote a record is listed once, and no other";
}

}  // namespace
