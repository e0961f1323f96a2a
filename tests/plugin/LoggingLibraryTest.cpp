// Logging switched on and off through the built library, as a host drives it: only registered handlers,
// the log server and the files are seen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "PluginUnderTest.h"
#include "RecordingHost.h"
#include "ScratchFolder.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class LoggingThroughTheLibrary : public testing::Test {
protected:
    void SetUp() override {
        host.app->dataFolder = dataFolder.Path().u16string();
        plugin.LoadPlugin();
        host.journal->Clear();
    }
    void TearDown() override { plugin.UnloadPlugin(); }
    void Waypoint(const char16_t* name) {
        host.Fire<Vx::VxEvent::WaypointCommands>(nullptr, Vx::WaypointCommandInfoArray{{name, host.drivenCar, 0, 0.0}});
    }
    void Step() { host.Fire<Vx::VxEvent::TimeStep>(0.02); }
    Vx::TMethod HandlerData() const { return host.app->handlers.at(0).second; }

    TestHost::RecordingHost host;
    VxHost::PluginLibrary& plugin = TestHost::OpenPluginUnderTest();
    TestHost::ScratchFolder dataFolder{"velomark-library"};
};

TEST_F(LoggingThroughTheLibrary, AWaypointStartWaitsForTheStepAndTheCallbackIsTheSameThroughout) {
    Waypoint(u"* LOG START *");
    EXPECT_EQ(host.journal->Count("StartLog"), 0) << "a waypoint command only raises a request";
    Step();
    EXPECT_EQ(host.journal->Count("StartLog"), 1);
    TestHost::TestLogServer& server = *host.logServer();
    ASSERT_EQ(server.started.size(), 1u);
    EXPECT_EQ(server.started[0].Data, HandlerData().Data) << "the callback is bound to the plug-in object";
    EXPECT_THAT(server.listeners, ElementsAre(server.started[0]));
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder.Path() / "Log"));

    Step();
    EXPECT_EQ(host.journal->Count("StartLog"), 1) << "a request is carried out once";

    host.Fire<Vx::VxEvent::StopDriving>(host.drivenCar.get());
    EXPECT_THAT(server.started, IsEmpty());
    EXPECT_THAT(server.listeners, IsEmpty());
    EXPECT_THAT(server.stopLogArgs, ElementsAre(server.startLogArgs[0]));
}

TEST_F(LoggingThroughTheLibrary, UnloadingWhileLoggingStopsTheLogServerBeforeUnregistering) {
    const char data[2] = {0, 1};
    host.Fire<Vx::VxEvent::PluginEventFired>(std::u16string(u"OstrelLogPlugin.Velomark"), static_cast<const void*>(data),
                                             std::int32_t{2});
    ASSERT_EQ(host.logServer()->started.size(), 1u);
    host.journal->Clear();

    plugin.UnloadPlugin();

    const auto calls = host.journal->Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_THAT(std::vector(calls.begin(), calls.begin() + 3),
                ElementsAre("RemoveLogListeners(1)", "StopLog()", "UnregisterEventHandler(148)"));
    EXPECT_THAT(host.logServer()->started, IsEmpty());
    EXPECT_THAT(host.logServer()->listeners, IsEmpty());
}

}  // namespace
