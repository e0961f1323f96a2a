// Host event codes and the argument list the host calls each event's handlers with. Every handler
// is a bound method; its trampoline takes the object pointer first, then these arguments, each lent
// for the call unless said otherwise (lent and owned: VxInterfaces.h).
//
// Threads, for every SDK header. Events 56, 57, 58, 70 and 101 come one at a time, on what these
// comments call the step thread, and the log server's reports come there too, never while one of
// those runs. 148 may come on any thread, also while one of those runs, so what its handler shares
// with theirs needs atomics or a lock. 99 and 100 come on the user-interface thread. LoadPlugin and
// UnloadPlugin come while the host fires no event, on a thread of the host's choosing. vxhost makes
// every call on its one thread; within a step it fires 148, then 57, 101, 58, 56, then 70.
// Each method, handler and routine of the SDK carries one tag, the thread it is called on, so that a
// host knows which calls it must answer from anywhere:
//   [step thread]  the step thread
//   [ui thread]    the user-interface thread
//   [any thread]   whichever thread the call comes on: event 148's, which may run beside the step
//                  thread, or that of LoadPlugin and UnloadPlugin, which the host chooses
// A method tagged for one thread that is also called from LoadPlugin or UnloadPlugin says so.
// Helpers that only work on what they are given (VxQuery, MakeMethod, TVxText, the records'
// functions) run on their caller's thread and carry no tag.
#pragma once

#include <cstdint>
#include <string>

#include "VxInterfaces.h"
#include "VxMethod.h"

namespace Widgets {
class TPageControl;
class TForm;
}  // namespace Widgets

namespace Vx {

namespace VxEvent {
inline constexpr std::uint8_t WaypointCommands = 148;  // [any thread] an instance passed a waypoint with commands
inline constexpr std::uint8_t StopDriving = 56;  // [step thread] the user stops driving a car instance
inline constexpr std::uint8_t EventEditorShow = 99;  // [ui thread] the scenario-event editor opens an event
inline constexpr std::uint8_t EventEditorClose = 100;  // [ui thread] the scenario-event editor closes
inline constexpr std::uint8_t PluginEventFired = 101;  // [step thread] a fired scenario event delivers one plug-in entry
inline constexpr std::uint8_t ScenarioStart = 57;  // [step thread] a scenario starts
inline constexpr std::uint8_t ScenarioState = 58;  // [step thread] a scenario's run state changes; 0 is stopped
inline constexpr std::uint8_t TimeStep = 70;  // [step thread] one simulation step
}  // namespace VxEvent

template <std::uint8_t Code>
struct VxEventSignature;

// [any thread] waypoint and commands lent: one element per fired registered command on the
// waypoint, in the waypoint's order (vxhost); each element's TriggeringObject is the array's.
template <>
struct VxEventSignature<VxEvent::WaypointCommands> {
    using type = void(void*, IVxWaypoint* waypoint, const WaypointCommandInfoArray& commands);
};
// [step thread] car lent: the driven car instance; from then on nobody drives (vxhost).
template <>
struct VxEventSignature<VxEvent::StopDriving> {
    using type = void(void*, IVxCarInstance* car);
};
// [ui thread] event and pageControl lent until event 100: the event being edited and the editor's
// page control. A handler that keeps the event holds it in a VxPtr; the page control stays the host's.
template <>
struct VxEventSignature<VxEvent::EventEditorShow> {
    using type = void(void*, IVxEvent* event, Widgets::TPageControl* pageControl);
};
// [ui thread] editorForm lent: the editor's form, which still stands; pages put on its page control
// are taken back now.
template <>
struct VxEventSignature<VxEvent::EventEditorClose> {
    using type = void(void*, Widgets::TForm* editorForm);
};
// [step thread] name and data lent: the entry's name and its size bytes at data, null when there
// are none (vxhost).
template <>
struct VxEventSignature<VxEvent::PluginEventFired> {
    using type = void(void*, const std::u16string& name, const void* data, std::int32_t size);
};
// [step thread] scenario lent.
template <>
struct VxEventSignature<VxEvent::ScenarioStart> {
    using type = void(void*, IVxScenarioClass* scenario);
};
// [step thread] scenario lent; state 0: stopped, any other value: running.
template <>
struct VxEventSignature<VxEvent::ScenarioState> {
    using type = void(void*, IVxScenarioClass* scenario, std::int32_t state);
};
// [step thread] The step's simulated time in seconds (vxhost: 0 at the first step).
template <>
struct VxEventSignature<VxEvent::TimeStep> {
    using type = void(void*, double stepTime);
};

template <std::uint8_t Code>
using VxEventSignature_t = typename VxEventSignature<Code>::type;

// [step thread] The log server's callback: the report's simulated time in seconds, the reported
// object (query it for IVxCarInstance, which not every reported object has) and its identity
// record, both lent.
using TLogCallback = void(void*, double time, IVxObject* object, const TLogInstanceIdInformation& info);

// A bound method for event Code, checked at compile time against the event's argument list.
template <std::uint8_t Code, auto Member>
TMethod MakeEventHandler(typename MethodTraits<Member>::Class* obj) noexcept {
    static_assert(std::is_same_v<typename MethodTraits<Member>::Signature, VxEventSignature_t<Code>>,
                  "handler does not take this event's arguments");
    return MakeMethod<Member>(obj);
}

}  // namespace Vx
