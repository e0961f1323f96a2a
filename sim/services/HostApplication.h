// The host's application services: event and waypoint-command registries and the services a
// plug-in asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PluginCore.h"
#include "VxFireEvent.h"
#include "VxImplements.h"
#include "sim/services/CallbackErrors.h"

namespace VxHost {

class HostApplication final : public Vx::VxImplements<Vx::IVxApplicationServices> {
public:
    struct EventHandler {
        std::uint8_t code;
        Vx::TMethod method;
    };

    // An exception out of the plug-in is reported on reports.
    explicit HostApplication(std::ostream& reports = std::cerr) : errors_(reports) {}

    const std::vector<EventHandler>& EventHandlers() const noexcept { return handlers_; }
    const std::vector<Vx::TWaypointCommandAttribute>& WaypointCommands() const noexcept { return commands_; }
    bool HasWaypointCommand(const std::u16string& name) const;

    void SetLogServer(Vx::VxPtr<Vx::IVxLogServer> server) { logServer_ = std::move(server); }
    void SetMainForm(Vx::VxPtr<Vx::IVxMainForm> form) { mainForm_ = std::move(form); }
    void SetDataFolder(std::u16string folder) { dataFolder_ = std::move(folder); }
    void SetCurrentContext(Vx::VxPtr<Vx::IVxUnknown> context) { currentContext_ = std::move(context); }

    // Calls every handler registered for Code (Vx::FireEvent). An exception out of a handler is
    // reported and counted in Errors(), and the round goes on.
    template <std::uint8_t Code, class... A>
    void Fire(A&&... args) {
        Vx::FireEvent<Code>(handlers_, [this](auto&& call) { errors_.Guard(EventDescription(Code), call); }, args...);
    }
    CallbackErrors& Errors() noexcept { return errors_; }

    // IVxApplicationServices
    Vx::VxPtr<Vx::IVxLogServer> GetLogServer() override { return logServer_; }
    void RegisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) override;
    void UnregisterEventHandler(std::uint8_t eventCode, const Vx::TMethod& handler) override;
    void RegisterWaypointCommand(const Vx::TWaypointCommandAttribute& command) override;
    void UnregisterWaypointCommand(const std::u16string& name) override;
    Vx::VxPtr<Vx::IVxMainForm> GetMainForm() override { return mainForm_; }
    std::u16string GetDataFolder() override { return dataFolder_; }
    Vx::VxPtr<Vx::IVxUnknown> GetCurrentContext() override { return currentContext_; }

private:
    std::vector<EventHandler> handlers_;
    std::vector<Vx::TWaypointCommandAttribute> commands_;
    Vx::VxPtr<Vx::IVxLogServer> logServer_;
    Vx::VxPtr<Vx::IVxMainForm> mainForm_;
    std::u16string dataFolder_;
    Vx::VxPtr<Vx::IVxUnknown> currentContext_;
    CallbackErrors errors_;
};

// Installs the host's application services for the plug-in, and removes them again.
class InstalledServices {
public:
    explicit InstalledServices(HostApplication& app) { Vx::ApplicationServices = Vx::VxPtr<Vx::IVxUnknown>(&app); }
    ~InstalledServices() { Vx::ApplicationServices = nullptr; }
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;
};

}  // namespace VxHost
