// The built plug-in library loaded by file name into the recording host, with its object made: the world of
// the tests that reach the plug-in only as a host does, through its routines and its registered handlers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "tests/support/LogCommandEventName.h"
#include "tests/support/PluginUnderTest.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScratchFolder.h"

namespace LibraryTests {

using TestHost::LogCommandEventName;
inline constexpr char16_t ProfileCommand[] = u"* SET PROFILE *", StartCommand[] = u"* LOG START *",
                          StopCommand[] = u"* LOG STOP *";
inline const std::vector<std::uint8_t> ProfileEntry{1, 0}, StartEntry{0, 1}, StopEntry{0, 0};

class LoadedPlugin : public testing::Test {
protected:
    void SetUp() override {
        host.app->dataFolder = dataFolder.Path().u16string();
        plugin.LoadPlugin();
        host.journal->Clear();
    }
    // Whatever a test left behind, the next one starts without an object.
    void TearDown() override {
        host.journal->SetObserver(nullptr);
        host.journal->ClearFaults();
        plugin.UnloadPlugin();
    }

    // Host events, as the host delivers them to whatever handlers it holds.
    void Step() { host.Fire<Vx::VxEvent::TimeStep>(0.02); }
    // Waypoint commands fired together, each triggered by the driven car.
    void Waypoint(std::initializer_list<const char16_t*> names) {
        Vx::WaypointCommandInfoArray commands;
        for (const char16_t* name : names) commands.push_back({name, host.drivenCar, 0, 0.0});
        host.Fire<Vx::VxEvent::WaypointCommands>(nullptr, commands);
    }
    // A fired scenario-event entry of the plug-in; its data lives in an allocation of exactly its two bytes.
    void Entry(const std::vector<std::uint8_t>& bytes) {
        const std::vector<std::uint8_t> data = bytes;
        host.Fire<Vx::VxEvent::PluginEventFired>(std::u16string(LogCommandEventName), static_cast<const void*>(data.data()),
                                                 static_cast<std::int32_t>(data.size()));
    }
    void ScenarioStart() { host.Fire<Vx::VxEvent::ScenarioStart>(nullptr); }
    void ScenarioState(std::int32_t state) { host.Fire<Vx::VxEvent::ScenarioState>(nullptr, state); }
    // The plug-in's events, once each, with arguments its handlers take without raising (the editor's
    // opening, which needs the editor's page control, aside).
    void FireEveryEvent() {
        Waypoint({StartCommand});
        host.Fire<Vx::VxEvent::StopDriving>(host.drivenCar.get());
        host.Fire<Vx::VxEvent::EventEditorClose>(nullptr);
        Entry(StartEntry);
        ScenarioStart();
        ScenarioState(0);
        Step();
    }

    // The host's view of logging: the log server serves the plug-in's callback.
    bool LoggingOn() const { return !host.app->logServer->started.empty() || !host.app->logServer->listeners.empty(); }
    // The distinct objects that the host's registered handlers are bound to.
    std::set<const void*> BoundObjects() const {
        std::set<const void*> objects;
        for (const auto& [code, method] : host.app->handlers) objects.insert(method.Data);
        return objects;
    }

    TestHost::RecordingHost host;
    VxHost::PluginLibrary& plugin = TestHost::OpenPluginUnderTest();
    TestHost::ScratchFolder dataFolder{"velomark-library"};
};

}  // namespace LibraryTests
