// The standard controls: group box, label, edit, button and drop-down list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/Controls.h"
#include "widgets/Forms.h"

namespace Widgets {

// A frame with a caption around other controls.
class VXWIDGETS_API TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    std::string_view ClassName() const override;
};

// A line of text; it takes no focus.
class VXWIDGETS_API TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    std::string_view ClassName() const override;
};

// A one-line text field. Every change of Text, the user's typing or the program's, runs OnChange.
class VXWIDGETS_API TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    std::string_view ClassName() const override;

    const std::u16string& Text() const noexcept { return text_; }
    void SetText(std::u16string text);
    // The user's typing at the end of the text and erasing from there, each one change; they cost
    // what they touch, not the whole text.
    void AppendText(std::u16string_view text);
    void EraseEnd(std::size_t count);

    // What the last change left of the text before it: the length it had and how many of its
    // first characters are still there, so that an OnChange handler that keeps a copy of Text need
    // copy only what follows them. A SetText keeps none.
    struct TChange {
        std::size_t lengthBefore = 0, kept = 0;
    };
    const TChange& LastChange() const noexcept { return lastChange_; }
    // The prompt an empty edit shows.
    const std::u16string& TextHint() const noexcept { return textHint_; }
    void SetTextHint(std::u16string hint) { textHint_ = std::move(hint); }

    const TNotifyEvent& OnChange() const noexcept { return onChange_; }
    void SetOnChange(TNotifyEvent handler) noexcept { onChange_ = handler; }

    void ReadProperty(const TLayoutProperty& property) override;

private:
    std::u16string text_, textHint_;
    TChange lastChange_;
    TNotifyEvent onChange_;
};

class VXWIDGETS_API TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    std::string_view ClassName() const override;

    // The form's default button: the Enter key presses it unless another button has the focus.
    bool Default() const noexcept { return default_; }
    void SetDefault(bool value) noexcept { default_ = value; }
    // Given to the form when the button is pressed; mrNone leaves the form's result alone.
    TModalResult ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(TModalResult value) noexcept { modalResult_ = value; }

    const TNotifyEvent& OnClick() const noexcept { return onClick_; }
    void SetOnClick(TNotifyEvent handler) noexcept { onClick_ = handler; }

    // Presses the button: the form takes the button's modal result, then OnClick runs.
    void Click();

    void ReadProperty(const TLayoutProperty& property) override;

private:
    bool default_ = false;
    TModalResult modalResult_ = mrNone;
    TNotifyEvent onClick_;
};

enum TComboBoxStyle : std::uint8_t {
    csDropDown,      // an edit with a list of suggestions
    csDropDownList,  // the user can only pick one of the items
};

// A drop-down list. Setting ItemIndex from the program does not run OnChange; only a user's pick
// does, and each pick runs it, also when it picks the item already selected.
class VXWIDGETS_API TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    std::string_view ClassName() const override;

    TComboBoxStyle Style() const noexcept { return style_; }
    void SetStyle(TComboBoxStyle value) noexcept { style_ = value; }
    const std::vector<std::u16string>& Items() const noexcept { return items_; }
    // Replaces the items; nothing is selected afterwards.
    void SetItems(std::vector<std::u16string> items);
    // The selected item, -1 for none. An index outside the items selects none.
    int ItemIndex() const noexcept { return itemIndex_; }
    void SetItemIndex(int index) noexcept;
    // The selected item's text; empty when none is selected.
    std::u16string Text() const;

    const TNotifyEvent& OnChange() const noexcept { return onChange_; }
    void SetOnChange(TNotifyEvent handler) noexcept { onChange_ = handler; }

    // The user picks item index: it is selected and OnChange runs. Raises EInvalidOperation for an
    // index outside the items.
    void Pick(int index);

    void ReadProperty(const TLayoutProperty& property) override;

private:
    TComboBoxStyle style_ = csDropDown;
    std::vector<std::u16string> items_;
    int itemIndex_ = -1;
    TNotifyEvent onChange_;
};

}  // namespace Widgets
