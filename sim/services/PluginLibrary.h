// A plug-in library loaded by file name, with its three routines found the way the host finds them.
#pragma once

#include <string>

#include "VxPluginEntry.h"
#include "platform/DynamicLibrary.h"

namespace VxHost {

class PluginLibrary {
public:
    // Loads the library and finds its three routines; false with a one-line reason otherwise.
    [[nodiscard]] bool Open(const std::string& path, std::string& error);

    Vx::TRegisterUserPluginRoutine* RegisterUserPlugin = nullptr;
    Vx::TLoadPluginRoutine* LoadPlugin = nullptr;
    Vx::TUnloadPluginRoutine* UnloadPlugin = nullptr;

    // RegisterUserPlugin, then LoadPlugin; false with a one-line reason when LoadPlugin raised.
    [[nodiscard]] bool Start(const std::string& path, std::string& error);
    std::u16string title, version, vendor;  // as RegisterUserPlugin gave them

private:
    Platform::DynamicLibrary library_;
};

// "libVelomark.so", "Velomark.dll" -> "Velomark"
std::string PluginLibraryName(const std::string& path);

// The plug-in file beside the host program (as built, and on Windows as shipped), else the one in the
// library folder of the installed tree the program is in.
std::string DefaultPluginPath();

}  // namespace VxHost
