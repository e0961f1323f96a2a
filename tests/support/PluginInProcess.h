// The plug-in loaded in-process into the recording test host: what the fixtures of the in-process
// suites (export, logging control, reliability, the window tests) start from and add their own to.
#pragma once

#include <filesystem>
#include <optional>

#include "tests/support/PluginAccess.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScratchFolder.h"

namespace TestHost {

using A = VelomarkPluginMain::TVelomarkPluginTestAccess;

// How the host is set up before the plug-in loads.
struct PluginSetup {
    // The host's data folder: a fresh scratch folder of this name prefix (removed after the unload);
    // none: the recording host's own default.
    const char* scratchDataFolder = nullptr;
    // False: the host gives no log server while the plug-in loads.
    bool logServer = true;
};

class PluginInProcess {
public:
    // Loads the plug-in into the host set up so; the journal starts empty.
    explicit PluginInProcess(const PluginSetup& setup = {});
    // The same with a data folder of the test's own.
    explicit PluginInProcess(const std::filesystem::path& dataFolder);
    // Unloads the plug-in unless Unload did.
    ~PluginInProcess();
    PluginInProcess(const PluginInProcess&) = delete;
    PluginInProcess& operator=(const PluginInProcess&) = delete;

    VelomarkPluginMain::TVelomarkPlugin& plugin() { return A::Plugin(); }
    // The data folder the host gives (empty: the recording host's default).
    const std::filesystem::path& DataFolder() const { return dataFolder_; }

    // Unloads the plug-in now (for a fixture whose own members must outlive the object), whatever a
    // test left behind in the journal (an observer, faults): the next test starts without an object.
    void Unload();

    RecordingHost host;

private:
    void Load(bool logServer);

    std::optional<ScratchFolder> scratch_;
    std::filesystem::path dataFolder_;
    bool loaded_ = false;
};

}  // namespace TestHost
