// The host's interfaces as plug-ins see them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "VxMethod.h"
#include "VxRecords.h"
#include "VxText.h"
#include "VxUnknown.h"

namespace Vx {

struct TVxVector3 {
    float X, Y, Z;
};
struct TVxRotation3 {
    float Yaw, Pitch, Roll;
};
using TVxLightSet = std::uint32_t;  // bit i set: light i is on

struct IVxObject : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x01}};
    using Base = IVxUnknown;
    virtual std::int64_t GetIdentity() = 0;

protected:
    ~IVxObject() = default;
};

struct IVxThreeDeeStudio : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x02}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;
    // The same name written into the caller's text; a host that keeps the name overrides it to
    // spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxThreeDeeStudio() = default;
};

struct IVxRoad : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x03}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;
    // The same name written into the caller's text; a host that keeps the name overrides it to
    // spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxRoad() = default;
};

struct IVxCarInstance : IVxObject {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x04}};
    using Base = IVxObject;

    virtual VxPtr<IVxThreeDeeStudio> GetModel() = 0;
    virtual std::int32_t GetInstanceID() = 0;
    virtual std::u16string GetDescription() = 0;
    virtual TVxVector3 GetPosition() = 0;
    virtual double GetYawAngle() = 0;
    virtual double GetPitchAngle() = 0;
    virtual double GetRollAngle() = 0;
    virtual TVxVector3 GetDirection() = 0;
    virtual double GetRPM() = 0;
    virtual std::int32_t GetGearNumber() = 0;
    virtual TVxVector3 GetSpeedVector() = 0;
    virtual double GetSpeedInKmPerHour() = 0;
    virtual double GetSpeedInMetresPerSecond() = 0;
    virtual TVxVector3 GetLocalAcceleration() = 0;
    virtual TVxRotation3 GetRotationalSpeed() = 0;
    virtual TVxRotation3 GetRotationalAcceleration() = 0;
    virtual double GetDistanceTravelled() = 0;
    virtual double GetSteering() = 0;
    virtual float GetSteeringVelocity() = 0;
    virtual float GetTurningCurvature() = 0;
    virtual double GetThrottle() = 0;
    virtual double GetBrake() = 0;
    virtual TVxLightSet GetLightState() = 0;
    virtual bool GetAutomaticControl() = 0;
    virtual double GetDragForce() = 0;
    virtual double GetMass() = 0;
    virtual double GetWheelBase() = 0;
    virtual VxPtr<IVxThreeDeeStudio> GetTrailer() = 0;
    virtual double GetTrailerAngle() = 0;
    virtual double GetTrailerPitchAngle() = 0;
    virtual double GetTrailerWheelbase() = 0;
    virtual bool GetInIntersection() = 0;
    virtual VxPtr<IVxRoad> GetRoad() = 0;
    virtual double GetDistanceAlongRoad() = 0;
    virtual double GetDistanceToLeftBorder() = 0;
    virtual double GetDistanceToRightBorder() = 0;
    virtual double GetCarriagewayWidth() = 0;
    virtual double GetOffsetFromRoadCenter() = 0;
    virtual double GetOffsetFromLaneCenter() = 0;
    virtual double GetRoadLongitudinalSlope() = 0;
    virtual double GetRoadLateralSlope() = 0;
    virtual std::int32_t GetLaneNumber() = 0;
    virtual TVxVector3 GetLaneDirection() = 0;
    virtual float GetLaneCurvature() = 0;
    // The description written into the caller's text (see ReadName). These forms come after the
    // getters, so that the getters' order stays as it was.
    virtual void ReadDescription(TVxText& description) { description.Assign(GetDescription()); }
    // GetModel, GetTrailer and GetRoad asked only whether they yield an object, for a caller that
    // keeps nothing: one host operation each, as the getter, without a counted reference for a
    // host that overrides them.
    virtual bool HasModel() { return static_cast<bool>(GetModel()); }
    virtual bool HasTrailer() { return static_cast<bool>(GetTrailer()); }
    virtual bool HasRoad() { return static_cast<bool>(GetRoad()); }

protected:
    ~IVxCarInstance() = default;
};

struct IVxWaypoint : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x05}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;
    // The same name written into the caller's text; a host that keeps the name overrides it to
    // spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxWaypoint() = default;
};

struct IVxScenarioClass : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x06}};
    using Base = IVxUnknown;
    virtual std::u16string GetName() = 0;
    // The same name written into the caller's text; a host that keeps the name overrides it to
    // spare the copy. One host operation, as GetName.
    virtual void ReadName(TVxText& name) { name.Assign(GetName()); }

protected:
    ~IVxScenarioClass() = default;
};

struct IVxDrivingContext : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x07}};
    using Base = IVxUnknown;
    virtual VxPtr<IVxObject> GetDrivenInstance() = 0;

protected:
    ~IVxDrivingContext() = default;
};

struct IVxMainForm : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x08}};
    using Base = IVxUnknown;
    virtual VxPtr<IVxDrivingContext> GetDrivingContext() = 0;
    virtual void EnterModalState() = 0;
    virtual void LeaveModalState() = 0;

protected:
    ~IVxMainForm() = default;
};

// The host's log server. While a callback is started it calls it (signature TLogCallback) for each
// instance it reports; listeners are called the same way.
struct IVxLogServer : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x09}};
    using Base = IVxUnknown;
    virtual void StartLog(const TMethod& callback, TLogExportOptionSet options, double radius) = 0;
    virtual void StopLog(const TMethod& callback) = 0;
    virtual void AddLogListeners(std::span<const TMethod> listeners) = 0;
    virtual void RemoveLogListeners(std::span<const TMethod> listeners) = 0;

protected:
    ~IVxLogServer() = default;
};

// A scenario event and the plug-in entries it carries.
struct IVxEvent : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x0A}};
    using Base = IVxUnknown;
    virtual std::int32_t GetPluginEventCount() = 0;
    virtual PluginEventType GetPluginEvent(std::int32_t index) = 0;
    virtual void AddPluginEvent(const std::u16string& name, const void* data, std::int32_t size) = 0;
    virtual void RemovePluginEvent(const std::u16string& name) = 0;

protected:
    ~IVxEvent() = default;
};

struct IVxApplicationServices : IVxUnknown {
    static constexpr TGUID IID{0x6A3F1C20, 0x41D2, 0x4E8B, {0x9C, 0x11, 0x2B, 0x7E, 0x50, 0x01, 0xA0, 0x0B}};
    using Base = IVxUnknown;
    virtual VxPtr<IVxLogServer> GetLogServer() = 0;
    virtual void RegisterEventHandler(std::uint8_t eventCode, const TMethod& handler) = 0;
    virtual void UnregisterEventHandler(std::uint8_t eventCode, const TMethod& handler) = 0;
    virtual void RegisterWaypointCommand(const TWaypointCommandAttribute& command) = 0;
    virtual void UnregisterWaypointCommand(const std::u16string& name) = 0;
    virtual VxPtr<IVxMainForm> GetMainForm() = 0;
    virtual std::u16string GetDataFolder() = 0;  // no final separator
    virtual VxPtr<IVxUnknown> GetCurrentContext() = 0;

protected:
    ~IVxApplicationServices() = default;
};

}  // namespace Vx
