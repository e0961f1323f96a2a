#include "widgets/PageControls.h"

#include <algorithm>

#include "widgets/Forms.h"

namespace Widgets {

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

std::string_view TTabSheet::ClassName() const { return "TTabSheet"; }

void TTabSheet::SetPageControl(TPageControl* pageControl) {
    if (pageControl == pageControl_) return;
    if (pageControl_) pageControl_->RemovePage(this);
    pageControl_ = nullptr;
    SetParent(pageControl);
    if (pageControl) {
        pageControl->pages_.push_back(this);
        pageControl_ = pageControl;
    }
}

int TTabSheet::PageIndex() const noexcept {
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

TPageControl::~TPageControl() {
    for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
    pages_.clear();
    activePage_ = nullptr;
    DestroyChildren();
}

std::string_view TPageControl::ClassName() const { return "TPageControl"; }

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && page->pageControl_ != this) throw EInvalidOperation("the tab sheet is not a page of this page control");
    activePage_ = page;
}

void TPageControl::RemovePage(TTabSheet* page) noexcept {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    it = pages_.erase(it);
    if (activePage_ != page) return;
    if (it != pages_.end()) activePage_ = *it;
    else activePage_ = pages_.empty() ? nullptr : pages_.back();
}

}  // namespace Widgets
