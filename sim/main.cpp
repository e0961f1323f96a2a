// vxhost: a reference host that loads a plug-in library and drives it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/Utf.h"
#include "sim/HostApplication.h"
#include "sim/PluginLibrary.h"

namespace {

constexpr int ExitPluginLoadFailed = 3;

int RunInfo(const std::string& pluginPath) {
    VxHost::PluginLibrary plugin;
    std::string error;
    if (!plugin.Open(pluginPath, error)) {
        std::cerr << "vxhost: " << error << "\n";
        return ExitPluginLoadFailed;
    }
    auto app = Vx::VxMake<VxHost::HostApplication>();
    // Set before a plug-in routine runs: what LoadPlugin registers through these services lands in
    // app, and the counts below read it there.
    Vx::ApplicationServices = Vx::VxPtr<Vx::IVxUnknown>(app.get());

    std::u16string title, version, vendor;
    plugin.RegisterUserPlugin(title, version, vendor);
    std::cout << "Title:   " << Platform::ToUtf8(title) << "\n"
              << "Version: " << Platform::ToUtf8(version) << "\n"
              << "Vendor:  " << Platform::ToUtf8(vendor) << "\n";

    plugin.LoadPlugin();
    std::cout << "Loaded: " << app->EventHandlers().size() << " event handlers, " << app->WaypointCommands().size()
              << " waypoint commands registered\n";
    plugin.UnloadPlugin();
    // Counted again after UnloadPlugin, app shows what the plug-in did not take back; both counts
    // are 0 when it removed everything it had registered.
    std::cout << "Unloaded: " << app->EventHandlers().size() << " event handlers, "
              << app->WaypointCommands().size() << " waypoint commands left\n";

    // Drops the global reference while plugin is still open. The locals then go in reverse order,
    // the reference to app before plugin.
    Vx::ApplicationServices = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"vxhost: the reference host for driving-simulation plug-ins"};
    cli.require_subcommand(1);

    std::string pluginPath = VxHost::DefaultPluginPath();
    auto* info = cli.add_subcommand("info", "Load a plug-in and print its title, version and vendor");
    info->add_option("--plugin", pluginPath, "Plug-in library file (default: the one built beside vxhost)");

    // Expands to a return from main on a parse error, and on --help too, so the code below runs
    // only after a good parse.
    CLI11_PARSE(cli, argc, argv);

    try {
        if (*info) return RunInfo(pluginPath);
    } catch (const std::exception& e) {
        std::cerr << "vxhost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
