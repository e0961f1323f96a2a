// The three routines every plug-in library exports, and the symbol names a host looks them up by.
// A plug-in's main unit is named after its library: library "Foo" exports FooPluginMain::LoadPlugin.
// The names are the C++ (Itanium ABI) names of those routines, as both sides are built with the same
// compiler and standard library.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Vx {

// [any thread] title, version and vendor lent: fills them in with the plug-in's. It needs no
// plug-in object, so a host may call it at any time (vxhost: before LoadPlugin).
using TRegisterUserPluginRoutine = void(std::u16string& title, std::u16string& version, std::u16string& vendor);
// [any thread] Load and unload come while the host fires no event (threads: VxEvents.h). A raise out
// of LoadPlugin means the load failed (vxhost reports it and drives nothing); after a raise out of
// UnloadPlugin it may be called again.
using TLoadPluginRoutine = void();
using TUnloadPluginRoutine = void();

// The routines' names, in the order a host calls them first.
inline constexpr std::array<std::string_view, 3> PluginRoutines{"RegisterUserPlugin", "LoadPlugin", "UnloadPlugin"};

inline std::string PluginMainUnit(std::string_view libraryName) { return std::string(libraryName) + "PluginMain"; }

// The symbol of routine in namespace unit; routine is one of PluginRoutines.
inline std::string PluginEntrySymbol(std::string_view unit, std::string_view routine) {
    std::string symbol = "_ZN" + std::to_string(unit.size()) + std::string(unit) + std::to_string(routine.size()) +
                         std::string(routine) + "E";
    if (routine == "RegisterUserPlugin")
        symbol += "RNSt7__cxx1112basic_stringIDsSt11char_traitsIDsESaIDsEEES6_S6_";
    else
        symbol += "v";
    return symbol;
}

}  // namespace Vx
