/*
 * Finds the plug-in file, loads it and binds its three routines. Open builds the symbol names from
 * the file name, so a renamed library is searched for under other names. Start needs a successful
 * Open first, because the routine pointers are null until then.
 */
#include "sim/services/PluginLibrary.h"

#include <exception>
#if !defined(_WIN32)
#  include <filesystem>
#  include <system_error>
#endif

#include "platform/ExecutablePath.h"

namespace VxHost {

std::string PluginLibraryName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, so "libVelomark.so.1" also gives "Velomark"; the size test below
    // keeps a bare "lib" from becoming empty.
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    if (name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
    return name;
}

std::string DefaultPluginPath() {
#if defined(_WIN32)
    return Platform::ExecutableDirectory() + "\\Velomark.dll";
#else
    const std::string beside = Platform::ExecutableDirectory() + "/libVelomark.so";
#  if defined(VXHOST_INSTALLED_PLUGIN_DIR)
    // An installed vxhost keeps the plug-in in the tree's library folder, found relative to the
    // program so the tree may be moved.
    std::error_code ignored;
    // With an error_code, exists gives false for a failed check instead of throwing. When neither
    // file is found, the path beside the program is returned, and Open then names it in its error.
    if (!std::filesystem::exists(beside, ignored)) {
        const std::string installed =
            Platform::ExecutableDirectory() + "/" VXHOST_INSTALLED_PLUGIN_DIR "/libVelomark.so";
        if (std::filesystem::exists(installed, ignored)) return installed;
    }
#  endif
    return beside;
#endif
}

bool PluginLibrary::Open(const std::string& path, std::string& error) {
    std::string reason;
    if (!library_.Load(path, reason)) {
        error = "cannot load plug-in " + path + ": " + reason;
        return false;
    }
    const std::string unit = Vx::PluginMainUnit(PluginLibraryName(path));
    auto find = [&](const char* routine) -> void* {
        void* p = library_.Find(Vx::PluginEntrySymbol(unit, routine), reason);
        if (!p) error = "plug-in " + path + " has no routine " + unit + "::" + routine + ": " + reason;
        return p;
    };
    void* reg = find("RegisterUserPlugin");
    // Each search runs only if the one before succeeded, so error names the first missing routine
    // and unload is set only when all three were found.
    void* load = reg ? find("LoadPlugin") : nullptr;
    void* unload = load ? find("UnloadPlugin") : nullptr;
    if (!unload) {
        library_.Unload();
        return false;
    }
    RegisterUserPlugin = reinterpret_cast<Vx::TRegisterUserPluginRoutine*>(reg);
    LoadPlugin = reinterpret_cast<Vx::TLoadPluginRoutine*>(load);
    UnloadPlugin = reinterpret_cast<Vx::TUnloadPluginRoutine*>(unload);
    return true;
}

bool PluginLibrary::Start(const std::string& path, std::string& error) {
    RegisterUserPlugin(title, version, vendor);
    try {
        LoadPlugin();
    } catch (const std::exception& e) {
        error = "plug-in " + path + " failed to load: " + e.what();
        return false;
    }
    return true;
}

}  // namespace VxHost
