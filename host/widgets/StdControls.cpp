/*
 * Holds the state changes behind the standard controls and the notifications they send. A change
 * is stored completely before its handler is called, so the handler reads the new state from the
 * control. Layout loading goes through the same setters as program code, and properties a control
 * does not know are passed on to its base class.
 */
#include "widgets/StdControls.h"

#include <algorithm>

#include "widgets/Layout.h"

namespace Widgets {

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {}
std::string_view TGroupBox::ClassName() const { return "TGroupBox"; }

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {}
std::string_view TLabel::ClassName() const { return "TLabel"; }

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
std::string_view TEdit::ClassName() const { return "TEdit"; }

// Setting the text it already has is no change: OnChange does not run and LastChange stays as it
// was.
void TEdit::SetText(std::u16string text) {
    if (text == text_) return;
    // Taken while text_ still has its old length. Replacing "AB" by "ABC" records {2, 0}, although
    // the beginnings agree; appending "C" would record {2, 2}.
    lastChange_ = {text_.size(), 0};
    text_ = std::move(text);
    CallNotifyEvent(onChange_, this);
}

void TEdit::AppendText(std::u16string_view text) {
    if (text.empty()) return;
    lastChange_ = {text_.size(), text_.size()};
    text_.append(text);
    CallNotifyEvent(onChange_, this);
}

void TEdit::EraseEnd(std::size_t count) {
    // Keeps the subtraction below from wrapping: erasing 5 from "ABC" erases 3 and records {3, 0},
    // erasing 1 records {3, 2}.
    count = std::min(count, text_.size());
    if (count == 0) return;
    lastChange_ = {text_.size(), text_.size() - count};
    text_.resize(text_.size() - count);
    CallNotifyEvent(onChange_, this);
}

void TEdit::ReadProperty(const TLayoutProperty& property) {
    // Goes through SetText, so an OnChange read before Text is run by it.
    if (property.Name() == "Text") SetText(property.Text());
    else if (property.Name() == "TextHint") SetTextHint(property.Text());
    else if (property.Name() == "OnChange") SetOnChange(property.Method());
    else TWinControl::ReadProperty(property);
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
std::string_view TButton::ClassName() const { return "TButton"; }

void TButton::Click() {
    // Set before OnClick runs, so the handler sees the result and can still replace it. A button
    // on no form just runs its handler.
    if (TForm* form = GetParentForm(this); form && modalResult_ != mrNone) form->SetModalResult(modalResult_);
    CallNotifyEvent(onClick_, this);
}

void TButton::ReadProperty(const TLayoutProperty& property) {
    if (property.Name() == "Default") SetDefault(property.Bool());
    else if (property.Name() == "ModalResult") SetModalResult(property.Int());
    else if (property.Name() == "OnClick") SetOnClick(property.Method());
    else TWinControl::ReadProperty(property);
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
std::string_view TComboBox::ClassName() const { return "TComboBox"; }

void TComboBox::SetItems(std::vector<std::u16string> items) {
    items_ = std::move(items);
    // The old index could name a different item in the new list or lie past its end.
    itemIndex_ = -1;
}

void TComboBox::SetItemIndex(int index) noexcept {
    // Keeps itemIndex_ either -1 or a valid index, which Text relies on: with three items, 2 is
    // kept and 3 becomes -1.
    itemIndex_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

std::u16string TComboBox::Text() const {
    return itemIndex_ < 0 ? std::u16string() : items_[static_cast<std::size_t>(itemIndex_)];
}

void TComboBox::Pick(int index) {
    // Checked before anything changes, so a refused pick leaves the selection alone and runs no
    // handler.
    if (index < 0 || index >= static_cast<int>(items_.size()))
        throw EInvalidOperation("the list has no item " + std::to_string(index));
    itemIndex_ = index;
    CallNotifyEvent(onChange_, this);
}

// The order of the properties matters: ItemIndex is checked against the items present at that
// moment, and SetItems clears the selection. An ItemIndex of 1 read before Items.Strings ends as
// -1.
void TComboBox::ReadProperty(const TLayoutProperty& property) {
    const std::string_view name = property.Name();
    if (name == "Style")
        SetStyle(property.Enum<TComboBoxStyle>({{"csDropDown", csDropDown}, {"csDropDownList", csDropDownList}}));
    else if (name == "Items.Strings") SetItems(property.Strings());
    else if (name == "ItemIndex") SetItemIndex(property.Int());
    else if (name == "OnChange") SetOnChange(property.Method());
    else TWinControl::ReadProperty(property);
}

}  // namespace Widgets
