// Switching logging on and off: the guards of every caller, the order of the two sequences, the per-step
// handler and the teardown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/PerformanceCounter.h"
#include "tests/plugin/LoggingWorld.h"
#include "widgets/ScriptedWindowSystem.h"

namespace {

using namespace LoggingTests;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The tests drive the two sequences, BeginLogging and EndLogging, directly and through the
// handlers that call them, and check the log-server calls together with the plug-in's own state.
// Entries, the end of driving, a scenario stop and the unload run a sequence at once, each behind
// its own guards. Requests wait in flags until the step takes them together under the lock and
// then runs profile dialog, start and stop in that order. The sequences share p_Logging, the
// listener array p_onLogMethod, the file name and the start instant, and much of the checking
// concerns when each of these changes relative to a host call.
enum class Sequence { None, Begin, End };

// One event fired into a prepared state. None stands for no log-server call and an unchanged
// p_Logging, Begin and End for one full run of that sequence and no part of the other.
struct GuardRow {
    const char* what;
    bool logServer;
    bool loggingOn;
    bool scenarioRunning;
    std::function<void(LoggingWorld&)> fire;
    Sequence expected;
    std::optional<bool> scenarioAfter;  // unset: the scenario mark stays as it was
};

// The first byte is 0 in both, as a non-zero one would make the entry a profile request. The
// second byte decides: any non-zero value starts, so {0, 7} in the table acts like Start, and 0
// stops.
const std::vector<std::uint8_t> Start{0, 1}, Stop{0, 0};

// Sets the flag directly, past the conditions a waypoint command has to meet, so that the row
// tests what the step itself does with a pending request.
void StartRequest(LoggingWorld& w) {
    A::p_startLog(w.plugin()) = true;
    w.Step();
}
// Setting the flag by hand also allows a stop request while logging is off, which a waypoint
// command would not raise in that state. The step carries it out all the same, unlike a stop
// entry, which does nothing while off.
void StopRequest(LoggingWorld& w) {
    A::p_stopLog(w.plugin()) = true;
    w.Step();
}

// Every caller of the two sequences: each row where all tests hold, and each with one test failing.
const std::vector<GuardRow> GuardRows = {
    {"start entry", true, false, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Start); }, Sequence::Begin, {}},
    {"start entry while on", true, true, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Start); }, Sequence::Begin, {}},
    {"start entry, second byte any non-zero", true, false, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, {0, 7}); },
     Sequence::Begin, {}},
    {"start entry while a scenario runs", true, false, true, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Start); },
     Sequence::Begin, {}},
    {"start entry under another name", true, false, false,
     [](LoggingWorld& w) { w.FireEntry(TestHost::Slips().otherAfterTheDot, Start); }, Sequence::None, {}},
    {"start entry, no log server", false, false, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Start); },
     Sequence::None, {}},
    {"stop entry while on", true, true, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Stop); }, Sequence::End, {}},
    {"stop entry while on and a scenario runs", true, true, true, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Stop); },
     Sequence::End, {}},
    {"stop entry while off", true, false, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Stop); }, Sequence::None, {}},
    {"stop entry, no log server", false, true, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, Stop); },
     Sequence::None, {}},
    {"stop entry under another name", true, true, false,
     [](LoggingWorld& w) { w.FireEntry(TestHost::Slips().otherAfterTheDot, Stop); }, Sequence::None, {}},
    {"profile entry while on", true, true, false, [](LoggingWorld& w) { w.FireEntry(LogCommandEventName, {1, 0}); },
     Sequence::None, {}},
    {"step with a start request", true, false, false, StartRequest, Sequence::Begin, {}},
    {"step with a start request while a scenario runs", true, false, true, StartRequest, Sequence::Begin, {}},
    {"step with a stop request", true, true, false, StopRequest, Sequence::End, {}},
    {"step with a stop request while off", true, false, false, StopRequest, Sequence::End, {}},
    {"end of driving while on", true, true, false, [](LoggingWorld& w) { w.FireStopDriving(); }, Sequence::End, {}},
    {"end of driving while off", true, false, false, [](LoggingWorld& w) { w.FireStopDriving(); }, Sequence::None, {}},
    {"end of driving, no log server", false, true, false, [](LoggingWorld& w) { w.FireStopDriving(); }, Sequence::None, {}},
    {"end of driving leaves the scenario mark", true, true, true, [](LoggingWorld& w) { w.FireStopDriving(); },
     Sequence::End, true},
    {"scenario stop with 0 while on", true, true, true, [](LoggingWorld& w) { w.FireScenarioState(0); }, Sequence::End,
     false},
    {"scenario stop with 0 while off", true, false, true, [](LoggingWorld& w) { w.FireScenarioState(0); },
     Sequence::None, false},
    {"scenario stop with 0, no log server", false, true, true, [](LoggingWorld& w) { w.FireScenarioState(0); },
     Sequence::None, false},
    {"scenario state 3 while on", true, true, false, [](LoggingWorld& w) { w.FireScenarioState(3); }, Sequence::None,
     true},
    {"scenario state -1 while on", true, true, false, [](LoggingWorld& w) { w.FireScenarioState(-1); }, Sequence::None,
     true},
    {"scenario start while on", true, true, false, [](LoggingWorld& w) { w.FireScenarioStart(); }, Sequence::None, true},
    {"scenario start while off", true, false, false, [](LoggingWorld& w) { w.FireScenarioStart(); }, Sequence::None, true},
};

// Each row gets its own world, so the journal counts belong to one event alone and a count of 1
// means exactly one run.
TEST(LoggingGuards, EachCallerRunsItsSequenceOnlyWhenAllItsTestsHold) {
    for (const GuardRow& row : GuardRows) {
        SCOPED_TRACE(row.what);
        LoggingWorld w(row.logServer);
        Plugin& p = w.plugin();
        if (row.loggingOn) w.SetLoggingOn();
        // Written straight into the field, after logging is set on. Firing a scenario event
        // instead would run a handler before the one under test.
        A::p_Scenario_Running(p) = row.scenarioRunning;

        row.fire(w);

        const auto& journal = *w.host.journal;
        switch (row.expected) {
            case Sequence::None:
                EXPECT_EQ(w.LogServerCalls(), 0);
                EXPECT_EQ(A::p_Logging(p), row.loggingOn);
                break;
            // The same result is expected when logging was already on: the sequence runs again
            // without a stop before it, and the listener array still holds one callback, so it is
            // filled anew and not appended to.
            case Sequence::Begin:
                EXPECT_EQ(journal.Count("StartLog"), 1);
                EXPECT_EQ(journal.Count("AddLogListeners"), 1);
                EXPECT_EQ(journal.Count("StopLog") + journal.Count("RemoveLogListeners"), 0);
                EXPECT_TRUE(A::p_Logging(p));
                EXPECT_THAT(A::p_onLogMethod(p), ElementsAre(A::LogCallback(p)));
                break;
            case Sequence::End:
                EXPECT_EQ(journal.Count("StopLog"), 1);
                // EndLogging removes listeners only if its array holds one. With logging on that
                // is one call; for the step's stop request while off the array is empty and only
                // StopLog is sent.
                EXPECT_EQ(journal.Count("RemoveLogListeners"), row.loggingOn ? 1 : 0);
                EXPECT_EQ(journal.Count("StartLog") + journal.Count("AddLogListeners"), 0);
                EXPECT_FALSE(A::p_Logging(p));
                EXPECT_THAT(A::p_onLogMethod(p), IsEmpty());
                break;
        }
        // A row without scenarioAfter expects the mark it began with. State 0 clears the mark,
        // while any other value in the table, 3 as well as -1, sets it.
        EXPECT_EQ(A::p_Scenario_Running(p), row.scenarioAfter.value_or(row.scenarioRunning));
        // The notifications do not read their arguments.
        EXPECT_EQ(IndexOf(journal.Calls(), "GetName(scenario)"), -1);
        EXPECT_EQ(journal.Count("GetIdentity"), 0);
    }
}

// googletest builds a new fixture for each test, so every test begins with logging off, no pending
// request and empty server records.
class LoggingControl : public testing::Test {
protected:
    // Has to stay the first member: the references below bind into this world while the fixture is
    // constructed, and members are constructed in the order of their declaration.
    LoggingWorld w;
    Plugin& p = w.plugin();
    const TestHost::Journal& journal = *w.host.journal;
    TestHost::TestLogServer& server = *w.host.logServer();
};

// Pins the order inside BeginLogging: ask for the folder, store the name, set p_Logging, call
// StartLog, take the start instant, fill the listener array, call AddLogListeners. The steps
// between the two log-server calls are no host calls themselves, so they are seen only through the
// state recorded at each call.
TEST_F(LoggingControl, BeginLoggingNamesTheFileSwitchesOnThenStartsAndAddsTheListener) {
    struct Seen {
        std::u16string fileName;
        bool logging;
        std::int64_t startT;
        std::size_t listeners;
    };
    // One entry for each host call, in journal order, so an index found in the journal's calls can
    // be used here as well.
    std::vector<std::pair<std::string, Seen>> seen;
    w.host.journal->SetObserver([&](const std::string& call) {
        seen.push_back({call, {A::p_currentFileName(p), A::p_Logging(p), A::p_LogStartT(p), A::p_onLogMethod(p).size()}});
    });
    // Read from the same counter as the start instant and before the sequence runs, which makes it
    // a lower bound for that instant.
    const std::int64_t before = Platform::ReadPerformanceCounter();

    A::BeginLogging(p);

    const auto calls = journal.Calls();
    const int startLog = IndexOf(calls, "StartLog(1,0.000000)");
    // Stops the test on a missing StartLog, where the index would be -1. It also keeps the later
    // look at the entry before StartLog inside the vector.
    ASSERT_GE(startLog, 1) << "the folder and the file name come first";
    EXPECT_THAT(std::vector(calls.begin() + startLog, calls.end()), ElementsAre("StartLog(1,0.000000)", "AddLogListeners(1)"));
    EXPECT_EQ(calls.front(), "GetDataFolder()");

    // At StartLog the name is stored and logging is on, but the start instant and the listener are not yet set.
    const Seen& atStart = seen[static_cast<std::size_t>(startLog)].second;
    EXPECT_EQ(atStart.fileName, A::p_currentFileName(p));
    EXPECT_FALSE(atStart.fileName.empty());
    EXPECT_TRUE(atStart.logging);
    EXPECT_EQ(atStart.startT, 0);
    EXPECT_EQ(atStart.listeners, 0u);
    // Before it, during the naming, logging was still off.
    EXPECT_FALSE(seen[static_cast<std::size_t>(startLog) - 1].second.logging);
    // The last call is AddLogListeners. By then the start instant and the single listener are set,
    // so both happen after StartLog has returned.
    const Seen& atAdd = seen.back().second;
    EXPECT_GE(atAdd.startT, before);
    EXPECT_EQ(atAdd.listeners, 1u);

    EXPECT_THAT(TestHost::Utf8(A::p_currentFileName(p)), HasSubstr("Main"));
    const Vx::TMethod callback = A::LogCallback(p);
    EXPECT_THAT(server.startLogArgs, ElementsAre(callback));
    ASSERT_EQ(server.addListenersArgs.size(), 1u);
    EXPECT_THAT(server.addListenersArgs[0], ElementsAre(callback));
}

// EndLogging goes the opposite way: the listener is removed while the array still holds it, the
// array is emptied, StopLog is called, and only then is p_Logging cleared.
TEST_F(LoggingControl, EndLoggingRemovesTheListenerEmptiesTheArrayStopsThenSwitchesOff) {
    w.SetLoggingOn();
    // The name and the start instant get recognisable values, because the end of logging must
    // leave both as they are; only a new start replaces them.
    A::p_currentFileName(p) = u"kept.csv";
    A::p_LogStartT(p) = 42;
    std::vector<std::pair<std::size_t, bool>> seen;  // listener array length and p_Logging at each call
    w.host.journal->SetObserver([&](const std::string&) { seen.emplace_back(A::p_onLogMethod(p).size(), A::p_Logging(p)); });

    A::EndLogging(p);

    EXPECT_THAT(journal.Calls(), ElementsAre("RemoveLogListeners(1)", "StopLog()"));
    // Read as array length and p_Logging: {1, true} at RemoveLogListeners, {0, true} at StopLog.
    // Clearing p_Logging before StopLog would turn the second pair into {0, false}.
    EXPECT_THAT(seen, ElementsAre(std::pair<std::size_t, bool>{1, true}, std::pair<std::size_t, bool>{0, true}));
    EXPECT_FALSE(A::p_Logging(p));
    EXPECT_THAT(A::p_onLogMethod(p), IsEmpty());
    EXPECT_EQ(A::p_currentFileName(p), u"kept.csv");
    EXPECT_EQ(A::p_LogStartT(p), 42);
    ASSERT_EQ(server.removeListenersArgs.size(), 1u);
    EXPECT_THAT(server.removeListenersArgs[0], ElementsAre(A::LogCallback(p)));
    EXPECT_THAT(server.stopLogArgs, ElementsAre(A::LogCallback(p)));
}

// The callback is made afresh for each use, so the server can only find the entry to remove by
// comparing values. If stop passed a callback unequal to that of start, its entry would stay in
// the two lists.
TEST_F(LoggingControl, TheLogServerMatchesTheCallbackOfStartAndStopByValue) {
    A::BeginLogging(p);
    EXPECT_EQ(server.started.size(), 1u);
    EXPECT_EQ(server.listeners.size(), 1u);
    A::EndLogging(p);
    EXPECT_THAT(server.started, IsEmpty());
    EXPECT_THAT(server.listeners, IsEmpty());
}

// p_Logging is already true when StartLog is called, so a refusal has to set it back before the
// exception leaves BeginLogging. The listener array needs no repair, as it is filled only after
// StartLog succeeds.
TEST_F(LoggingControl, AStartThatTheLogServerRefusesLeavesLoggingOff) {
    w.host.journal->SetFault("StartLog", TestHost::Fault::Raise, 1);
    EXPECT_THROW(A::BeginLogging(p), std::runtime_error);
    EXPECT_FALSE(A::p_Logging(p));
    EXPECT_THAT(A::p_onLogMethod(p), IsEmpty());

    // Nothing started, so the end of driving stops nothing.
    w.host.journal->Clear();
    // The end of driving acts only while p_Logging is true. Had the failed start left it set, this
    // would send a stop for a log that never began.
    w.FireStopDriving();
    EXPECT_THAT(journal.Calls(), IsEmpty());
}

// The name and the value 7 would be overwritten by any accidental start, and the array emptied by
// any accidental stop, so the unchanged state rules out both. The last check makes sure that the
// step gives the lock back.
TEST_F(LoggingControl, AStepWithNothingPendingCallsNothingAndChangesNothing) {
    w.SetLoggingOn();
    A::p_currentFileName(p) = u"current.csv";
    A::p_LogStartT(p) = 7;
    for (int i = 0; i < 3; ++i) w.Step();
    EXPECT_THAT(journal.Calls(), IsEmpty());
    EXPECT_TRUE(A::p_Logging(p));
    EXPECT_EQ(A::p_currentFileName(p), u"current.csv");
    EXPECT_EQ(A::p_LogStartT(p), 7);
    EXPECT_EQ(A::p_onLogMethod(p).size(), 1u);
    EXPECT_FALSE(A::p_ShowProfile(p) || A::p_startLog(p) || A::p_stopLog(p));
    EXPECT_FALSE(HeldElsewhere(w.lock()));
}

// Even a step without any request takes the lock, since it cannot know that the flags are clear
// before it has read them.
TEST_F(LoggingControl, TheStepTakesTheLockToReadTheFlags) {
    // Shows that the probe used for "takes no lock" elsewhere sees a lock when one is taken.
    EXPECT_TRUE(TakesTheLock(w.lock(), [&] { w.Step(); }));
}

// The step runs the start before the stop, whichever was raised first. Logging therefore ends up
// off, but a full run has taken place in between and the file name is a new one.
TEST_F(LoggingControl, StartAndStopPendingInOneStepBeginThenEndWithANewFile) {
    A::p_currentFileName(p) = u"previous.csv";
    A::p_startLog(p) = true;
    A::p_stopLog(p) = true;
    w.Step();

    const auto calls = journal.Calls();
    const int add = IndexOf(calls, "AddLogListeners(1)");
    ASSERT_GE(add, 0);
    EXPECT_LT(IndexOf(calls, "StartLog(1,0.000000)"), add);
    // From the first AddLogListeners on, the end sequence follows directly, which shows that the
    // stop waits until the whole start is done.
    EXPECT_THAT(std::vector(calls.begin() + add, calls.end()),
                ElementsAre("AddLogListeners(1)", "RemoveLogListeners(1)", "StopLog()"));
    EXPECT_FALSE(A::p_Logging(p));
    EXPECT_NE(A::p_currentFileName(p), u"previous.csv");
    EXPECT_THAT(TestHost::Utf8(A::p_currentFileName(p)), HasSubstr("Main"));
    EXPECT_THAT(server.started, IsEmpty());
    EXPECT_THAT(server.listeners, IsEmpty());

    // Taken requests are gone: the next step does nothing.
    w.host.journal->Clear();
    w.Step();
    EXPECT_THAT(journal.Calls(), IsEmpty());
}

// The dialog has to be finished before BeginLogging puts the file name together, because what the
// driver types there becomes part of it. Starting first would name the file after the earlier
// session.
TEST_F(LoggingControl, ProfileAndStartPendingCloseTheDialogBeforeTheFileIsNamed) {
    // Declared before the scope that installs it, so it is destroyed after the scope has ended and
    // is never still installed when it goes.
    Widgets::TScriptedWindowSystem user;
    Widgets::TWindowSystemScope installed(user);
    // The answers are prepared ahead of the step, because the dialog is shown and closed within
    // the step and the test gets no turn in between.
    user.Type(u"ABC").Enter();
    A::p_ShowProfile(p) = true;
    A::p_startLog(p) = true;
    w.Step();

    const auto calls = journal.Calls();
    const int leave = IndexOf(calls, "LeaveModalState()");
    ASSERT_GE(leave, 0);
    // The main form is asked for twice, once to enter the modal state and once more to leave it.
    // The current context is asked for between the two, inside the bracket.
    EXPECT_THAT(std::vector(calls.begin(), calls.begin() + leave + 1),
                ElementsAre("GetMainForm()", "EnterModalState()", "GetCurrentContext()", "GetMainForm()",
                            "LeaveModalState()"));
    EXPECT_GT(IndexOf(calls, "GetDataFolder()"), leave);
    EXPECT_GT(IndexOf(calls, "StartLog(1,0.000000)"), leave);
    EXPECT_TRUE(A::p_Logging(p));
    EXPECT_EQ(w.host.mainForm()->modalDepth, 0);
    EXPECT_EQ(user.Shown().size(), 1u);
    // The session entered in the dialog is already part of the new file's name.
    EXPECT_THAT(TestHost::Utf8(A::p_currentFileName(p)), testing::EndsWith("_0_ABC_.csv"));
}

// The bracket is opened before the dialog checks its own condition, so the modal state is entered
// and left once even if nothing is shown. The request counts as carried out and is not tried again
// at the next step.
TEST_F(LoggingControl, AProfileRequestWithNoDialogStillBracketsOnce) {
    w.host.app->currentContext = nullptr;  // the dialog's own precondition fails: nothing is shown
    A::p_ShowProfile(p) = true;
    w.Step();
    EXPECT_THAT(journal.Calls(), ElementsAre("GetMainForm()", "EnterModalState()", "GetCurrentContext()",
                                             "GetMainForm()", "LeaveModalState()"));
    EXPECT_EQ(w.host.mainForm()->modalDepth, 0);
    EXPECT_FALSE(A::p_ShowProfile(p));
}

// The step takes all flags before it acts on any of them. When the dialog raises, the start
// request has already been cleared and is lost with it, while the modal state is still left and
// the form pointer is null again.
TEST_F(LoggingControl, ADialogThatRaisesStillLeavesTheModalStateAndLosesTheLaterRequests) {
    Widgets::TScriptedWindowSystem user;
    Widgets::TWindowSystemScope installed(user);
    // The check runs on the shown form, so the exception comes from within the dialog while the
    // modal state is entered.
    user.Check([](Widgets::TForm&) { throw std::runtime_error("a handler of the dialog failed"); });
    A::p_ShowProfile(p) = true;
    A::p_startLog(p) = true;
    EXPECT_THROW(w.Step(), std::runtime_error);
    EXPECT_THAT(journal.Calls(), ElementsAre("GetMainForm()", "EnterModalState()", "GetCurrentContext()",
                                             "GetMainForm()", "LeaveModalState()"));
    EXPECT_EQ(w.host.mainForm()->modalDepth, 0);
    EXPECT_FALSE(A::p_Logging(p));
    EXPECT_FALSE(A::p_ShowProfile(p) || A::p_startLog(p));
    // The dialog runs after the lock has been given back. Holding it there would keep waypoint
    // commands on another thread waiting for as long as the dialog is open.
    EXPECT_FALSE(HeldElsewhere(w.lock()));
    EXPECT_EQ(A::p_FormVelomarkUserProfile(p), nullptr);
}

// Without a main form there is no modal state to enter, and therefore none to leave: the second
// ask for the form is missing as well. The request still reaches the dialog, as the ask for the
// current context shows.
TEST_F(LoggingControl, WithoutAMainFormTheDialogIsStillOfferedWithoutTheModalBracket) {
    w.host.journal->SetFault("GetMainForm", TestHost::Fault::Nil);
    w.host.app->currentContext = nullptr;
    A::p_ShowProfile(p) = true;
    w.Step();
    EXPECT_THAT(journal.Calls(), ElementsAre("GetMainForm()", "GetCurrentContext()"));
    EXPECT_EQ(w.host.mainForm()->modalDepth, 0);
}

// The exception leaves the step before it comes to the stop, whose flag was cleared together with
// that of the start. Neither request is tried again at the next step.
TEST_F(LoggingControl, AFailingStartLosesTheStopRequestOfTheSameStep) {
    w.host.journal->SetFault("StartLog", TestHost::Fault::Raise, 1);
    A::p_startLog(p) = true;
    A::p_stopLog(p) = true;
    EXPECT_THROW(w.Step(), std::runtime_error);
    EXPECT_EQ(journal.Count("StopLog"), 0);
    EXPECT_FALSE(A::p_startLog(p) || A::p_stopLog(p));
}

// The end of driving stops logging but leaves the pending stop flag alone. The step does not test
// p_Logging for a stop request, so it sends a second StopLog; the listener array is empty by then,
// and RemoveLogListeners is left out.
TEST_F(LoggingControl, AStopRequestAfterTheEndOfDrivingStopsOnceMoreWithoutRemovingListeners) {
    w.SetLoggingOn();
    w.FireWaypoint({VelomarkPluginMain::LogStopCommand});
    ASSERT_TRUE(A::p_stopLog(p));
    w.FireStopDriving();
    EXPECT_FALSE(A::p_Logging(p));

    w.host.journal->Clear();
    w.Step();
    EXPECT_THAT(journal.Calls(), ElementsAre("StopLog()"));
    // The server's own record is not emptied with the journal, so it holds both stops: the one
    // from the end of driving and the one from the step. The listeners were removed by the first
    // alone.
    EXPECT_THAT(server.stopLogArgs, ElementsAre(A::LogCallback(p), A::LogCallback(p)));
    EXPECT_EQ(server.removeListenersArgs.size(), 1u);
    EXPECT_FALSE(A::p_Logging(p));
}

// A start while logging is on is not refused and does not stop the running log first. It names a
// new file, takes a new start instant and calls StartLog and AddLogListeners again.
TEST_F(LoggingControl, AStartWhileOnNamesANewFileAndStartsTheTimeAgain) {
    w.FireWaypoint({VelomarkPluginMain::LogStartCommand});
    w.Step();
    ASSERT_TRUE(A::p_Logging(p));
    const std::u16string first = A::p_currentFileName(p);
    const std::int64_t firstStart = A::p_LogStartT(p);

    // The road is part of the file name, so changing it makes the second name differ from the
    // first however quickly the two starts follow each other.
    w.host.drivenCar->state.road = u"Harbour";
    w.FireWaypoint({VelomarkPluginMain::LogStartCommand});
    // Taken after the command is fired and before the step, because the instant belongs to the
    // step that carries the start out, not to the command that raised it.
    const std::int64_t beforeSecond = Platform::ReadPerformanceCounter();
    w.Step();

    EXPECT_TRUE(A::p_Logging(p));
    EXPECT_NE(A::p_currentFileName(p), first);
    EXPECT_THAT(TestHost::Utf8(A::p_currentFileName(p)), HasSubstr("Harbour"));
    EXPECT_GE(A::p_LogStartT(p), beforeSecond);
    EXPECT_GT(A::p_LogStartT(p), firstStart);
    EXPECT_EQ(journal.Count("StartLog"), 2);
    EXPECT_EQ(journal.Count("AddLogListeners"), 2);
    EXPECT_EQ(journal.Count("StopLog") + journal.Count("RemoveLogListeners"), 0);
    EXPECT_THAT(A::p_onLogMethod(p), ElementsAre(A::LogCallback(p)));
    // Two StartLog calls with an equal callback leave one entry in the server's list, so a single
    // stop is enough afterwards.
    EXPECT_EQ(server.started.size(), 1u);
}

// Any state other than 0 counts as a running scenario. The commands are then dropped rather than
// put off: no flag is raised, and the step after them finds nothing to do.
TEST_F(LoggingControl, ANonZeroScenarioStateKeepsLoggingOnAndWaypointCommandsIgnored) {
    w.SetLoggingOn();
    w.FireScenarioState(2);
    w.FireWaypoint({VelomarkPluginMain::SetProfileCommand, VelomarkPluginMain::LogStartCommand,
                    VelomarkPluginMain::LogStopCommand});
    w.Step();
    EXPECT_THAT(journal.Calls(), IsEmpty());
    EXPECT_TRUE(A::p_Logging(p));
    EXPECT_TRUE(A::p_Scenario_Running(p));
}

// With p_Logging forced on, the missing log server is the only thing left to hold the stops back.
// Entries, the end of driving, scenario stop and unload each have to test for it themselves, and
// the waypoint commands raise no flag without it.
TEST(LoggingWithoutLogServer, NothingEverReachesALogServer) {
    LoggingWorld w(false);
    Plugin& p = w.plugin();
    ASSERT_FALSE(p.logServer);
    A::p_Logging(p) = true;  // as if on: every guarded stop must still refuse
    w.FireWaypoint({VelomarkPluginMain::LogStartCommand, VelomarkPluginMain::LogStopCommand});
    EXPECT_FALSE(A::p_startLog(p) || A::p_stopLog(p));
    w.Step();
    w.FireEntry(LogCommandEventName, Start);
    w.FireEntry(LogCommandEventName, Stop);
    w.FireStopDriving();
    w.FireScenarioState(0);
    VelomarkPluginMain::UnloadPlugin();
    EXPECT_EQ(w.LogServerCalls(), 0);
}

// Logging has to end while the plug-in is still registered with the host. The first three calls
// fix that order: listener removed, log stopped, and only then the first handler unregistered.
TEST(LoggingTeardown, UnloadingWhileLoggingEndsLoggingBeforeUnregistering) {
    LoggingWorld w;
    w.SetLoggingOn();
    TestHost::TestLogServer& server = *w.host.logServer();
    // The server's lists are filled by hand, so that finding them empty afterwards shows that the
    // unload passed the same callback that a start would have registered.
    server.started.push_back(A::LogCallback(w.plugin()));
    server.listeners.push_back(A::LogCallback(w.plugin()));

    VelomarkPluginMain::UnloadPlugin();

    const auto calls = w.host.journal->Calls();
    // Keeps the three index accesses below within the journal if the unload makes fewer calls than
    // expected.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "RemoveLogListeners(1)");
    EXPECT_EQ(calls[1], "StopLog()");
    EXPECT_EQ(calls[2], "UnregisterEventHandler(148)");
    EXPECT_THAT(server.started, IsEmpty());
    EXPECT_THAT(server.listeners, IsEmpty());
}

// The two cases fail one condition each: a server with logging off, and logging on without a
// server. In both the end sequence is skipped, but all 8 handlers still have to be unregistered.
TEST(LoggingTeardown, UnloadingWhileOffOrWithoutLogServerCallsNoLogServer) {
    for (bool withServer : {true, false}) {
        SCOPED_TRACE(withServer ? "logging off" : "no log server");
        LoggingWorld w(withServer);
        if (!withServer) A::p_Logging(w.plugin()) = true;
        VelomarkPluginMain::UnloadPlugin();
        EXPECT_EQ(w.LogServerCalls(), 0);
        EXPECT_EQ(w.host.journal->Count("UnregisterEventHandler"), 8);
    }
}

}  // namespace
