#include "ui/EventEditorPage.h"

#include <stdexcept>

#include "widgets/PageControls.h"

namespace VelomarkFrame {

namespace {
constexpr char16_t ActionsPageControlName[] = u"ActionsPageControl";
}

void ShowLogPage(const LogPage& page, Vx::IVxEvent* event, Widgets::TPageControl* pageControl, TLogStatus& logStatus) {
    const Vx::VxPtr<Vx::IVxEvent> heldEvent(event);  // released on every way out

    // A page control that is missing counts as one of another name: nothing is made.
    if (!pageControl || pageControl->Name() != ActionsPageControlName) throw std::logic_error("Assertion failure");

    if (!page.sheet) page.sheet = new Widgets::TTabSheet(nullptr);
    page.sheet->SetPageControl(pageControl);
    page.sheet->SetCaption(u"Log");

    if (!page.frame) page.frame = new TFrameVelomark(page.sheet, logStatus);
    page.frame->SetParent(page.sheet);
    page.frame->SetEvent(heldEvent.get());
    page.frame->ShowState();
}

void CloseLogPage(const LogPage& page) {
    if (page.frame) Widgets::FreeAndNil(page.frame);
    if (page.sheet) {
        page.sheet->SetPageControl(nullptr);
        Widgets::FreeAndNil(page.sheet);
    }
}

}  // namespace VelomarkFrame
