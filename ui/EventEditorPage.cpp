// The plug-in's handlers of the scenario-event editor: the "Log" page comes with event 99 and goes
// with event 100.
#include <stdexcept>

#include "plugin/VelomarkPluginMain.h"
#include "widgets/PageControls.h"

namespace VelomarkPluginMain {

namespace {
constexpr char16_t ActionsPageControlName[] = u"ActionsPageControl";
}

void TVelomarkPlugin::EventEditorShow(Vx::IVxEvent* event, Widgets::TPageControl* pageControl) {
    const Vx::VxPtr<Vx::IVxEvent> heldEvent(event);  // released on every way out

    // A page control that is missing counts as one of another name: nothing is made.
    if (!pageControl || pageControl->Name() != ActionsPageControlName) throw std::logic_error("Assertion failure");

    if (!p_TabSheetVelomark) p_TabSheetVelomark = new Widgets::TTabSheet(nullptr);
    p_TabSheetVelomark->SetPageControl(pageControl);
    p_TabSheetVelomark->SetCaption(u"Log");

    if (!p_FrameVelomark) p_FrameVelomark = new VelomarkFrame::TFrameVelomark(p_TabSheetVelomark);
    p_FrameVelomark->SetParent(p_TabSheetVelomark);
    p_FrameVelomark->SetEvent(heldEvent.get());
    p_FrameVelomark->ShowState();
}

void TVelomarkPlugin::EventEditorClose(Widgets::TForm*) {
    if (p_FrameVelomark) Widgets::FreeAndNil(p_FrameVelomark);
    if (p_TabSheetVelomark) {
        p_TabSheetVelomark->SetPageControl(nullptr);
        Widgets::FreeAndNil(p_TabSheetVelomark);
    }
}

}  // namespace VelomarkPluginMain
