// The host's log server, driven in-process with callbacks of the test's own.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "sim/services/LogServer.h"
#include "sim/world/SceneObjects.h"

namespace VxHost {
namespace {

// Records each report as the object and its kind. The call is noted before the throw, so a probe
// that raises still shows that it was called.
struct Probe {
    std::vector<std::pair<Vx::IVxObject*, std::uint8_t>> calls;
    bool raise = false;
    void OnLog(double, Vx::IVxObject* object, const Vx::TLogInstanceIdInformation& info) {
        calls.emplace_back(object, info.Kind);
        if (raise) throw std::runtime_error("disk full");
    }
};

// Builds the server and a scene of three instances afresh for each test. The order of the members
// matters: messages, errors and server are each built on the one before, and ma and mb are made
// from the addresses of a and b. The scene is built from the pointers in objects, so objects is
// filled first.
class LogServerTest : public ::testing::Test {
protected:
    LogServerTest() : errors(messages), server(Vx::VxMake<LogServer>(errors)) {
        for (int i = 0; i < 3; ++i) objects.push_back(Vx::VxMake<SimObject>(i + 1));
        // Instance 0 is driven; 1 is 5 m away, 2 is 50 m away and of kind 3.
        scene = {{objects[0].get(), 0, true, {0, 0, 0}}, {objects[1].get(), 0, true, {3, 4, 0}},
                 {objects[2].get(), 3, false, {50, 0, 0}}};
    }
    // driven is an index into scene; one past the last stands for nobody driving.
    std::int64_t Step(std::size_t driven = 0) { return server->Report(1.5, scene, driven); }

    std::ostringstream messages;
    CallbackErrors errors;
    Vx::VxPtr<LogServer> server;
    std::vector<Vx::VxPtr<SimObject>> objects;
    std::vector<LogCandidate> scene;
    Probe a, b;
    Vx::TMethod ma = Vx::MakeMethod<&Probe::OnLog>(&a), mb = Vx::MakeMethod<&Probe::OnLog>(&b);
};

using Vx::TLogExportOption;
using Vx::TLogExportOptionSet;

TEST_F(LogServerTest, ReportsNothingWhileNoCallbackIsStartedEvenToListeners) {
    server->AddLogListeners(std::span(&ma, 1));
    EXPECT_EQ(Step(), 0);
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(LogServerTest, AMethodStartedAndListeningIsCalledOncePerReportedInstance) {
    server->StartLog(ma, TLogExportOptionSet::Of(TLogExportOption::leoAllInstances), 0.0);
    // Started twice and, below, listed twice among the listeners, ma still gets one call per
    // instance: three calls in all.
    server->StartLog(ma, TLogExportOptionSet::Of(TLogExportOption::leoAllInstances), 0.0);
    const Vx::TMethod both[] = {ma, mb, ma};
    server->AddLogListeners(both);
    EXPECT_EQ(Step(), 2);  // the kind-3 object is reported but is no kind-0 car instance
    ASSERT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(b.calls.size(), 3u);
    EXPECT_EQ(a.calls[2], std::make_pair(static_cast<Vx::IVxObject*>(objects[2].get()), std::uint8_t{3}));
}

TEST_F(LogServerTest, StopAndRemoveTakeMethodsOutOfTheirOwnSetOnlyAndIgnoreStrangers) {
    server->StartLog(ma, TLogExportOptionSet::Of(TLogExportOption::leoDrivenInstance), 0.0);
    server->AddLogListeners(std::span(&mb, 1));
    Probe other;
    server->StopLog(Vx::MakeMethod<&Probe::OnLog>(&other));  // same code, another object
    server->RemoveLogListeners(std::span(&ma, 1));  // a is started, not listening
    // a is called because it is started and b because it listens, so each gets the driven instance
    // once.
    Step();
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 1u);

    server->RemoveLogListeners(std::span(&mb, 1));
    Step();
    EXPECT_EQ(a.calls.size(), 2u);
    EXPECT_EQ(b.calls.size(), 1u);

    server->StopLog(ma);
    EXPECT_FALSE(server->Started());
    Step();
    EXPECT_EQ(a.calls.size(), 2u);
}

TEST_F(LogServerTest, OptionsSelectTheDrivenInstanceOrThoseWithinTheRadius) {
    // The second instance lies at (3, 4, 0), so its distance is the root of 9 + 16, exactly 5: the
    // radius includes its own edge. The one at 50 is left out.
    server->StartLog(ma, TLogExportOptionSet::Of(TLogExportOption::leoWithinRadius), 5.0);
    Step();
    ASSERT_EQ(a.calls.size(), 2u);  // the driven one and the one exactly 5 m away
    EXPECT_EQ(a.calls[1].first, objects[1].get());

    a.calls.clear();
    Step(scene.size());  // nobody drives: no radius to measure from
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(LogServerTest, ARaisingCallbackIsReportedAndTheOthersAreStillCalled) {
    a.raise = true;
    server->StartLog(ma, TLogExportOptionSet::Of(TLogExportOption::leoDrivenInstance), 0.0);
    server->StartLog(mb, TLogExportOptionSet::Of(TLogExportOption::leoDrivenInstance), 0.0);
    // a throws on its one call; the exception ends in errors, which writes its line to messages,
    // and the step goes on to b.
    Step();
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(messages.str(), "vxhost: log report: the plug-in raised: disk full\n");
}

}  // namespace
}  // namespace VxHost
