// Switching logging on and off, the per-step handler and the host notifications.
#include <stdexcept>

#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

// UNFINISHED: the bodies below arrive with logging control.
void TVelomarkPlugin::BeginLogging() { throw std::logic_error("UNFINISHED: BeginLogging"); }
void TVelomarkPlugin::EndLogging() { throw std::logic_error("UNFINISHED: EndLogging"); }
void TVelomarkPlugin::TimeStep(double) {}
void TVelomarkPlugin::StopDrivingEvent(Vx::IVxCarInstance*) {}
void TVelomarkPlugin::StartScenario(Vx::IVxScenarioClass*) {}
void TVelomarkPlugin::StopLogAtStopScenario(Vx::IVxScenarioClass*, std::int32_t) {}

}  // namespace VelomarkPluginMain
