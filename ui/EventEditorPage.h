// The scenario-event editor's "Log" page: made when the editor shows an event, freed when it closes.
#pragma once

#include "VxInterfaces.h"
#include "ui/VelomarkFrame.h"
#include "widgets/Forms.h"

namespace Widgets {
class TTabSheet;
class TPageControl;
}  // namespace Widgets

namespace VelomarkFrame {

// The page's two pieces, held by the caller between a show and the close: the tab sheet and the
// frame on it. Each is made at the first show and kept for the next ones.
struct LogPage {
    Widgets::TTabSheet*& sheet;
    TFrameVelomark*& frame;
};

// Puts the page into the editor's "ActionsPageControl" and shows the event's command on it; the
// picks write logStatus into the event. Raises std::logic_error for a page control that is missing
// or of another name, and then makes nothing.
void ShowLogPage(const LogPage& page, Vx::IVxEvent* event, Widgets::TPageControl* pageControl, TLogStatus& logStatus);

// Frees the page's pieces that were made, and empties them.
void CloseLogPage(const LogPage& page);

}  // namespace VelomarkFrame
