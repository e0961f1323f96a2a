// The host's interfaces as plug-ins see them. Each method's tag, [step thread], [ui thread] or
// [any thread], is the thread the plug-in calls it on (VxEvents.h says what each means).
//
// Handed-over objects, in every SDK header: each pointer or reference that a method, a handler or a
// routine takes or gives is marked
//   lent   the giver keeps it; the taker may use it during the call (or for as long as said), and
//          whoever keeps it beyond that keeps a VxPtr or a copy of its own
//   owned  it is the taker's own: a VxPtr result is a counted reference of the caller's, given up
//          when that VxPtr lets go
// What is returned by value (texts, numbers, records) is the caller's copy and carries no mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "VxMethod.h"
#include "VxRecords.h"
#include "VxText.h"
#include "VxUnknown.h"

namespace Vx {

// In the frame and unit of the getter that returns it (the scene's frame has Z up in vxhost).
struct TVxVector3 {
    float X, Y, Z;
};
static_assert(sizeof(TVxVector3) == 12);
static_assert(offsetof(TVxVector3, X) == 0);
static_assert(offsetof(TVxVector3, Y) == 4);
static_assert(offsetof(TVxVector3, Z) == 8);
// Rates about the three axes, in the unit of the getter that returns it.
struct TVxRotation3 {
    float Yaw, Pitch, Roll;
};
static_assert(sizeof(TVxRotation3) == 12);
static_assert(offsetof(TVxRotation3, Yaw) == 0);
static_assert(offsetof(TVxRotation3, Pitch) == 4);
static_assert(offsetof(TVxRotation3, Roll) == 8);
// Bit i set: light i is on; bits 0 to 16 are named (LightNames).
using TVxLightSet = std::uint32_t;
// The lights' names, indexed by bit number: the plug-in writes them in its log, vxhost reads them in
// scenario and replay files.
inline constexpr std::array<std::u16string_view, 17> LightNames{
    u"MainRed",       u"MainYellow", u"MainGreen",    u"StraightRed",   u"StraightYellow", u"StraightGreen",
    u"RightRed",      u"RightYellow", u"RightGreen",  u"LeftRed",       u"LeftYellow",     u"LeftGreen",
    u"LeftIndicator", u"RightIndicator", u"BrakeLight", u"HighBeam",    u"LowBeam",
};

// An instance of the scene.
struct IVxObject : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x01}};
    using Base = IVxUnknown;
    // [any thread] Equal identities: the same instance. Event 148 compares the triggering object's
    // with the driven instance's.
    virtual std::int64_t GetIdentity() = 0;

protected:
    ~IVxObject() = default;
};

// A car instance's 3D model or its trailer; its name is asked in the log callback.
struct IVxThreeDeeStudio : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x02}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;  // [step thread]
    // [step thread] The same name written into the caller's text, name lent; a host that keeps the name
    // overrides it to spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxThreeDeeStudio() = default;
};

// A road; its name is asked in the log callback and when logging starts.
struct IVxRoad : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x03}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;  // [step thread]
    // [step thread] The same name written into the caller's text, name lent; a host that keeps the name
    // overrides it to spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxRoad() = default;
};

// A car instance. The plug-in asks the getters in its log callback, each at the moment its value is
// written; GetRoad also when logging starts. Units as the names say or as noted.
struct IVxCarInstance : IVxObject {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x04}};
    using Base = IVxObject;

    virtual VxPtr<IVxThreeDeeStudio> GetModel() = 0;  // [step thread] Result owned; nil without a model
    virtual std::int32_t GetInstanceID() = 0;  // [step thread] vxhost: the scenario's id, as GetIdentity
    virtual std::u16string GetDescription() = 0;  // [step thread] empty when there is none
    virtual TVxVector3 GetPosition() = 0;  // [step thread] metres
    // Radians (vxhost: yaw atan2 of the heading, pitch and roll atan of the road's two slopes).
    virtual double GetYawAngle() = 0;  // [step thread]
    virtual double GetPitchAngle() = 0;  // [step thread]
    virtual double GetRollAngle() = 0;  // [step thread]
    virtual TVxVector3 GetDirection() = 0;  // [step thread] unit vector along the heading
    virtual double GetRPM() = 0;  // [step thread] revolutions per minute
    virtual std::int32_t GetGearNumber() = 0;  // [step thread] vxhost: 0 when standing, else 1 to 6
    virtual TVxVector3 GetSpeedVector() = 0;  // [step thread] m/s
    virtual double GetSpeedInKmPerHour() = 0;  // [step thread]
    virtual double GetSpeedInMetresPerSecond() = 0;  // [step thread]
    virtual TVxVector3 GetLocalAcceleration() = 0;  // [step thread] m/s², in the car's frame (vxhost: X along, Y across)
    virtual TVxRotation3 GetRotationalSpeed() = 0;  // [step thread] rad/s
    virtual TVxRotation3 GetRotationalAcceleration() = 0;  // [step thread] rad/s²
    virtual double GetDistanceTravelled() = 0;  // [step thread] metres (vxhost: since the drive began)
    virtual double GetSteering() = 0;  // [step thread] on the host's own scale (vxhost: its keyframes' number)
    virtual float GetSteeringVelocity() = 0;  // [step thread] steering per second
    virtual float GetTurningCurvature() = 0;  // [step thread] 1/m
    // Pedals, 0 released to 1 full (vxhost passes its keyframes' numbers unchecked).
    virtual double GetThrottle() = 0;  // [step thread]
    virtual double GetBrake() = 0;  // [step thread]
    virtual TVxLightSet GetLightState() = 0;  // [step thread]
    virtual bool GetAutomaticControl() = 0;  // [step thread] true: automatic, false: manual
    virtual double GetDragForce() = 0;  // [step thread] newtons
    virtual double GetMass() = 0;  // [step thread] kilograms
    virtual double GetWheelBase() = 0;  // [step thread] metres
    virtual VxPtr<IVxThreeDeeStudio> GetTrailer() = 0;  // [step thread] Result owned; nil without a trailer
    // The car's numbers for its trailer: radians, radians, metres (vxhost: 0 without a trailer).
    virtual double GetTrailerAngle() = 0;  // [step thread]
    virtual double GetTrailerPitchAngle() = 0;  // [step thread]
    virtual double GetTrailerWheelbase() = 0;  // [step thread]
    virtual bool GetInIntersection() = 0;  // [step thread]
    virtual VxPtr<IVxRoad> GetRoad() = 0;  // [step thread] Result owned; nil when the car is on no road
    // Metres; offsets are positive to the right (vxhost). Asked also when the car is on no road.
    virtual double GetDistanceAlongRoad() = 0;  // [step thread]
    virtual double GetDistanceToLeftBorder() = 0;  // [step thread]
    virtual double GetDistanceToRightBorder() = 0;  // [step thread]
    virtual double GetCarriagewayWidth() = 0;  // [step thread]
    virtual double GetOffsetFromRoadCenter() = 0;  // [step thread]
    virtual double GetOffsetFromLaneCenter() = 0;  // [step thread]
    // Rise per metre, along the road and to its right.
    virtual double GetRoadLongitudinalSlope() = 0;  // [step thread]
    virtual double GetRoadLateralSlope() = 0;  // [step thread]
    virtual std::int32_t GetLaneNumber() = 0;  // [step thread] vxhost: from 1, the leftmost lane in the road's direction
    virtual TVxVector3 GetLaneDirection() = 0;  // [step thread] unit vector
    virtual float GetLaneCurvature() = 0;  // [step thread] 1/m
    // [step thread] The description written into the caller's text, description lent (see
    // ReadName). These forms come after the getters, so that the getters' order stays as it was.
    virtual void ReadDescription(TVxText& description) { description.Assign(GetDescription()); }
    // GetModel, GetTrailer and GetRoad asked only whether they yield an object, for a caller that
    // keeps nothing: one host operation each, as the getter, without a counted reference for a
    // host that overrides them.
    virtual bool HasModel() { return static_cast<bool>(GetModel()); }  // [step thread]
    virtual bool HasTrailer() { return static_cast<bool>(GetTrailer()); }  // [step thread]
    virtual bool HasRoad() { return static_cast<bool>(GetRoad()); }  // [step thread]

protected:
    ~IVxCarInstance() = default;
};

// A waypoint, lent with event 148 for its call; the plug-in does not ask its name.
struct IVxWaypoint : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x05}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;  // [any thread]
    // [any thread] The same name written into the caller's text, name lent; a host that keeps the name
    // overrides it to spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxWaypoint() = default;
};

// A scenario, lent with events 57 and 58 for their calls; the plug-in does not ask its name.
struct IVxScenarioClass : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x06}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;  // [step thread]
    // [step thread] The same name written into the caller's text, name lent; a host that keeps the name
    // overrides it to spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxScenarioClass() = default;
};

struct IVxDrivingContext : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x07}};
    using Base = IVxUnknown;
    // [any thread] The instance the user drives, result owned; nil when nobody does (vxhost: after
    // event 56). The answer may change between two calls. Event 148 asks it.
    virtual VxPtr<IVxObject> GetDrivenInstance() = 0;

protected:
    ~IVxDrivingContext() = default;
};

struct IVxMainForm : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x08}};
    using Base = IVxUnknown;
    // [any thread] Result owned; nil when the host has no driving context: then nobody drives.
    // Event 148 asks it.
    virtual VxPtr<IVxDrivingContext> GetDrivingContext() = 0;
    // Bracket a plug-in's modal dialog. They nest; a host left in modal state would stop answering
    // its user, so every enter needs its leave (vxhost counts a stray leave).
    virtual void EnterModalState() = 0;  // [step thread]
    virtual void LeaveModalState() = 0;  // [step thread]

protected:
    ~IVxMainForm() = default;
};

// The host's log server. At every step while at least one callback is started, it reports each
// instance that a started callback's options select to every started callback and every listener
// (signature TLogCallback), each method once per instance even when it is in both sets; listeners
// alone get nothing. Reports never come inside a call to the server (vxhost: after the step's
// event 70). Both sets match methods by value (TMethod), so a method built afresh stands for the
// one given; the methods and arrays handed over are lent, and the server keeps copies.
struct IVxLogServer : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x09}};
    using Base = IVxUnknown;
    // [step thread] callback lent. Radius in metres (TLogExportOption). A callback already started
    // keeps its first options and radius.
    virtual void StartLog(const TMethod& callback, TLogExportOptionSet options, double radius) = 0;
    // [step thread], also from UnloadPlugin; callback lent. One not started is ignored.
    virtual void StopLog(const TMethod& callback) = 0;
    // listeners lent. Adding a method already there, or removing one that is not, changes nothing.
    virtual void AddLogListeners(std::span<const TMethod> listeners) = 0;  // [step thread]
    virtual void RemoveLogListeners(std::span<const TMethod> listeners) = 0;  // [step thread], also from UnloadPlugin

protected:
    ~IVxLogServer() = default;
};

// A scenario event and the plug-in entries it carries, in the order they were added. The plug-in
// calls it between events 99 and 100.
struct IVxEvent : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x0A}};
    using Base = IVxUnknown;
    virtual std::int32_t GetPluginEventCount() = 0;  // [ui thread] 0 when it carries none
    // [ui thread] Index 0 to count - 1 (vxhost raises beyond). The entry's Data is lent by the event,
    // valid while it keeps the entry.
    virtual PluginEventType GetPluginEvent(std::int32_t index) = 0;
    // [ui thread] Appends an entry of size bytes at data, which may be null for none (vxhost raises
    // for a negative size or null data with bytes); name lent, data lent for as long as the entry
    // stands: whether the host copies the bytes is its own (vxhost does), so data must outlive the entry.
    virtual void AddPluginEvent(const std::u16string& name, const void* data, std::int32_t size) = 0;
    // [ui thread] name lent. Every entry of the name; none is no error.
    virtual void RemovePluginEvent(const std::u16string& name) = 0;

protected:
    ~IVxEvent() = default;
};

// The host's services, found through ApplicationServices (PluginCore.h). vxhost gives each nil or
// empty answer below when it runs no drive (vxhost info).
struct IVxApplicationServices : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x0B}};
    using Base = IVxUnknown;
    // [any thread] Result owned; nil when the host has none. Asked at LoadPlugin.
    virtual VxPtr<IVxLogServer> GetLogServer() = 0;
    // [any thread] handler lent: the host keeps a copy. From LoadPlugin and UnloadPlugin. The host
    // calls the handler at each firing of the code, in registration order; unregistering takes back
    // the first registration equal in code and method (by value), and one not registered is ignored.
    virtual void RegisterEventHandler(std::uint8_t eventCode, const TMethod& handler) = 0;
    virtual void UnregisterEventHandler(std::uint8_t eventCode, const TMethod& handler) = 0;  // [any thread] handler lent
    // [any thread] command lent: the host copies the record. From LoadPlugin and UnloadPlugin. A
    // command fires event 148 under its name. vxhost: a record of a name already there replaces it;
    // an unknown name is ignored.
    virtual void RegisterWaypointCommand(const TWaypointCommandAttribute& command) = 0;
    virtual void UnregisterWaypointCommand(const std::u16string& name) = 0;  // [any thread] name lent
    // [any thread] Result owned; nil when the host has none. Event 148 asks it, and TimeStep.
    virtual VxPtr<IVxMainForm> GetMainForm() = 0;
    // [step thread] Without a final separator (vxhost: absolute); empty when the host has none.
    virtual std::u16string GetDataFolder() = 0;
    // [step thread] Result owned; nil when the host has none. The plug-in asks for one before its dialog.
    virtual VxPtr<IVxUnknown> GetCurrentContext() = 0;

protected:
    ~IVxApplicationServices() = default;
};

}  // namespace Vx
