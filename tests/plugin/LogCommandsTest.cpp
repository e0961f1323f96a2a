// The two kinds of log command: waypoint commands raise requests for the next step, fired scenario-event
// entries raise the profile request or switch logging at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugin/LoggingWorld.h"

namespace {

using namespace LoggingTests;
using testing::ElementsAre;
using testing::IsEmpty;
using VelomarkPluginMain::LogStartCommand;
using VelomarkPluginMain::LogStopCommand;
using VelomarkPluginMain::SetProfileCommand;

// The tests build a fresh LoggingWorld for each case, fire one kind of command into it, and
// compare the three request flags and the host journal with what that command should leave. A
// waypoint command passes the check that someone is driving, then, under the lock, the identity
// check and its name's own condition, and ends as a flag for the step. A scenario-event entry
// skips the driving and identity checks: its first byte can raise the profile flag, and otherwise
// its second byte starts or stops logging inside the handler. The journal matters as much as the
// flags, because the order and number of host calls show how far a handler got.
struct Flags {
    bool profile = false, start = false, stop = false;
    friend bool operator==(const Flags&, const Flags&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Flags& f) {
        return os << "{profile " << f.profile << ", start " << f.start << ", stop " << f.stop << "}";
    }
};
// Reads the flags without taking the lock, so it belongs after a handler has returned and with no
// other thread stepping the plug-in.
Flags Pending(Plugin& p) { return {A::p_ShowProfile(p), A::p_startLog(p), A::p_stopLog(p)}; }

// The three ask-rounds for the driven object, then the identities of trigger and driven object.
const std::vector<std::string> AsksForTheDrivenObject = {
    "GetMainForm()", "GetDrivingContext()", "GetMainForm()",       "GetDrivingContext()",
    "GetDrivenInstance()", "GetMainForm()", "GetDrivingContext()", "GetDrivenInstance()"};

// One command fired into a prepared world. An empty raised value means that the command was seen
// but set no flag.
struct WaypointRow {
    std::u16string name;
    bool logServer;
    bool loggingOn;
    Flags raised;
};

// The profile command needs no extra condition, start needs a log server, and stop needs a log
// server and logging on. Start does not look at whether logging is on: the row with both true
// still raises it, while stop with a server but logging off raises nothing.
TEST(WaypointCommands, EachNameRaisesItsRequestOnlyUnderItsExtraCondition) {
    const std::vector<WaypointRow> rows = {
        {SetProfileCommand, true, false, {true, false, false}},
        {SetProfileCommand, false, false, {true, false, false}},
        {LogStartCommand, true, false, {false, true, false}},
        {LogStartCommand, true, true, {false, true, false}},
        {LogStartCommand, false, false, {}},
        {LogStopCommand, true, true, {false, false, true}},
        {LogStopCommand, true, false, {}},
        {LogStopCommand, false, true, {}},
        // Names are compared exactly: case and spacing count.
        {u"* log start *", true, false, {}},
        {u"* Log Stop *", true, true, {}},
        {u"* set profile *", true, false, {}},
        {u"*LOG START*", true, false, {}},
        {u"* LOG START * ", true, false, {}},
        {u" * LOG STOP *", true, true, {}},
        {u"* LOG  STOP *", true, true, {}},
        {u"* SET PROFILE*", true, false, {}},
        {u"", true, false, {}},
    };
    for (const WaypointRow& row : rows) {
        SCOPED_TRACE(TestHost::Utf8(u"'" + row.name + u"'") + (row.logServer ? "" : ", no log server") +
                     (row.loggingOn ? ", logging on" : ""));
        LoggingWorld w(row.logServer);
        // Logging has to be on before the command is fired, because the stop condition is read
        // when the command arrives, not when the step carries it out.
        if (row.loggingOn) w.SetLoggingOn();

        w.FireWaypoint({row.name});

        EXPECT_EQ(Pending(w.plugin()), row.raised);
        std::vector<std::string> expected = AsksForTheDrivenObject;
        // The trigger and the driven car both have identity 1, hence the same text twice. Rows
        // with an unknown or empty name expect the two calls as well, so the identities are
        // compared whatever the name is.
        expected.insert(expected.end(), {"GetIdentity(1)", "GetIdentity(1)"});
        EXPECT_EQ(w.host.journal->Calls(), expected) << "raising only sets a flag";
    }
}

// A command counts only if its trigger has the identity of the driven object. The first array
// gives ten calls: the eight asks, then identities 2 and 1 for the foreign trigger. The command
// without a trigger adds none, because it is passed over before its identity could be asked.
TEST(WaypointCommands, CommandsOfAnotherInstanceOrWithoutTriggerArePassedOver) {
    LoggingWorld w;
    const auto other = w.host.MakeObject(2);
    w.FireWaypoint(Vx::WaypointCommandInfoArray{{std::u16string(LogStartCommand), other, 0, 0.0},
                                                {std::u16string(SetProfileCommand), nullptr, 0, 0.0}});
    EXPECT_EQ(Pending(w.plugin()), Flags{});
    std::vector<std::string> expected = AsksForTheDrivenObject;
    expected.insert(expected.end(), {"GetIdentity(2)", "GetIdentity(1)"});  // the trigger first, then the driven
    EXPECT_EQ(w.host.journal->Calls(), expected);

    // A command with no trigger does not hide the ones after it.
    w.FireWaypoint(Vx::WaypointCommandInfoArray{{std::u16string(LogStartCommand), nullptr, 0, 0.0},
                                                {std::u16string(SetProfileCommand), w.host.drivenCar, 0, 0.0}});
    EXPECT_EQ(Pending(w.plugin()), (Flags{true, false, false}));
}

// MakeObject(1) gives a second object with the driven car's identity. The match goes by identity,
// so a host that hands out another object for the same car is still understood.
TEST(WaypointCommands, SameIdentityCountsAsTheDrivenInstance) {
    LoggingWorld w;
    w.FireWaypoint(Vx::WaypointCommandInfoArray{{std::u16string(LogStartCommand), w.host.MakeObject(1), 0, 0.0}});
    EXPECT_TRUE(A::p_startLog(w.plugin()));
}

// Logging is on and the log server present, so each of the three commands would raise its flag if
// no scenario were running. The empty journal shows that the handler turns back before its first
// ask for the main form.
TEST(WaypointCommands, NothingActsWhileAScenarioRunsNotEvenTheProfile) {
    LoggingWorld w;
    w.SetLoggingOn();
    w.FireScenarioStart();
    w.FireWaypoint({SetProfileCommand, LogStartCommand, LogStopCommand});
    EXPECT_EQ(Pending(w.plugin()), Flags{});
    EXPECT_THAT(w.host.journal->Calls(), IsEmpty());

    // State 0 clears the scenario mark and, as logging is on, also ends logging. The profile
    // command is used afterwards because it does not depend on logging.
    w.FireScenarioState(0);  // the scenario stops: commands act again
    w.FireWaypoint({SetProfileCommand});
    EXPECT_TRUE(A::p_ShowProfile(w.plugin()));
}

// A request is a flag, not a counter: three start commands over two firings leave one start for
// the step. The step closes the profile bracket before it starts logging, so the order of the
// commands in the array has no influence.
TEST(WaypointCommands, ProfileAndStartTogetherRaiseBothAndRepeatsRaiseOnce) {
    LoggingWorld w;
    w.host.app->currentContext = nullptr;  // no dialog is shown
    w.FireWaypoint({SetProfileCommand, LogStartCommand, LogStartCommand});
    w.FireWaypoint({LogStartCommand});
    EXPECT_EQ(Pending(w.plugin()), (Flags{true, true, false}));

    w.host.journal->Clear();
    w.Step();
    const auto calls = w.host.journal->Calls();
    EXPECT_LT(IndexOf(calls, "LeaveModalState()"), IndexOf(calls, "StartLog(1,0.000000)"));
    EXPECT_EQ(w.host.journal->Count("EnterModalState"), 1);
    EXPECT_EQ(w.host.journal->Count("StartLog"), 1);
    EXPECT_EQ(w.host.journal->Count("AddLogListeners"), 1);
    EXPECT_EQ(Pending(w.plugin()), Flags{});
}

// The observer runs inside each host call and probes the lock there, which shows when it is held,
// not merely that it was taken at some time.
TEST(WaypointCommands, TheLockCoversTheWholeLoopAndNothingBeforeIt) {
    LoggingWorld w;
    std::vector<std::pair<std::string, bool>> seen;
    w.host.journal->SetObserver([&](const std::string& call) { seen.emplace_back(call, HeldElsewhere(w.lock())); });
    w.FireWaypoint({LogStartCommand, u"something else"});
    w.host.journal->SetObserver(nullptr);

    // Two commands with two identity calls each make 4, on top of the eight asks: 12 calls in all.
    // The unknown name costs its two calls too.
    ASSERT_EQ(seen.size(), AsksForTheDrivenObject.size() + 4);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Calls 0 to 7 are the asks and must find the lock free; calls 8 to 11 come from the loop
        // and must find it held.
        const bool inLoop = i >= AsksForTheDrivenObject.size();
        EXPECT_EQ(seen[i].second, inLoop) << seen[i].first << " (call " << i << ")";
    }
    EXPECT_FALSE(HeldElsewhere(w.lock()));

    // An empty array takes and releases the lock and changes nothing.
    EXPECT_TRUE(TakesTheLock(w.lock(), [&] { w.FireWaypoint(Vx::WaypointCommandInfoArray{}); }));
    EXPECT_TRUE(A::p_startLog(w.plugin()));
    // The four calls all come from the first firing; the empty array has no trigger to compare and
    // adds none.
    EXPECT_EQ(w.host.journal->Count("GetIdentity"), 4);
}

// GetIdentity is called with the lock held, so the exception leaves the handler from inside the
// locked loop. The lock has to be released on that way out, or the next step would wait for it. No
// flag is set, since the identity check comes before the raise.
TEST(WaypointCommands, AFailingIdentityLeavesTheLockFree) {
    LoggingWorld w;
    w.host.journal->SetFault("GetIdentity", TestHost::Fault::Raise);
    EXPECT_THROW(w.FireWaypoint({LogStartCommand}), std::runtime_error);
    EXPECT_FALSE(HeldElsewhere(w.lock()));
    EXPECT_EQ(Pending(w.plugin()), Flags{});
}

// The arrange function breaks one link of the chain from main form to driven object before the
// command is fired; calls is the whole journal expected up to that break.
struct NoDriverRow {
    const char* what;
    std::function<void(LoggingWorld&)> arrange;
    std::vector<std::string> calls;
};

// The rows break the chain at ever later asks. A fault given the number 2 hits the second call of
// that name: for GetMainForm that is the third call overall, for GetDrivenInstance the eighth and
// last. Even then the handler leaves before it takes the lock.
TEST(WaypointCommands, WithoutSomeoneDrivingNothingActsAndNoLockIsTaken) {
    const std::vector<NoDriverRow> rows = {
        {"no main form", [](LoggingWorld& w) { w.host.journal->SetFault("GetMainForm", TestHost::Fault::Nil); },
         {"GetMainForm()"}},
        {"no driving context", [](LoggingWorld& w) { w.host.drivingContext() = nullptr; },
         {"GetMainForm()", "GetDrivingContext()"}},
        {"no main form at the second ask",
         [](LoggingWorld& w) { w.host.journal->SetFault("GetMainForm", TestHost::Fault::Nil, 2); },
         {"GetMainForm()", "GetDrivingContext()", "GetMainForm()"}},
        {"no driven object", [](LoggingWorld& w) { w.host.drivingContext()->drivenInstance = nullptr; },
         {"GetMainForm()", "GetDrivingContext()", "GetMainForm()", "GetDrivingContext()", "GetDrivenInstance()"}},
        {"driven object gone at the third ask",
         [](LoggingWorld& w) { w.host.journal->SetFault("GetDrivenInstance", TestHost::Fault::Nil, 2); },
         AsksForTheDrivenObject},
    };
    for (const NoDriverRow& row : rows) {
        SCOPED_TRACE(row.what);
        LoggingWorld w;
        row.arrange(w);
        // Both commands would raise their flags if someone were driving, so empty flags can only
        // come from the broken chain.
        const bool locked = TakesTheLock(w.lock(), [&] { w.FireWaypoint({SetProfileCommand, LogStartCommand}); });
        EXPECT_FALSE(locked);
        EXPECT_EQ(Pending(w.plugin()), Flags{});
        EXPECT_EQ(w.host.journal->Calls(), row.calls);
    }
}

// The reported size is kept apart from the bytes so that a row can let the host claim more or less
// than it delivers.
struct EntryRow {
    const char* what;
    std::vector<std::uint8_t> bytes;        // the allocation holds exactly these (none: null data)
    std::optional<std::int32_t> size;       // the size the host reports, when it differs
    Flags raised;
};

// An entry needs non-null data and a size of at least 2. The size is signed and has to be compared
// as such: -2 taken as unsigned would pass for a very large length. With {1, 1} the profile byte
// is looked at first, so the start in the second byte is not carried out.
TEST(LogEntries, TheProfileByteWinsAndShortOrAbsentDataDoesNothing) {
    const std::vector<EntryRow> rows = {
        {"set profile", {1, 0}, {}, {true, false, false}},
        {"both bytes set: profile only", {1, 1}, {}, {true, false, false}},
        {"any non-zero profile byte", {0x80, 0}, {}, {true, false, false}},
        {"longer data is read as its first two bytes", {1, 0, 5}, {}, {true, false, false}},
        {"no data", {}, 0, {}},
        {"no data, size claims two", {}, 2, {}},
        {"one byte of profile", {1}, {}, {}},
        {"one byte of stop", {0}, {}, {}},
        {"two bytes, size claims one", {1, 0}, 1, {}},
        {"negative size", {1, 0}, -2, {}},
    };
    for (const EntryRow& row : rows) {
        SCOPED_TRACE(row.what);
        LoggingWorld w;
        // With logging on, a short entry wrongly read as a stop would show up as log-server calls
        // and a cleared p_Logging. With logging off it would go unnoticed.
        w.SetLoggingOn();
        w.FireEntry(LogCommandEventName, row.bytes, row.size);
        EXPECT_EQ(Pending(w.plugin()), row.raised);
        EXPECT_THAT(w.host.journal->Calls(), IsEmpty());
        EXPECT_TRUE(A::p_Logging(w.plugin()));
    }
}

// Each near miss is tried with a profile and a start entry, because they would betray a match in
// different places: the first in the flags, the second in the journal.
TEST(LogEntries, NamesAreComparedExactly) {
    const TestHost::LogCommandEventNameSlips& slips = TestHost::Slips();
    for (const std::u16string& name : {slips.lowercase, slips.spaceAfter, slips.spaceBefore, slips.spaceAfterTheDot,
                                      slips.oneShort, std::u16string()}) {
        SCOPED_TRACE(TestHost::Utf8(u"'" + name + u"'"));
        LoggingWorld w;
        w.FireEntry(name, {1, 0});
        w.FireEntry(name, {0, 1});
        EXPECT_EQ(Pending(w.plugin()), Flags{});
        EXPECT_THAT(w.host.journal->Calls(), IsEmpty());
    }
}

// The profile entry sets a flag that the step also reads, hence the lock. Start and stop run their
// sequences directly in the handler, and the observer finds the lock free at each host call they
// make.
TEST(LogEntries, OnlyTheProfileGoesThroughTheLockStartAndStopRunWithoutIt) {
    LoggingWorld w;
    EXPECT_TRUE(TakesTheLock(w.lock(), [&] { w.FireEntry(LogCommandEventName, {1, 0}); }));
    EXPECT_TRUE(A::p_ShowProfile(w.plugin()));

    bool heldDuringACall = false;
    w.host.journal->SetObserver([&](const std::string&) { heldDuringACall = heldDuringACall || HeldElsewhere(w.lock()); });
    // The start has to come first: a stop entry while logging is off does nothing, and StopLog
    // would then be counted 0 times.
    w.FireEntry(LogCommandEventName, {0, 1});
    w.FireEntry(LogCommandEventName, {0, 0});
    w.host.journal->SetObserver(nullptr);
    EXPECT_FALSE(heldDuringACall);
    EXPECT_EQ(w.host.journal->Count("StartLog"), 1);
    EXPECT_EQ(w.host.journal->Count("StopLog"), 1);
    EXPECT_FALSE(A::p_startLog(w.plugin()) || A::p_stopLog(w.plugin()));  // no request is left for the step
}

// The scenario mark holds back waypoint commands only. The 4 log-server calls are StartLog and
// AddLogListeners from the start entry, then RemoveLogListeners and StopLog from the stop entry.
TEST(LogEntries, EntriesActWhileAScenarioRuns) {
    LoggingWorld w;
    w.FireScenarioStart();
    w.FireEntry(LogCommandEventName, {1, 0});
    EXPECT_TRUE(A::p_ShowProfile(w.plugin()));
    w.FireEntry(LogCommandEventName, {0, 1});
    EXPECT_TRUE(A::p_Logging(w.plugin()));
    w.FireEntry(LogCommandEventName, {0, 0});
    EXPECT_FALSE(A::p_Logging(w.plugin()));
    EXPECT_EQ(w.LogServerCalls(), 4);
}

}  // namespace
