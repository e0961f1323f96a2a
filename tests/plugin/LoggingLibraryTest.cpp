// Logging switched on and off through the built library, as a host drives it: only registered handlers,
// the log server and the files are seen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/plugin/LoadedPlugin.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class LoggingThroughTheLibrary : public LibraryTests::LoadedPlugin {
protected:
    // Taken from the first registered handler; at(0) throws if the plug-in registered none.
    Vx::TMethod HandlerData() const { return host.app->handlers.at(0).second; }
};

TEST_F(LoggingThroughTheLibrary, AWaypointStartWaitsForTheStepAndTheCallbackIsTheSameThroughout) {
    Waypoint({LibraryTests::StartCommand});
    EXPECT_EQ(host.journal->Count("StartLog"), 0) << "a waypoint command only raises a request";
    Step();
    EXPECT_EQ(host.journal->Count("StartLog"), 1);
    TestHost::TestLogServer& server = *host.logServer();
    // An assertion rather than an expectation, because the next lines index started[0].
    ASSERT_EQ(server.started.size(), 1u);
    EXPECT_EQ(server.started[0].Data, HandlerData().Data) << "the callback is bound to the plug-in object";
    EXPECT_THAT(server.listeners, ElementsAre(server.started[0]));
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder.Path() / "Log"));

    Step();
    // The journal is not cleared between the steps, so a repeated start would make this count 2.
    EXPECT_EQ(host.journal->Count("StartLog"), 1) << "a request is carried out once";

    // No Step() follows: the stop has to happen within this event, unlike the waypoint start
    // above.
    host.Fire<Vx::VxEvent::StopDriving>(host.drivenCar.get());
    EXPECT_THAT(server.started, IsEmpty());
    EXPECT_THAT(server.listeners, IsEmpty());
    EXPECT_THAT(server.stopLogArgs, ElementsAre(server.startLogArgs[0]));
}

TEST_F(LoggingThroughTheLibrary, TheTriggeringObjectIsAskedForItsIdentityBeforeTheDrivenOne) {
    // The waypoint's triggering object has identity 2 and the driven car 1, so the journal order
    // shows which was asked first.
    host.Fire<Vx::VxEvent::WaypointCommands>(
        nullptr, Vx::WaypointCommandInfoArray{{LibraryTests::StartCommand, host.MakeObject(2), 0, 0.0}});
    EXPECT_THAT(host.journal->Of("GetIdentity"), ElementsAre("GetIdentity(2)", "GetIdentity(1)"));
}

TEST_F(LoggingThroughTheLibrary, UnloadingWhileLoggingStopsTheLogServerBeforeUnregistering) {
    Entry(LibraryTests::StartEntry);
    ASSERT_EQ(host.logServer()->started.size(), 1u);
    // Drops the calls of loading and starting, so that the first entries below come from the
    // unload.
    host.journal->Clear();

    plugin.UnloadPlugin();

    const auto calls = host.journal->Calls();
    ASSERT_GE(calls.size(), 3u);
    // Only the first three calls are compared, in order; whatever the unload does after them is
    // left open. The size check above keeps begin() + 3 within the vector.
    EXPECT_THAT(std::vector(calls.begin(), calls.begin() + 3),
                ElementsAre("RemoveLogListeners(1)", "StopLog()", "UnregisterEventHandler(148)"));
    EXPECT_THAT(host.logServer()->started, IsEmpty());
    EXPECT_THAT(host.logServer()->listeners, IsEmpty());
}

}  // namespace
