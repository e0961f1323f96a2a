/*
 * Takes a plug-in through registration, load and unload without running a drive, and prints the
 * host's registration counts after the load and again after the unload.
 */
#include "sim/app/InfoCommand.h"

#include "platform/Utf.h"
#include "sim/services/HostApplication.h"
#include "sim/services/PluginLibrary.h"
#include "sim/text/OneLine.h"

namespace VxHost {

ExitStatus RunInfo(const std::string& pluginPath, std::ostream& out, std::ostream& err) {
    PluginLibrary plugin;
    std::string error;
    if (!plugin.Open(pluginPath, error)) {
        return Failure(err, ExitStatus::PluginLoadFailed, error);
    }
    auto app = Vx::VxMake<HostApplication>(err);
    // Installed before the first call into the plug-in. Being declared last, the services are
    // destroyed first, then the host, then the library.
    InstalledServices services(*app);

    std::u16string title, version, vendor;
    plugin.RegisterUserPlugin(title, version, vendor);
    out << "Title:   " << ShownValue(Platform::ToUtf8(title)) << "\n"
        << "Version: " << ShownValue(Platform::ToUtf8(version)) << "\n"
        << "Vendor:  " << ShownValue(Platform::ToUtf8(vendor)) << "\n";

    plugin.LoadPlugin();
    out << "Loaded: " << app->EventHandlers().size() << " event handlers, " << app->WaypointCommands().size()
        << " waypoint commands registered\n";
    plugin.UnloadPlugin();
    // Counts above zero are registrations the unload did not take back; they are shown but leave
    // the status at Success.
    out << "Unloaded: " << app->EventHandlers().size() << " event handlers, " << app->WaypointCommands().size()
        << " waypoint commands left\n";
    return ReportWritten(out, err, ExitStatus::Success, "the plug-in's description is lost");
}

}  // namespace VxHost
