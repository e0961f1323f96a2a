// The instance the user is driving, as the host's application services lead to it.
#pragma once

#include <string>

#include "VxInterfaces.h"

namespace VelomarkPluginMain {

// The driven instance: application services, main form, driving context, driven instance. The
// chain is walked three times from the application services: to see that there is a driving
// context, to see that it has a driven instance, and to take that instance. Empty when a link is
// missing on any walk, so an instance that goes away between the walks (a host that answers
// differently the second time) counts as missing; whatever a host call raises goes on.
[[nodiscard]] Vx::VxPtr<Vx::IVxObject> DrivenInstance(Vx::IVxApplicationServices& app);

// The name of the driven car's road as the host gives it; NoRoadName (export/ExportPath.h) for each
// missing link, nobody driving or a driven instance that is no car included.
[[nodiscard]] std::u16string DrivenRoadName(Vx::IVxApplicationServices& app);

}  // namespace VelomarkPluginMain
