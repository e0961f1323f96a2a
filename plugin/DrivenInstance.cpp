/*
 * Nothing is kept between calls: each walk starts again at the application services, and a null
 * link ends it with an empty result.
 */
#include "plugin/DrivenInstance.h"

#include "export/ExportPath.h"

namespace VelomarkPluginMain {

namespace {

// Each link is asked afresh; a missing one means nobody drives (IVxMainForm).
Vx::VxPtr<Vx::IVxDrivingContext> AskDrivingContext(Vx::IVxApplicationServices& app) {
    const Vx::VxPtr<Vx::IVxMainForm> mainForm = app.GetMainForm();
    return mainForm ? mainForm->GetDrivingContext() : nullptr;
}

Vx::VxPtr<Vx::IVxObject> AskDrivenInstance(Vx::IVxApplicationServices& app) {
    const Vx::VxPtr<Vx::IVxDrivingContext> context = AskDrivingContext(app);
    return context ? context->GetDrivenInstance() : nullptr;
}

}  // namespace

// When someone is driving, one call costs the host three GetMainForm, three GetDrivingContext and
// two GetDrivenInstance calls.
Vx::VxPtr<Vx::IVxObject> DrivenInstance(Vx::IVxApplicationServices& app) {
    if (!AskDrivingContext(app)) return nullptr;
    if (!AskDrivenInstance(app)) return nullptr;
    return AskDrivenInstance(app);
}

std::u16string DrivenRoadName(Vx::IVxApplicationServices& app) {
    const auto car = Vx::VxQuery<Vx::IVxCarInstance>(DrivenInstance(app));
    // The road is asked for here and again below, so the second answer needs its own null test.
    if (!car || !car->GetRoad()) return NoRoadName;
    const auto road = car->GetRoad();
    return road ? road->GetName() : NoRoadName;
}

}  // namespace VelomarkPluginMain
