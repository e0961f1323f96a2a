// The exit statuses of vxhost.
#pragma once

namespace VxHost {

inline constexpr int ExitCallbackRaised = 1;   // a plug-in callback raised, or a file could not be saved
inline constexpr int ExitInvalidInput = 2;     // a scenario, an event or an item that is not there
inline constexpr int ExitPluginLoadFailed = 3;

}  // namespace VxHost
