#include "plugin/VelomarkPluginMain.h"

#include <array>
#include <cstring>
#include <utility>
#include <stdexcept>
#include <tuple>

#include "platform/PerformanceCounter.h"

namespace VelomarkPluginMain {

TVelomarkPlugin* VelomarkPlugin = nullptr;

namespace {
// The object in VelomarkPlugin is one whose teardown raised part way: it still holds some of its wiring.
bool teardownUnfinished = false;
}  // namespace

void RegisterUserPlugin(std::u16string& title, std::u16string& version, std::u16string& vendor) {
    title = PluginTitle;
    version = PluginVersion;
    vendor = PluginVendor;
}

void LoadPlugin() {
    if (VelomarkPlugin) {
        if (!teardownUnfinished) return;
        // An object left half-wired by a failed unload would keep the plug-in inert: its teardown is
        // finished first, and should it raise again, that goes to the host and nothing more is registered.
        UnloadPlugin();
    }
    // Assigned only once construction has finished, so a failed construction leaves it empty.
    VelomarkPlugin = Vx::TVxPluginClass::Create<TVelomarkPlugin>();
}

void UnloadPlugin() {
    TVelomarkPlugin* const plugin = VelomarkPlugin;
    if (!plugin) return;
    // A teardown that raises leaves the object where it was: the host or its log server may still call
    // it, and a later UnloadPlugin or LoadPlugin finishes the withdrawal before anything else.
    teardownUnfinished = true;
    plugin->BeforeDestruction();
    teardownUnfinished = false;
    VelomarkPlugin = nullptr;
    delete plugin;
}

namespace {
constexpr std::array<const char16_t*, 3> WaypointCommands{SetProfileCommand, LogStartCommand, LogStopCommand};
constexpr std::uint16_t WiringBit(std::size_t item) { return static_cast<std::uint16_t>(1u << item); }
}  // namespace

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
    try {
        std::size_t item = 0;
        for (const auto& [code, handler] : EventHandlers(this)) {
            app.RegisterEventHandler(code, handler);
            p_hostWiring |= WiringBit(item++);
        }

        // One record serves all three commands; the flag set for the first two still holds for the third.
        std::memset(&command, 0, sizeof command);
        Vx::SetWaypointCommandName(command, SetProfileCommand);
        command.Enabled = true;
        app.RegisterWaypointCommand(command);
        p_hostWiring |= WiringBit(item++);
        Vx::SetWaypointCommandName(command, LogStartCommand);
        command.Enabled = true;
        app.RegisterWaypointCommand(command);
        p_hostWiring |= WiringBit(item++);
        Vx::SetWaypointCommandName(command, LogStopCommand);
        app.RegisterWaypointCommand(command);
        p_hostWiring |= WiringBit(item++);
    } catch (...) {
        // The object is destroyed on the way out, so nothing the host could call may stay registered.
        // Each item is tried once; should one of these withdrawals raise too, the registration's own
        // failure is still the one the host hears of.
        const auto tryWithdraw = [this](std::size_t item) noexcept {
            try {
                Withdraw(item);
            } catch (...) {
            }
        };
        for (std::size_t item = 0; item < WiringItems; ++item) tryWithdraw(item);
        throw;
    }

    p_logTargets = Vx::TLogExportOptionSet::Of(Vx::TLogExportOption::leoAllInstances);
    p_logRadius = 0.0;
}

void TVelomarkPlugin::BeforeDestruction() {
    // The log server must never call back into a freed object.
    if (p_Logging && logServer) EndLogging({LogMetadata::RunCause::Kind::Unload, {}});

    for (std::size_t item = 0; item < WiringItems; ++item) Withdraw(item);

    p_VelomarkCriticalSection.reset();
    p_KivraApplication = nullptr;

    TVxPluginClass::BeforeDestruction();
}

void TVelomarkPlugin::Withdraw(std::size_t item) {
    static_assert(std::tuple_size_v<decltype(EventHandlers(nullptr))> + WaypointCommands.size() == WiringItems);
    if (!(p_hostWiring & WiringBit(item))) return;
    auto& app = *p_KivraApplication;
    const auto handlers = EventHandlers(this);
    if (item < handlers.size())
        app.UnregisterEventHandler(handlers[item].first, handlers[item].second);
    else
        app.UnregisterWaypointCommand(WaypointCommands[item - handlers.size()]);
    p_hostWiring &= static_cast<std::uint16_t>(~WiringBit(item));
}

}  // namespace VelomarkPluginMain
