#include "plugin/VelomarkPluginMain.h"

#include <array>
#include <cstring>
#include <utility>
#include <stdexcept>

#include "platform/PerformanceCounter.h"

namespace VelomarkPluginMain {

TVelomarkPlugin* VelomarkPlugin = nullptr;

void RegisterUserPlugin(std::u16string& title, std::u16string& version, std::u16string& vendor) {
    title = PluginTitle;
    version = PluginVersion;
    vendor = PluginVendor;
}

void LoadPlugin() {
    if (VelomarkPlugin) return;
    // Assigned only once construction has finished, so a failed construction leaves it empty.
    VelomarkPlugin = Vx::TVxPluginClass::Create<TVelomarkPlugin>();
}

void UnloadPlugin() { Vx::TVxPluginClass::Free(VelomarkPlugin); }

// The handlers in the order the host receives their registrations and unregistrations.
std::array<std::pair<std::uint8_t, Vx::TMethod>, 8> TVelomarkPlugin::EventHandlers(TVelomarkPlugin* self) {
    namespace ev = Vx::VxEvent;
    return {{
        {ev::WaypointCommands, Vx::MakeEventHandler<ev::WaypointCommands, &TVelomarkPlugin::ActivateWayPointCommand>(self)},
        {ev::StopDriving, Vx::MakeEventHandler<ev::StopDriving, &TVelomarkPlugin::StopDrivingEvent>(self)},
        {ev::EventEditorShow, Vx::MakeEventHandler<ev::EventEditorShow, &TVelomarkPlugin::EventEditorShow>(self)},
        {ev::EventEditorClose, Vx::MakeEventHandler<ev::EventEditorClose, &TVelomarkPlugin::EventEditorClose>(self)},
        {ev::PluginEventFired, Vx::MakeEventHandler<ev::PluginEventFired, &TVelomarkPlugin::LogStart>(self)},
        {ev::ScenarioStart, Vx::MakeEventHandler<ev::ScenarioStart, &TVelomarkPlugin::StartScenario>(self)},
        {ev::ScenarioState, Vx::MakeEventHandler<ev::ScenarioState, &TVelomarkPlugin::StopLogAtStopScenario>(self)},
        {ev::TimeStep, Vx::MakeEventHandler<ev::TimeStep, &TVelomarkPlugin::TimeStep>(self)},
    }};
}

void TVelomarkPlugin::AfterConstruction() {
    Vx::TWaypointCommandAttribute command;
    Vx::VxPtr<Vx::IVxLogServer> hostLogServer;

    TVxPluginClass::AfterConstruction();

    p_frequency = Platform::PerformanceFrequency();

    p_FrameVelomark = nullptr;
    p_TabSheetVelomark = nullptr;
    p_Logging = false;
    p_Scenario_Running = false;
    p_ShowProfile = false;
    p_startLog = false;
    p_stopLog = false;

    p_VelomarkCriticalSection = std::make_unique<TCriticalSection>();

    p_KivraApplication = nullptr;
    p_KivraApplication = Vx::VxQuery<Vx::IVxApplicationServices>(Vx::ApplicationServices);
    if (!p_KivraApplication)
        throw std::runtime_error("Velomark Plugin: the host provides no application services");

    hostLogServer = p_KivraApplication->GetLogServer();
    logServer = hostLogServer;

    auto& app = *p_KivraApplication;
    for (const auto& [code, handler] : EventHandlers(this)) app.RegisterEventHandler(code, handler);

    // One record serves all three commands; the flag set for the first two still holds for the third.
    std::memset(&command, 0, sizeof command);
    Vx::SetWaypointCommandName(command, SetProfileCommand);
    command.Enabled = true;
    app.RegisterWaypointCommand(command);
    Vx::SetWaypointCommandName(command, LogStartCommand);
    command.Enabled = true;
    app.RegisterWaypointCommand(command);
    Vx::SetWaypointCommandName(command, LogStopCommand);
    app.RegisterWaypointCommand(command);

    p_logTargets = Vx::TLogExportOptionSet::Of(Vx::TLogExportOption::leoAllInstances);
    p_logRadius = 0.0;
}

void TVelomarkPlugin::BeforeDestruction() {
    // The log server must never call back into a freed object.
    if (p_Logging && logServer) EndLogging();

    auto& app = *p_KivraApplication;
    for (const auto& [code, handler] : EventHandlers(this)) app.UnregisterEventHandler(code, handler);

    app.UnregisterWaypointCommand(SetProfileCommand);
    app.UnregisterWaypointCommand(LogStartCommand);
    app.UnregisterWaypointCommand(LogStopCommand);

    p_VelomarkCriticalSection.reset();
    p_KivraApplication = nullptr;

    TVxPluginClass::BeforeDestruction();
}

}  // namespace VelomarkPluginMain
