// Host event codes and the argument list the host calls each event's handlers with. Every handler
// is a bound method; its trampoline takes the object pointer first, then these arguments, each lent
// for the call unless said otherwise.
//
// Threads: 56, 57, 58, 70 and 101 come one at a time, on the step thread, and the log server's
// reports never come while one runs. 148 may come on any thread, also while one of those runs, so
// what its handler shares with theirs needs atomics or a lock. 99 and 100 come on the user-interface
// thread. vxhost fires all on its one thread; within a step 148, then 57, 101, 58, 56, then 70.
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
inline constexpr std::uint8_t WaypointCommands = 148;  // an instance passed a waypoint with commands; any thread
inline constexpr std::uint8_t StopDriving = 56;  // the user stops driving a car instance
inline constexpr std::uint8_t EventEditorShow = 99;  // the scenario-event editor opens an event
inline constexpr std::uint8_t EventEditorClose = 100;  // the scenario-event editor closes
inline constexpr std::uint8_t PluginEventFired = 101;  // a fired scenario event delivers one plug-in entry
inline constexpr std::uint8_t ScenarioStart = 57;  // a scenario starts
inline constexpr std::uint8_t ScenarioState = 58;  // a scenario's run state changes; 0 is stopped
inline constexpr std::uint8_t TimeStep = 70;  // one simulation step
}  // namespace VxEvent

template <std::uint8_t Code>
struct VxEventSignature;

// One element per fired registered command on the waypoint, in the waypoint's order (vxhost).
template <>
struct VxEventSignature<VxEvent::WaypointCommands> {
    using type = void(void*, IVxWaypoint* waypoint, const WaypointCommandInfoArray& commands);
};
// The driven car instance; from then on nobody drives (vxhost).
template <>
struct VxEventSignature<VxEvent::StopDriving> {
    using type = void(void*, IVxCarInstance* car);
};
// The event being edited and the editor's page control, both there until event 100: a handler that
// keeps the event holds it in a VxPtr; the page control stays the host's.
template <>
struct VxEventSignature<VxEvent::EventEditorShow> {
    using type = void(void*, IVxEvent* event, Widgets::TPageControl* pageControl);
};
// The editor's form, which still stands: pages put on its page control are taken back now.
template <>
struct VxEventSignature<VxEvent::EventEditorClose> {
    using type = void(void*, Widgets::TForm* editorForm);
};
// The entry's name and its size bytes at data, null when there are none (vxhost).
template <>
struct VxEventSignature<VxEvent::PluginEventFired> {
    using type = void(void*, const std::u16string& name, const void* data, std::int32_t size);
};
template <>
struct VxEventSignature<VxEvent::ScenarioStart> {
    using type = void(void*, IVxScenarioClass* scenario);
};
// state 0: stopped; any other value: running.
template <>
struct VxEventSignature<VxEvent::ScenarioState> {
    using type = void(void*, IVxScenarioClass* scenario, std::int32_t state);
};
// The step's simulated time in seconds (vxhost: 0 at the first step).
template <>
struct VxEventSignature<VxEvent::TimeStep> {
    using type = void(void*, double stepTime);
};

template <std::uint8_t Code>
using VxEventSignature_t = typename VxEventSignature<Code>::type;

// The log server's callback: the report's simulated time in seconds, the reported object (query it
// for IVxCarInstance, which not every reported object has) and its identity record, both lent.
using TLogCallback = void(void*, double time, IVxObject* object, const TLogInstanceIdInformation& info);

// A bound method for event Code, checked at compile time against the event's argument list.
template <std::uint8_t Code, auto Member>
TMethod MakeEventHandler(typename MethodTraits<Member>::Class* obj) noexcept {
    static_assert(std::is_same_v<typename MethodTraits<Member>::Signature, VxEventSignature_t<Code>>,
                  "handler does not take this event's arguments");
    return MakeMethod<Member>(obj);
}

}  // namespace Vx
