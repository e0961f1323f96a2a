// Controls: components with a parent, a position and a size. Windowed controls hold other controls
// and take part in the tab order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "widgets/Components.h"

namespace Widgets {

class TForm;
class TWinControl;

enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };

// The edges of its parent that a control keeps its distance to when the parent is resized.
struct TAnchors {
    std::uint8_t Bits = 0;

    static constexpr TAnchors Of(std::initializer_list<TAnchorKind> kinds) noexcept {
        TAnchors a;
        for (TAnchorKind k : kinds) a.Bits = static_cast<std::uint8_t>(a.Bits | (1u << k));
        return a;
    }
    constexpr bool Contains(TAnchorKind k) const noexcept { return (Bits >> k) & 1u; }
    friend constexpr bool operator==(TAnchors, TAnchors) = default;
};

// Bounds are in pixels, relative to the parent's client area. The library draws nothing: a window
// system presents the controls from these values.
class VXWIDGETS_API TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    // Leaves its parent.
    ~TControl() override;

    std::string_view ClassName() const override;

    TWinControl* Parent() const noexcept { return parent_; }
    // Moves the control into another parent (nullptr: none). A control cannot hold itself.
    void SetParent(TWinControl* parent);

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    void SetBounds(int left, int top, int width, int height);

    TAnchors Anchors() const noexcept { return anchors_; }
    void SetAnchors(TAnchors anchors) noexcept { anchors_ = anchors; }

    const std::u16string& Caption() const noexcept { return caption_; }
    void SetCaption(std::u16string caption) { caption_ = std::move(caption); }

    void ReadProperty(const TLayoutProperty& property) override;

protected:
    // The size changed from oldWidth x oldHeight.
    virtual void Resized(int oldWidth, int oldHeight);

private:
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAnchors anchors_ = TAnchors::Of({akLeft, akTop});
    std::u16string caption_;
};

// A control that holds controls. TabOrder is a sort key among the windowed controls of one parent:
// lower keys come first, equal keys in the order the controls were put into the parent; a control
// put into a parent gets a key after those of its siblings. Only controls with TabStop take the focus
// by the Tab key.
class VXWIDGETS_API TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    std::string_view ClassName() const override;

    int ControlCount() const noexcept { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
    // The windowed child controls in tab order.
    std::vector<TWinControl*> TabList() const;

    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int value) noexcept { tabOrder_ = value; }
    bool TabStop() const noexcept { return tabStop_; }
    void SetTabStop(bool value) noexcept { tabStop_ = value; }
    // This control has the keyboard focus of its form.
    bool Focused() const noexcept;

    void ReadProperty(const TLayoutProperty& property) override;

protected:
    void Resized(int oldWidth, int oldHeight) override;
    // Frees the components this control owns, then takes the remaining child controls (owned
    // elsewhere) out of it, so that no child outlives its parent and none is freed twice. Classes
    // with state that their children reach call it first in their destructors.
    void DestroyChildren() noexcept;

private:
    friend class TControl;
    static constexpr int UnsetTabOrder = std::numeric_limits<int>::min();

    std::vector<TControl*> controls_;
    int tabOrder_ = UnsetTabOrder;
    bool tabStop_ = false;
};

// The form that holds the control (the control itself if it is one), or nullptr.
VXWIDGETS_API TForm* GetParentForm(const TControl* control) noexcept;
// The control of that name among the descendants of parent, depth first in tab order, or nullptr.
VXWIDGETS_API TControl* FindControl(const TWinControl& parent, std::u16string_view name) noexcept;

}  // namespace Widgets
