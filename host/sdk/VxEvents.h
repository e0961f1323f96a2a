// Host event codes and the argument list the host calls each event's handlers with. Every handler
// is a bound method; its trampoline takes the object pointer first, then these arguments.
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
inline constexpr std::uint8_t WaypointCommands = 148;  // an instance passed a waypoint with commands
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

template <>
struct VxEventSignature<VxEvent::WaypointCommands> {
    using type = void(void*, IVxWaypoint* waypoint, const WaypointCommandInfoArray& commands);
};
template <>
struct VxEventSignature<VxEvent::StopDriving> {
    using type = void(void*, IVxCarInstance* car);
};
template <>
struct VxEventSignature<VxEvent::EventEditorShow> {
    using type = void(void*, IVxEvent* event, Widgets::TPageControl* pageControl);
};
template <>
struct VxEventSignature<VxEvent::EventEditorClose> {
    using type = void(void*, Widgets::TForm* editorForm);
};
template <>
struct VxEventSignature<VxEvent::PluginEventFired> {
    using type = void(void*, const std::u16string& name, const void* data, std::int32_t size);
};
template <>
struct VxEventSignature<VxEvent::ScenarioStart> {
    using type = void(void*, IVxScenarioClass* scenario);
};
template <>
struct VxEventSignature<VxEvent::ScenarioState> {
    using type = void(void*, IVxScenarioClass* scenario, std::int32_t state);
};
template <>
struct VxEventSignature<VxEvent::TimeStep> {
    using type = void(void*, double stepTime);
};

template <std::uint8_t Code>
using VxEventSignature_t = typename VxEventSignature<Code>::type;

// The log server's callback: time, the reported object and its identity record.
using TLogCallback = void(void*, double time, IVxObject* object, const TLogInstanceIdInformation& info);

// A bound method for event Code, checked at compile time against the event's argument list.
template <std::uint8_t Code, auto Member>
TMethod MakeEventHandler(typename MethodTraits<Member>::Class* obj) noexcept {
    static_assert(std::is_same_v<typename MethodTraits<Member>::Signature, VxEventSignature_t<Code>>,
                  "handler does not take this event's arguments");
    return MakeMethod<Member>(obj);
}

}  // namespace Vx
