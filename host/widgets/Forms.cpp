#include "widgets/Forms.h"

#include <algorithm>

#include "widgets/Layout.h"
#include "widgets/PageControls.h"
#include "widgets/WindowSystem.h"

namespace Widgets {

namespace {

TApplication TheApplication(nullptr);

bool IsWithin(const TControl* control, const TControl* ancestor) noexcept {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == ancestor) return true;
    return false;
}

// The controls that take the focus by the Tab key, depth first in tab order; pages that are not in
// front are passed over.
void CollectTabStops(const TWinControl& parent, std::vector<TWinControl*>& out) {
    for (TWinControl* child : parent.TabList()) {
        if (auto* page = dynamic_cast<TTabSheet*>(child); page && page->PageControl() &&
                                                           page->PageControl()->ActivePage() != page)
            continue;
        if (child->TabStop()) out.push_back(child);
        CollectTabStops(*child, out);
    }
}

}  // namespace

TApplication* Application = &TheApplication;

EInvalidOperation::~EInvalidOperation() = default;

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {}

TForm::~TForm() { DestroyChildren(); }

std::string_view TForm::ClassName() const { return "TForm"; }

void TForm::SetActiveControl(TWinControl* control) {
    if (control && (control == this || !IsWithin(control, this)))
        throw EInvalidOperation("the control to focus is not on this form");
    activeControl_ = control;
}

std::vector<TWinControl*> TForm::FocusOrder() const {
    std::vector<TWinControl*> order;
    CollectTabStops(*this, order);
    return order;
}

void TForm::SelectFirst() {
    const auto order = FocusOrder();
    activeControl_ = order.empty() ? nullptr : order.front();
}

void TForm::SelectNext(bool forward) {
    auto order = FocusOrder();
    if (order.empty()) return;
    if (!forward) std::reverse(order.begin(), order.end());
    const auto it = std::find(order.begin(), order.end(), activeControl_);
    activeControl_ = it == order.end() || it + 1 == order.end() ? order.front() : *(it + 1);
}

void TForm::DefocusControl(const TControl* control) noexcept {
    if (activeControl_ && IsWithin(activeControl_, control)) activeControl_ = nullptr;
}

TModalResult TForm::ShowModal() {
    if (modal_) throw EInvalidOperation("the form is already shown modally");
    modal_ = true;
    struct EndModal {
        bool& modal;
        ~EndModal() { modal = false; }
    } endModal{modal_};
    modalResult_ = mrNone;
    if (!activeControl_) SelectFirst();
    if (IWindowSystem* windowSystem = GetWindowSystem()) windowSystem->RunModal(*this);
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::Close() noexcept {
    if (modal_) modalResult_ = mrCancel;
}

void TForm::ReadProperty(const TLayoutProperty& property) {
    const std::string_view name = property.Name();
    if (name == "BorderStyle")
        SetBorderStyle(property.Enum<TFormBorderStyle>({{"bsSizeable", bsSizeable}, {"bsToolWindow", bsToolWindow}}));
    else if (name == "Position")
        SetPosition(property.Enum<TPosition>({{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}}));
    else if (name == "ClientWidth") SetClientWidth(property.Int());
    else if (name == "ClientHeight") SetClientHeight(property.Int());
    else if (name == "Color") SetColor(property.Enum<TColor>({{"clBtnFace", clBtnFace}}));
    else if (name == "Font.Name") font_.Name = property.Text();
    else if (name == "Font.Height") font_.Height = property.Int();
    else TWinControl::ReadProperty(property);
}

TFrame::TFrame(TComponent* AOwner) : TWinControl(AOwner) {}

std::string_view TFrame::ClassName() const { return "TFrame"; }

std::string_view TApplication::ClassName() const { return "TApplication"; }

}  // namespace Widgets
