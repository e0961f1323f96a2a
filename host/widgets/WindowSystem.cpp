/*
 * Keeps the one installed window system and turns user actions into calls on a form's controls.
 * Typing and erasing go to the edit that has the focus; clicks and picks find their control by
 * name, bring its pages to the front, focus it and then act. Input the form cannot take raises
 * EInputError, and nothing here catches exceptions, so they reach whoever delivered the action.
 */
#include "widgets/WindowSystem.h"

#include <algorithm>
#include <atomic>

#include "platform/Utf.h"
#include "widgets/PageControls.h"
#include "widgets/StdControls.h"

namespace Widgets {

namespace {

// Not owned: the installer must keep the object alive until another, or nullptr, takes its place.
std::atomic<IWindowSystem*> installed{nullptr};


TEdit& FocusedEdit(TForm& form) {
    // The cast gives null both for no active control and for one that is not an edit.
    auto* edit = dynamic_cast<TEdit*>(form.ActiveControl());
    if (!edit) throw EInputError("no edit has the focus");
    return *edit;
}

template <class T>
T& Named(TForm& form, std::u16string_view name, const char* kind) {
    // A control of that name but of another type counts as missing too.
    auto* control = dynamic_cast<T*>(FindControl(form, name));
    if (!control) throw EInputError(std::string("the form has no ") + kind + " " + Platform::ToUtf8(name));
    return *control;
}

// Brings every page that holds control to the front.
void Reveal(TControl& control) {
    // Climbs to the top, so with nested page controls each level switches to the page that leads
    // to control.
    for (TControl* c = &control; c; c = c->Parent())
        if (auto* page = dynamic_cast<TTabSheet*>(c); page && page->PageControl())
            page->PageControl()->SetActivePage(page);
}

// Searches depth first in control order and returns the first match, whether or not its page is
// the active one.
TButton* DefaultButton(const TWinControl& parent) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Default()) return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* found = DefaultButton(*w)) return found;
    }
    return nullptr;
}

void Focus(TForm& form, TWinControl& control) {
    Reveal(control);
    form.SetActiveControl(&control);
}

}  // namespace

IWindowSystem::~IWindowSystem() = default;
EInputError::~EInputError() = default;

// One atomic exchange, so two callers cannot both be handed the same previous system.
IWindowSystem* SetWindowSystem(IWindowSystem* windowSystem) noexcept { return installed.exchange(windowSystem); }
IWindowSystem* GetWindowSystem() noexcept { return installed.load(); }

namespace UserInput {

void Type(TForm& form, std::u16string_view text) {
    // Looked up once: the whole text goes to this edit even if an OnChange handler moves the
    // focus, so a handler must not free it.
    TEdit& edit = FocusedEdit(form);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character: one keystroke, one change.
        const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 && text[i + 1] >= 0xDC00 &&
                          text[i + 1] < 0xE000;
        edit.AppendText(text.substr(i, pair ? 2 : 1));
        if (pair) ++i;
    }
}

void Erase(TForm& form, std::size_t count) {
    TEdit& edit = FocusedEdit(form);
    for (; count > 0 && !edit.Text().empty(); --count) {
        // Read afresh each round, since an OnChange handler may have changed the text. With All,
        // the empty text ends the loop.
        const std::u16string& text = edit.Text();
        // Erasing only one half would leave a lone surrogate behind.
        const bool pair = text.size() >= 2 && text.back() >= 0xDC00 && text.back() < 0xE000 &&
                          text[text.size() - 2] >= 0xD800 && text[text.size() - 2] < 0xDC00;
        edit.EraseEnd(pair ? 2 : 1);
    }
}

void PressEnter(TForm& form) {
    // A focused button wins over the default one. With neither, Enter does nothing and raises no
    // error.
    if (auto* focused = dynamic_cast<TButton*>(form.ActiveControl())) focused->Click();
    else if (TButton* button = DefaultButton(form)) button->Click();
}

void PressTab(TForm& form) { form.SelectNext(); }

void ClickButton(TForm& form, std::u16string_view name) {
    auto& button = Named<TButton>(form, name, "button");
    // Comes before the press, so OnClick already finds the button as the active control.
    Focus(form, button);
    button.Click();
}

void PickItem(TForm& form, std::u16string_view name, int index) {
    auto& list = Named<TComboBox>(form, name, "list");
    // Checked before Focus, so a bad index changes neither page nor focus and raises EInputError
    // instead of Pick's EInvalidOperation.
    if (index < 0 || index >= static_cast<int>(list.Items().size()))
        throw EInputError("the list " + Platform::ToUtf8(name) + " has no item " + std::to_string(index));
    Focus(form, list);
    list.Pick(index);
}

void PickItem(TForm& form, std::u16string_view name, std::u16string_view itemText) {
    const auto& items = Named<TComboBox>(form, name, "list").Items();
    // The match is exact and the first duplicate wins: "B" in A, B, B picks index 1.
    const auto it = std::find(items.begin(), items.end(), itemText);
    if (it == items.end()) throw EInputError("the list " + Platform::ToUtf8(name) + " has no item '" + Platform::ToUtf8(itemText) + "'");
    PickItem(form, name, static_cast<int>(it - items.begin()));
}

void CloseBox(TForm& form) { form.Close(); }

}  // namespace UserInput

}  // namespace Widgets
