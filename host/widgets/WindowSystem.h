// The window system: what presents forms to the user and delivers the user's actions. The host
// installs one; the library holds one per process, shared by the host and every plug-in.
//
// TForm::ShowModal calls RunModal of the installed window system. RunModal presents the form and
// delivers the user's actions on it, one at a time, through the functions of Widgets::UserInput
// below, until the form's ModalResult is no longer mrNone (an OK button, Enter on the default
// button, the close box). Then it returns, and ShowModal returns that result. An action may show
// another form modally; RunModal is then entered again for that form. An exception raised by an
// action (a handler failing) leaves RunModal and ShowModal to ShowModal's caller.
//
// Without an installed window system ShowModal does not wait: the form counts as closed by its
// close box at once and ShowModal returns mrCancel. A RunModal that returns while the result is
// still mrNone is taken the same way.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "widgets/Forms.h"

namespace Widgets {

class VXWIDGETS_API IWindowSystem {
public:
    virtual ~IWindowSystem();
    // Runs the modal loop of form; see above.
    virtual void RunModal(TForm& form) = 0;
};

// Installs windowSystem (nullptr: none) and returns the one installed before.
VXWIDGETS_API IWindowSystem* SetWindowSystem(IWindowSystem* windowSystem) noexcept;
VXWIDGETS_API IWindowSystem* GetWindowSystem() noexcept;

// Installs a window system for the lifetime of the scope and puts the previous one back after.
class VXWIDGETS_API TWindowSystemScope {
public:
    explicit TWindowSystemScope(IWindowSystem& windowSystem) noexcept : previous_(SetWindowSystem(&windowSystem)) {}
    ~TWindowSystemScope() { SetWindowSystem(previous_); }
    TWindowSystemScope(const TWindowSystemScope&) = delete;
    TWindowSystemScope& operator=(const TWindowSystemScope&) = delete;

private:
    IWindowSystem* previous_;
};

// An action the form cannot take: no edit has the focus, no control of that name, no such item.
class VXWIDGETS_API EInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~EInputError() override;
};

// The user's actions on a shown form, as a window system delivers them.
namespace UserInput {

// Types text into the edit that has the focus, one character at a time: each runs OnChange.
VXWIDGETS_API void Type(TForm& form, std::u16string_view text);
// Presses Backspace count times in the focused edit (fewer when it empties first); each erased
// character runs OnChange. All: erases the whole text.
inline constexpr std::size_t All = static_cast<std::size_t>(-1);
VXWIDGETS_API void Erase(TForm& form, std::size_t count = All);
// Enter: presses the focused button, or else the form's default button (if it has one).
VXWIDGETS_API void PressEnter(TForm& form);
// Tab: moves the focus to the next control in tab order.
VXWIDGETS_API void PressTab(TForm& form);
// Clicks the button of that name: it takes the focus and is pressed.
VXWIDGETS_API void ClickButton(TForm& form, std::u16string_view name);
// Opens the drop-down list of that name and picks an item, by index or by its text. A list on a
// page that is not shown brings its page to the front first, as the user clicks its tab.
VXWIDGETS_API void PickItem(TForm& form, std::u16string_view name, int index);
VXWIDGETS_API void PickItem(TForm& form, std::u16string_view name, std::u16string_view itemText);
// Closes the form by its close box: it ends with mrCancel.
VXWIDGETS_API void CloseBox(TForm& form);

}  // namespace UserInput

}  // namespace Widgets
