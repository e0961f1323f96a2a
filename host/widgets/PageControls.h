// A page control and its tab sheets.
#pragma once

#include <vector>

#include "widgets/Controls.h"

namespace Widgets {

class TPageControl;

// A page of a page control. Setting its page control attaches it as the last page (and makes the
// page control its parent) or, with nullptr, detaches it.
class VXWIDGETS_API TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    // Leaves its page control.
    ~TTabSheet() override;
    std::string_view ClassName() const override;

    TPageControl* PageControl() const noexcept { return pageControl_; }
    void SetPageControl(TPageControl* pageControl);
    // The position among its page control's pages, -1 when it is on none.
    int PageIndex() const noexcept;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
};

// Pages of which one, the active page, is shown. Attaching a page does not change the active page;
// detaching the active page makes the page after it active (or the one before, or none).
class VXWIDGETS_API TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    // Its pages are detached, not freed, unless it owns them.
    ~TPageControl() override;
    std::string_view ClassName() const override;

    int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    TTabSheet* ActivePage() const noexcept { return activePage_; }
    // Requires one of its pages, or nullptr for none.
    void SetActivePage(TTabSheet* page);

private:
    friend class TTabSheet;
    void RemovePage(TTabSheet* page) noexcept;

    std::vector<TTabSheet*> pages_;
    TTabSheet* activePage_ = nullptr;
};

}  // namespace Widgets
