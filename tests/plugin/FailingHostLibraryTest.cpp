// The built library under a host whose calls fail, one at a time: whatever a host call raises or yields, no
// handler is left on a freed object, the host is not left in modal state, no command is ignored for good and
// no second object is built. Run under AddressSanitizer, a call that reached a freed object would stop here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/plugin/LoadedPlugin.h"

namespace {

using namespace LibraryTests;
using testing::ElementsAreArray;
using testing::IsEmpty;
using TestHost::Fault;

// Teardown's withdrawals, in their order.
const std::vector<std::string> Withdrawals = {
    "UnregisterEventHandler(148)", "UnregisterEventHandler(56)", "UnregisterEventHandler(99)",
    "UnregisterEventHandler(100)", "UnregisterEventHandler(101)", "UnregisterEventHandler(57)",
    "UnregisterEventHandler(58)", "UnregisterEventHandler(70)", "UnregisterWaypointCommand(* SET PROFILE *)",
    "UnregisterWaypointCommand(* LOG START *)", "UnregisterWaypointCommand(* LOG STOP *)"};

std::vector<std::string> WithdrawalsIn(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [](const std::string& call) { return call.starts_with("Unregister"); });
    return out;
}

// Runs action, which must raise the host's failure of op; fails the test otherwise.
template <class Action>
void ExpectHostFailure(const std::string& op, Action&& action) {
    try {
        action();
        ADD_FAILURE() << "nothing raised; expected " << op << " to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), op + " failed");
    }
}

struct FailingCall {
    std::string op;
    int nth;  // the nth call of op raises
};

class FailingHost : public LoadedPlugin {};

TEST_F(FailingHost, AFailedConstructionWithdrawsWhatItRegisteredInTeardownOrderAndTheExceptionGoesOn) {
    struct Case {
        FailingCall call;
        std::size_t registeredBefore;
    };
    std::vector<Case> cases{{{"GetLogServer", 1}, 0}};
    for (int n = 1; n <= 8; ++n) cases.push_back({{"RegisterEventHandler", n}, std::size_t(n - 1)});
    for (int n = 1; n <= 3; ++n) cases.push_back({{"RegisterWaypointCommand", n}, std::size_t(8 + n - 1)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.op + " #" + std::to_string(c.call.nth));
        plugin.UnloadPlugin();
        host.journal->Clear();
        host.journal->SetFault(c.call.op, Fault::Raise, c.call.nth);
        ExpectHostFailure(c.call.op, [&] { plugin.LoadPlugin(); });
        host.journal->ClearFaults();

        EXPECT_THAT(WithdrawalsIn(host.journal->Calls()),
                    ElementsAreArray(Withdrawals.begin(), Withdrawals.begin() + c.registeredBefore));
        EXPECT_THAT(host.app->handlers, IsEmpty());
        EXPECT_THAT(host.app->waypointCommands, IsEmpty());

        // Whatever the host still held would now call a destroyed object.
        host.journal->Clear();
        FireEveryEvent();
        EXPECT_THAT(host.journal->Calls(), IsEmpty());

        // No object was kept: the next load builds one and wires it completely.
        plugin.LoadPlugin();
        EXPECT_EQ(host.app->handlers.size(), 8u);
        EXPECT_EQ(host.app->waypointCommands.size(), 3u);
        EXPECT_EQ(BoundObjects().size(), 1u);
    }
}

TEST_F(FailingHost, TheModalStateEnteredForTheSessionDialogIsAlwaysLeft) {
    struct Case {
        const char* what;
        std::vector<std::pair<FailingCall, Fault>> faults;
        std::string raised;  // empty: the step returns
    };
    const std::vector<Case> cases = {
        {"the second ask yields nil", {{{"GetMainForm", 2}, Fault::Nil}}, ""},
        {"the second ask raises", {{{"GetMainForm", 2}, Fault::Raise}}, "GetMainForm"},
        {"the dialog raises and the second ask yields nil",
         {{{"GetCurrentContext", 1}, Fault::Raise}, {{"GetMainForm", 2}, Fault::Nil}},
         "GetCurrentContext"},
        {"the dialog raises and so does the second ask",
         {{{"GetCurrentContext", 1}, Fault::Raise}, {{"GetMainForm", 2}, Fault::Raise}},
         "GetCurrentContext"},
    };
    host.app->currentContext = nullptr;  // the dialog returns at once after asking for the context

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entry(ProfileEntry);
        host.journal->Clear();
        for (const auto& [call, fault] : c.faults) host.journal->SetFault(call.op, fault, call.nth);
        if (c.raised.empty())
            Step();
        else
            ExpectHostFailure(c.raised, [&] { Step(); });
        host.journal->ClearFaults();

        EXPECT_EQ(host.journal->Count("EnterModalState"), 1);
        EXPECT_EQ(host.journal->Count("LeaveModalState"), 1);
        EXPECT_EQ(host.mainForm()->modalDepth, 0);
    }
}

TEST_F(FailingHost, AScenarioStopWhoseEndOfLoggingRaisesStillLetsWaypointCommandsAct) {
    for (const std::string op : {"RemoveLogListeners", "StopLog"}) {
        SCOPED_TRACE(op);
        Entry(StartEntry);
        ASSERT_TRUE(LoggingOn());
        ScenarioStart();
        host.journal->SetFault(op, Fault::Raise, 1);
        ExpectHostFailure(op, [&] { ScenarioState(0); });

        // The scenario has stopped, so a stop waypoint acts and ends the logging the failure left on.
        Waypoint({StopCommand});
        Step();
        EXPECT_FALSE(LoggingOn());
    }
}

// A teardown cut short leaves the object, still partly wired; whichever comes next, an unload or a load,
// first withdraws what is left, each item once, so the plug-in is never left half-wired.
TEST_F(FailingHost, AFailedUnloadIsFinishedByTheNextUnloadOrLoad) {
    std::vector<FailingCall> calls{{"RemoveLogListeners", 1}, {"StopLog", 1}};
    for (int n = 1; n <= 8; ++n) calls.push_back({"UnregisterEventHandler", n});
    for (int n = 1; n <= 3; ++n) calls.push_back({"UnregisterWaypointCommand", n});
    const auto withdrawnOnceAfterFailed = [this](const std::string& failed) {
        const std::vector<std::string> withdrawals = WithdrawalsIn(host.journal->Calls());
        for (const std::string& w : Withdrawals)
            EXPECT_EQ(std::count(withdrawals.begin(), withdrawals.end(), w), w == failed ? 2 : 1) << w;
    };

    for (const bool byLoad : {false, true}) {
        for (const FailingCall& call : calls) {
            SCOPED_TRACE(call.op + " #" + std::to_string(call.nth) + (byLoad ? ", then load" : ", then unload"));
            plugin.LoadPlugin();
            Entry(StartEntry);  // logging on, so teardown first ends it
            host.journal->Clear();
            host.journal->SetFault(call.op, Fault::Raise, call.nth);
            ExpectHostFailure(call.op, [&] { plugin.UnloadPlugin(); });
            host.journal->ClearFaults();
            const std::string failed = host.journal->Calls().back();

            // The log server may still report to the object, which is alive.
            host.logServer()->Report(host.drivenCar.get(), 0);
            EXPECT_LE(BoundObjects().size(), 1u);

            if (!byLoad) {
                plugin.UnloadPlugin();
                EXPECT_THAT(host.app->handlers, IsEmpty());
                EXPECT_THAT(host.app->waypointCommands, IsEmpty());
                EXPECT_FALSE(LoggingOn());
                withdrawnOnceAfterFailed(failed);
                host.journal->Clear();
                plugin.UnloadPlugin();
                EXPECT_THAT(host.journal->Calls(), IsEmpty());
                continue;
            }

            // The load finishes the teardown, then wires a fresh object completely; it works.
            plugin.LoadPlugin();
            withdrawnOnceAfterFailed(failed);
            EXPECT_EQ(host.app->handlers.size(), 8u);
            EXPECT_EQ(host.app->waypointCommands.size(), 3u);
            EXPECT_EQ(BoundObjects().size(), 1u);
            EXPECT_FALSE(LoggingOn());
            Waypoint({StartCommand});
            Step();
            EXPECT_TRUE(LoggingOn());
            plugin.UnloadPlugin();
        }
    }
}

TEST_F(FailingHost, ALoadWhoseFinishingTeardownRaisesAgainRegistersNothing) {
    host.journal->SetFault("UnregisterEventHandler", Fault::Raise, 2);
    ExpectHostFailure("UnregisterEventHandler", [&] { plugin.UnloadPlugin(); });
    host.journal->ClearFaults();
    const int registrations = host.journal->Count("RegisterEventHandler") + host.journal->Count("RegisterWaypointCommand");

    host.journal->SetFault("UnregisterEventHandler", Fault::Raise, 1);
    ExpectHostFailure("UnregisterEventHandler", [&] { plugin.LoadPlugin(); });
    host.journal->ClearFaults();
    EXPECT_EQ(host.journal->Count("RegisterEventHandler") + host.journal->Count("RegisterWaypointCommand"),
              registrations);
    EXPECT_EQ(BoundObjects().size(), 1u);

    // The third try succeeds: what was left is withdrawn and a fresh object wired.
    host.journal->Clear();
    plugin.LoadPlugin();
    const std::vector<std::string> withdrawals = WithdrawalsIn(host.journal->Calls());
    EXPECT_THAT(withdrawals, ElementsAreArray(Withdrawals.begin() + 1, Withdrawals.end()));
    EXPECT_EQ(host.app->handlers.size(), 8u);
    EXPECT_EQ(host.app->waypointCommands.size(), 3u);
}

// A start the log server refuses leaves logging off with nothing served: the next start acts, and the end
// of driving stops nothing that never started.
TEST_F(FailingHost, AStartTheLogServerRefusesLeavesLoggingOff) {
    struct Case {
        FailingCall call;
        bool restart;  // logging was already on
    };
    const std::vector<Case> cases = {{{"StartLog", 1}, false}, {{"AddLogListeners", 1}, false},
                                     {{"StartLog", 1}, true}, {{"AddLogListeners", 1}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.op + (c.restart ? ", restart" : ", first start"));
        if (c.restart) Entry(StartEntry);
        host.journal->Clear();
        host.journal->SetFault(c.call.op, Fault::Raise, c.call.nth);
        ExpectHostFailure(c.call.op, [&] {
            Waypoint({StartCommand});
            Step();
        });
        host.journal->ClearFaults();
        EXPECT_FALSE(LoggingOn());
        const bool callbackStarted = c.restart || c.call.op == "AddLogListeners";
        EXPECT_EQ(host.journal->Count("StopLog"), callbackStarted ? 1 : 0);

        host.journal->Clear();
        host.Fire<Vx::VxEvent::StopDriving>(host.drivenCar.get());
        EXPECT_THAT(host.journal->Calls(), IsEmpty()) << "logging was left on";

        Waypoint({StartCommand});
        Step();
        EXPECT_TRUE(LoggingOn()) << "the next start was ignored";
        host.Fire<Vx::VxEvent::StopDriving>(host.drivenCar.get());
        EXPECT_FALSE(LoggingOn());
    }
}

// A stop that meets a start still pending ends logging after it, as a start and stop taken in one step do.
TEST_F(FailingHost, AStopFiredWithAPendingStartLeavesLoggingOff) {
    struct Case {
        const char* what;
        std::function<void()> fire;
    };
    const std::vector<Case> cases = {
        {"in one waypoint call", [this] { Waypoint({StartCommand, StopCommand}); }},
        {"in two waypoint calls",
         [this] {
             Waypoint({StartCommand});
             Waypoint({StopCommand});
         }},
        {"as a stop entry",
         [this] {
             Waypoint({StartCommand});
             Entry(StopEntry);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.journal->Clear();
        c.fire();
        EXPECT_EQ(host.journal->Count("StartLog") + host.journal->Count("StopLog"), 0)
            << "nothing is carried out before the step";
        Step();
        EXPECT_FALSE(LoggingOn());
        const auto calls = host.journal->Calls();
        const auto start = std::find(calls.begin(), calls.end(), "StartLog(1,0.000000)");
        EXPECT_NE(start, calls.end());
        EXPECT_NE(std::find(start, calls.end(), "StopLog()"), calls.end()) << "the stop comes after the start";

        host.journal->Clear();
        Step();
        EXPECT_THAT(host.journal->Calls(), IsEmpty()) << "each request is carried out once";
    }
}

}  // namespace
