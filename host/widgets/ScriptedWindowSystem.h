// A window system that plays the user from a script: a queue of actions, each taken on the form
// shown modally at the time it comes up. Tests and scripted drives use it.
//
//   Widgets::TScriptedWindowSystem user;
//   Widgets::TWindowSystemScope installed(user);
//   user.Type(u"ABC").Erase(1).Enter();        // the next dialog gets "AB" and is confirmed
//   user.Check([](Widgets::TForm& form) { ... }).CloseBox();
//
// When a form is shown and the queue holds no more actions, the form is closed by its close box
// (mrCancel), so that a script too short never leaves a dialog waiting. Every action taken is
// recorded in Log(), the forms shown in Shown().
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "widgets/WindowSystem.h"

namespace Widgets {

class VXWIDGETS_API TScriptedWindowSystem : public IWindowSystem {
public:
    using TCheck = std::function<void(TForm& form)>;

    TScriptedWindowSystem& Type(std::u16string text);
    TScriptedWindowSystem& Erase(std::size_t count = UserInput::All);
    TScriptedWindowSystem& Enter();
    TScriptedWindowSystem& Tab();
    TScriptedWindowSystem& Click(std::u16string buttonName);
    TScriptedWindowSystem& Pick(std::u16string listName, int index);
    TScriptedWindowSystem& Pick(std::u16string listName, std::u16string itemText);
    TScriptedWindowSystem& CloseBox();
    // Runs check on the shown form: to look at it, or to raise as a failing handler would.
    TScriptedWindowSystem& Check(TCheck check);

    void RunModal(TForm& form) override;

    std::size_t Pending() const noexcept { return actions_.size(); }
    // The forms shown, by name, in order.
    const std::vector<std::u16string>& Shown() const noexcept { return shown_; }
    // The actions taken, in order, as "Type(ABC)", "Enter", "CloseBox (no more actions)", ...
    const std::vector<std::string>& Log() const noexcept { return log_; }

private:
    struct Action {
        std::string description;
        std::function<void(TForm&)> apply;
    };
    TScriptedWindowSystem& Add(std::string description, std::function<void(TForm&)> apply);

    std::deque<Action> actions_;
    std::vector<std::u16string> shown_;
    std::vector<std::string> log_;
};

}  // namespace Widgets
