#include "widgets/Controls.h"

#include <algorithm>

#include "widgets/Forms.h"
#include "widgets/Layout.h"

namespace Widgets {

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { SetParent(nullptr); }

std::string_view TControl::ClassName() const { return "TControl"; }

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    for (const TControl* p = parent; p; p = p->parent_)
        if (p == this) throw EComponentError("a control cannot be its own parent");
    if (TWinControl* old = std::exchange(parent_, nullptr)) {
        std::erase(old->controls_, this);
        if (TForm* form = GetParentForm(old)) form->DefocusControl(this);
    }
    if (!parent) return;
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->tabOrder_ == TWinControl::UnsetTabOrder) {
        int next = 0;
        for (TWinControl* sibling : parent->TabList()) next = std::max(next, sibling->tabOrder_ + 1);
        win->tabOrder_ = next;
    }
    parent->controls_.push_back(this);
    parent_ = parent;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const int oldWidth = width_, oldHeight = height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (width != oldWidth || height != oldHeight) Resized(oldWidth, oldHeight);
}

void TControl::Resized(int, int) {}

void TControl::ReadProperty(const TLayoutProperty& property) {
    const std::string_view name = property.Name();
    if (name == "Left") SetLeft(property.Int());
    else if (name == "Top") SetTop(property.Int());
    else if (name == "Width") SetWidth(property.Int());
    else if (name == "Height") SetHeight(property.Int());
    else if (name == "Caption") SetCaption(property.Text());
    else if (name == "Anchors") {
        TAnchors anchors;
        for (const std::string& kind : property.Set()) {
            const TAnchorKind k = property.EnumOf<TAnchorKind>(
                kind, {{"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}});
            anchors.Bits = static_cast<std::uint8_t>(anchors.Bits | TAnchors::Of({k}).Bits);
        }
        SetAnchors(anchors);
    } else {
        TComponent::ReadProperty(property);
    }
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() { DestroyChildren(); }

std::string_view TWinControl::ClassName() const { return "TWinControl"; }

void TWinControl::DestroyChildren() noexcept {
    DestroyComponents();
    while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

std::vector<TWinControl*> TWinControl::TabList() const {
    std::vector<TWinControl*> list;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) list.push_back(w);
    std::stable_sort(list.begin(), list.end(), [](TWinControl* a, TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
    return list;
}

bool TWinControl::Focused() const noexcept {
    const TForm* form = GetParentForm(this);
    return form && form->ActiveControl() == this;
}

void TWinControl::Resized(int oldWidth, int oldHeight) {
    const int dw = Width() - oldWidth, dh = Height() - oldHeight;
    for (TControl* c : std::vector<TControl*>(controls_)) {
        const TAnchors a = c->Anchors();
        int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
        if (a.Contains(akRight)) (a.Contains(akLeft) ? width : left) += dw;
        if (a.Contains(akBottom)) (a.Contains(akTop) ? height : top) += dh;
        c->SetBounds(left, top, width, height);
    }
}

void TWinControl::ReadProperty(const TLayoutProperty& property) {
    if (property.Name() == "TabOrder") SetTabOrder(property.Int());
    else if (property.Name() == "TabStop") SetTabStop(property.Bool());
    else TControl::ReadProperty(property);
}

TForm* GetParentForm(const TControl* control) noexcept {
    const TControl* top = control;
    while (top && top->Parent()) top = top->Parent();
    return const_cast<TForm*>(dynamic_cast<const TForm*>(top));
}

TControl* FindControl(const TWinControl& parent, std::u16string_view name) noexcept {
    if (name.empty()) return nullptr;
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (parent.Controls(i)->Name() == name) return parent.Controls(i);
    for (TWinControl* child : parent.TabList())
        if (TControl* found = FindControl(*child, name)) return found;
    return nullptr;
}

}  // namespace Widgets
