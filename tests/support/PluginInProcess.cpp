/*
 * Sets up the host's data folder, loads the plug-in, and on unload removes what a test left in the
 * journal before the plug-in makes its last host calls.
 */
#include "tests/support/PluginInProcess.h"

namespace TestHost {

PluginInProcess::PluginInProcess(const PluginSetup& setup) {
    if (setup.scratchDataFolder) {
        scratch_.emplace(setup.scratchDataFolder);
        dataFolder_ = scratch_->Path();
        // Must be set before Load, so that the plug-in finds this folder if it asks while loading.
        host.app->dataFolder = dataFolder_.u16string();
    }
    Load(setup.logServer);
}

PluginInProcess::PluginInProcess(const std::filesystem::path& dataFolder) : dataFolder_(dataFolder) {
    host.app->dataFolder = dataFolder_.u16string();
    Load(true);
}

void PluginInProcess::Load(bool logServer) {
    if (!logServer) host.journal->SetFault("GetLogServer", Fault::Nil);
    VelomarkPluginMain::LoadPlugin();
    loaded_ = true;
    // The log server fault covers the load only; later GetLogServer calls yield the server again.
    host.journal->ClearFaults();
    host.journal->Clear();
}

PluginInProcess::~PluginInProcess() { Unload(); }

void PluginInProcess::Unload() {
    if (!loaded_) return;
    // Cleared first, so the destructor does nothing after an explicit Unload.
    loaded_ = false;
    host.journal->SetObserver(nullptr);
    host.journal->ClearFaults();
    VelomarkPluginMain::UnloadPlugin();
}

}  // namespace TestHost
