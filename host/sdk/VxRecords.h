// Plain records that cross between the host and its plug-ins. Host and plug-in are built apart, so
// each record's size and field offsets are checked below it, as x86-64 Linux and Windows both lay
// them out; a std::u16string counts at the 32 bytes of libstdc++, which both sides are built with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "VxUnknown.h"

namespace Vx {

struct IVxObject;

// A waypoint command as a plug-in offers it: its name and the host's own fields. Plain bytes, so
// that a plug-in can clear the whole record before it fills it. RegisterWaypointCommand is lent it
// and takes a copy, so the plug-in may reuse the record at once.
struct TWaypointCommandAttribute {
    static constexpr std::size_t NameCapacity = 32;  // characters, the terminating NUL included
    char16_t Name[NameCapacity];
    bool Enabled;
    std::uint8_t HostFields[31];  // the host's; a plug-in leaves them cleared
};
static_assert(sizeof(TWaypointCommandAttribute) == 96);
static_assert(offsetof(TWaypointCommandAttribute, Name) == 0);
static_assert(offsetof(TWaypointCommandAttribute, Enabled) == 64);
static_assert(offsetof(TWaypointCommandAttribute, HostFields) == 65);
static_assert(std::is_trivially_copyable_v<TWaypointCommandAttribute>);

// Replaces the record's name; the unused characters of the field are cleared.
inline void SetWaypointCommandName(TWaypointCommandAttribute& attr, std::u16string_view name) {
    if (name.size() >= TWaypointCommandAttribute::NameCapacity)
        throw std::length_error("waypoint command name too long");
    std::fill(std::begin(attr.Name), std::end(attr.Name), u'\0');
    name.copy(attr.Name, name.size());
}

inline std::u16string WaypointCommandName(const TWaypointCommandAttribute& attr) {
    std::u16string_view all(attr.Name, TWaypointCommandAttribute::NameCapacity);
    return std::u16string(all.substr(0, all.find(u'\0')));
}

// One fired waypoint command: its name and the object that triggered it. The remaining fields
// are the host's (vxhost: the waypoint's place in its road's list and its distance along the road,
// in metres).
struct WaypointCommandInfoType {
    std::u16string CommandName;  // as registered
    VxPtr<IVxObject> TriggeringObject;  // the instance that passed the waypoint, owned by the array
    std::int32_t WaypointIndex = 0;
    double DistanceAlongRoad = 0.0;
};
static_assert(sizeof(WaypointCommandInfoType) == 56);
static_assert(offsetof(WaypointCommandInfoType, CommandName) == 0);
static_assert(offsetof(WaypointCommandInfoType, TriggeringObject) == 32);
static_assert(offsetof(WaypointCommandInfoType, WaypointIndex) == 40);
static_assert(offsetof(WaypointCommandInfoType, DistanceAlongRoad) == 48);
using WaypointCommandInfoArray = std::vector<WaypointCommandInfoType>;

// Identity record that accompanies each report of the log server; byte 0 is the instance's kind.
struct TLogInstanceIdInformation {
    std::uint8_t Kind;  // vxhost: the kind the scenario gives the instance
    std::uint8_t Reserved[3];
    std::int32_t InstanceIndex;  // vxhost: the instance's place in the scene, from 0
};
static_assert(sizeof(TLogInstanceIdInformation) == 8);
static_assert(offsetof(TLogInstanceIdInformation, Kind) == 0);
static_assert(offsetof(TLogInstanceIdInformation, Reserved) == 1);
static_assert(offsetof(TLogInstanceIdInformation, InstanceIndex) == 4);

// The options of the log server, as bit numbers of TLogExportOptionSet. Without a driven instance
// only leoAllInstances selects anything.
enum class TLogExportOption : std::uint8_t {
    leoAllInstances = 0,  // every instance of the scene
    leoDrivenInstance = 1,  // the driven instance
    leoWithinRadius = 2,  // instances within the radius (metres) of the driven one's position, it included
};

// A set of TLogExportOption in one byte.
struct TLogExportOptionSet {
    std::uint8_t Bits = 0;

    static constexpr TLogExportOptionSet Of(TLogExportOption o) noexcept {
        return TLogExportOptionSet{static_cast<std::uint8_t>(1u << static_cast<unsigned>(o))};
    }
    constexpr bool Contains(TLogExportOption o) const noexcept {
        return (Bits >> static_cast<unsigned>(o)) & 1u;
    }
    friend constexpr bool operator==(TLogExportOptionSet, TLogExportOptionSet) = default;
};
static_assert(sizeof(TLogExportOptionSet) == 1);
static_assert(offsetof(TLogExportOptionSet, Bits) == 0);

// One plug-in entry of a scenario event: its name and the data the plug-in stored with it. Data
// holds Size bytes (Data may be null when Size is 0), lent by the event (IVxEvent::GetPluginEvent).
struct PluginEventType {
    std::u16string Name;
    const void* Data = nullptr;
    std::int32_t Size = 0;
};
static_assert(sizeof(PluginEventType) == 48);
static_assert(offsetof(PluginEventType, Name) == 0);
static_assert(offsetof(PluginEventType, Data) == 32);
static_assert(offsetof(PluginEventType, Size) == 40);

}  // namespace Vx
