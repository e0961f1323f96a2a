// The recording host with the plug-in loaded in-process and a data folder of its own: the world of the
// logging-control and log-command tests.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LogCommandEventName.h"
#include "tests/support/PluginInProcess.h"

namespace LoggingTests {

using TestHost::A;
using Plugin = VelomarkPluginMain::TVelomarkPlugin;
using TestHost::LogCommandEventName;

class LoggingWorld : public TestHost::PluginInProcess {
public:
    // Loads the plug-in into a host with or without a log server, with a scratch data folder; the
    // journal starts empty.
    explicit LoggingWorld(bool withLogServer = true);
    // Unloads the plug-in before the waypoint and the scenario go.
    ~LoggingWorld() { Unload(); }

    std::mutex& lock() { return *A::p_VelomarkCriticalSection(plugin()); }

    // Logging on as a start leaves it, without running one: p_Logging True, the listener array filled.
    void SetLoggingOn();

    // Host events, as the host delivers them.
    void Step() { host.Fire<Vx::VxEvent::TimeStep>(0.02); }
    // Fired waypoint commands, each triggered by the driven car unless another object is given.
    void FireWaypoint(std::initializer_list<std::u16string> names);
    void FireWaypoint(const Vx::WaypointCommandInfoArray& commands);
    // A fired scenario-event entry; its data lives in an allocation of exactly its bytes (none: null data).
    void FireEntry(const std::u16string& name, const std::vector<std::uint8_t>& bytes,
                   std::optional<std::int32_t> size = std::nullopt);
    void FireStopDriving() { host.Fire<Vx::VxEvent::StopDriving>(host.drivenCar.get()); }
    void FireScenarioStart() { host.Fire<Vx::VxEvent::ScenarioStart>(scenario.get()); }
    void FireScenarioState(std::int32_t state) { host.Fire<Vx::VxEvent::ScenarioState>(scenario.get(), state); }

    // Calls made on the log server, of every kind.
    int LogServerCalls() const;
    // The journal without the calls of the given operations.
    std::vector<std::string> CallsWithout(std::initializer_list<const char*> ops) const;

    Vx::VxPtr<TestHost::TestWaypoint> waypoint;
    Vx::VxPtr<TestHost::TestScenario> scenario;
};

// Whether another thread holds the mutex at this moment (asked from a thread of its own).
bool HeldElsewhere(std::mutex& mutex);

// Runs action while another thread holds the mutex (for at most two seconds); true when the action had to
// wait for it, i.e. took the lock.
bool TakesTheLock(std::mutex& mutex, const std::function<void()>& action);

// Index of the first call equal to call in calls, or -1.
int IndexOf(const std::vector<std::string>& calls, const std::string& call);

}  // namespace LoggingTests
