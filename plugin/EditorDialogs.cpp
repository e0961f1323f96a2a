// The plug-in's windows: the event editor's "Log" page, which comes with event 99 and goes with
// event 100, and the session dialog. ui/ builds them; the plug-in hands them its fields.
#include <optional>
#include <string>
#include <utility>

#include "plugin/VelomarkPluginMain.h"
#include "ui/EventEditorPage.h"

namespace VelomarkPluginMain {

void TVelomarkPlugin::EventEditorShow(Vx::IVxEvent* event, Widgets::TPageControl* pageControl) {
    VelomarkFrame::ShowLogPage({p_TabSheetVelomark, p_FrameVelomark}, event, pageControl, logStatus);
}

void TVelomarkPlugin::EventEditorClose(Widgets::TForm*) {
    VelomarkFrame::CloseLogPage({p_TabSheetVelomark, p_FrameVelomark});
}

bool TVelomarkPlugin::EditUserProfile() {
    // Held until the dialog is gone.
    const Vx::VxPtr<Vx::IVxUnknown> context = p_KivraApplication->GetCurrentContext();
    if (!context) return false;
    std::optional<std::u16string> session = VelomarkUserProfile::AskSession(p_FormVelomarkUserProfile);
    if (!session) return false;
    driverProfile.session = std::move(*session);
    return true;
}

}  // namespace VelomarkPluginMain
