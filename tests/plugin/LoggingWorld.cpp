/*
 * Drives the in-process plug-in through host events and reads the outcome back from the host's
 * journal of calls. The Fire methods build event arguments and hand them to the host, while the
 * query methods count, filter or search the recorded call strings. Two free functions probe a
 * mutex from a second thread, to show whether it is held or whether an action needs it.
 */
#include "tests/plugin/LoggingWorld.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace LoggingTests {

// The base is constructed first, so host.journal exists when the waypoint and scenario are made
// with it.
LoggingWorld::LoggingWorld(bool withLogServer)
    : PluginInProcess({.scratchDataFolder = "velomark-logging", .logServer = withLogServer}),
      waypoint(Vx::VxMake<TestHost::TestWaypoint>(host.journal, "waypoint", u"WP1")),
      scenario(Vx::VxMake<TestHost::TestScenario>(host.journal, "scenario", u"Scenario")) {}

void LoggingWorld::SetLoggingOn() {
    A::p_Logging(plugin()) = true;
    A::p_onLogMethod(plugin()) = {A::LogCallback(plugin())};
}

void LoggingWorld::FireWaypoint(std::initializer_list<std::u16string> names) {
    Vx::WaypointCommandInfoArray commands;
    for (const auto& name : names) commands.push_back({name, host.drivenCar, 0, 0.0});
    FireWaypoint(commands);
}

void LoggingWorld::FireWaypoint(const Vx::WaypointCommandInfoArray& commands) {
    host.Fire<Vx::VxEvent::WaypointCommands>(waypoint.get(), commands);
}

void LoggingWorld::FireEntry(const std::u16string& name, const std::vector<std::uint8_t>& bytes,
                             std::optional<std::int32_t> size) {
    // Stays null for empty bytes. Otherwise the block has no slack, so reading past the bytes
    // leaves the allocation; it is freed on return.
    std::unique_ptr<std::uint8_t[]> data;
    if (!bytes.empty()) {
        data.reset(new std::uint8_t[bytes.size()]);
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    // A given size may disagree with the data: 4 bytes with size 8 reach the handler as 8.
    const std::int32_t given = size.value_or(static_cast<std::int32_t>(bytes.size()));
    host.Fire<Vx::VxEvent::PluginEventFired>(name, static_cast<const void*>(data.get()), given);
}

int LoggingWorld::LogServerCalls() const {
    return host.journal->Count("StartLog") + host.journal->Count("StopLog") + host.journal->Count("AddLogListeners") +
           host.journal->Count("RemoveLogListeners");
}

std::vector<std::string> LoggingWorld::CallsWithout(std::initializer_list<const char*> ops) const {
    std::vector<std::string> calls = host.journal->Calls();
    std::erase_if(calls, [&](const std::string& call) {
        // The added parenthesis makes the whole operation name match: "StopLog" drops "StopLog()"
        // but would keep "StopLogging()".
        return std::any_of(ops.begin(), ops.end(), [&](const char* op) { return call.rfind(std::string(op) + "(", 0) == 0; });
    });
    return calls;
}

bool HeldElsewhere(std::mutex& mutex) {
    bool held = true;
    // Asked on a new thread because try_lock by the thread already owning a std::mutex is
    // undefined.
    std::thread([&] {
        // try_lock may fail spuriously; a free lock is found within a few tries.
        for (int attempt = 0; attempt < 3 && held; ++attempt) {
            if (mutex.try_lock()) {
                mutex.unlock();
                held = false;
            }
        }
    }).join();
    return held;
}

bool TakesTheLock(std::mutex& mutex, const std::function<void()>& action) {
    std::promise<void> locked, finished;
    auto finishedFuture = finished.get_future();
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::unique_lock hold(mutex);
        locked.set_value();
        finishedFuture.wait_for(std::chrono::seconds(2));
        // Set before hold unlocks at the end of the scope, so an action that got the mutex finds
        // it true.
        released = true;
    });
    // The action must not begin until the holder owns the mutex.
    locked.get_future().wait();
    try {
        action();
    } catch (...) {
        // The holder must be released and joined before rethrowing, as destroying a joinable
        // thread terminates the process.
        finished.set_value();
        holder.join();
        throw;
    }
    // Read before finished is set, since the holder then sets released in either case.
    const bool waited = released;
    finished.set_value();
    holder.join();
    return waited;
}

// Compares the whole string, arguments included. The -1 is below every real index, so an order
// check has to rule it out first.
int IndexOf(const std::vector<std::string>& calls, const std::string& call) {
    const auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
}

}  // namespace LoggingTests
