/*
 * Queues user actions as labelled closures and plays them back on whatever form is being shown
 * modally. The builder calls only append to the queue and return the object, so they chain; no
 * form is touched until RunModal takes actions from the front. Nested RunModal calls share the
 * queue and both records, so a dialog opened by an action consumes the actions queued behind it.
 */
#include "widgets/ScriptedWindowSystem.h"

#include <utility>

#include "platform/Utf.h"

namespace Widgets {

TScriptedWindowSystem& TScriptedWindowSystem::Add(std::string description, std::function<void(TForm&)> apply) {
    actions_.push_back({std::move(description), std::move(apply)});
    return *this;
}

TScriptedWindowSystem& TScriptedWindowSystem::Type(std::u16string text) {
    // Built before the capture below moves text away.
    std::string description = "Type(" + Platform::ToUtf8(text) + ")";
    return Add(std::move(description), [text = std::move(text)](TForm& f) { UserInput::Type(f, text); });
}

TScriptedWindowSystem& TScriptedWindowSystem::Erase(std::size_t count) {
    // All is the largest size_t, so it is logged as plain "Erase" rather than as a huge number.
    return Add(count == UserInput::All ? "Erase" : "Erase(" + std::to_string(count) + ")",
               [count](TForm& f) { UserInput::Erase(f, count); });
}

TScriptedWindowSystem& TScriptedWindowSystem::Enter() { return Add("Enter", &UserInput::PressEnter); }

TScriptedWindowSystem& TScriptedWindowSystem::Tab() { return Add("Tab", &UserInput::PressTab); }

TScriptedWindowSystem& TScriptedWindowSystem::Click(std::u16string buttonName) {
    std::string description = "Click(" + Platform::ToUtf8(buttonName) + ")";
    return Add(std::move(description), [name = std::move(buttonName)](TForm& f) { UserInput::ClickButton(f, name); });
}

TScriptedWindowSystem& TScriptedWindowSystem::Pick(std::u16string listName, int index) {
    std::string description = "Pick(" + Platform::ToUtf8(listName) + "," + std::to_string(index) + ")";
    return Add(std::move(description),
               [name = std::move(listName), index](TForm& f) { UserInput::PickItem(f, name, index); });
}

// The text is looked up only when the action runs, so it is matched against the items the list
// holds by then.
TScriptedWindowSystem& TScriptedWindowSystem::Pick(std::u16string listName, std::u16string itemText) {
    std::string description = "Pick(" + Platform::ToUtf8(listName) + "," + Platform::ToUtf8(itemText) + ")";
    return Add(std::move(description), [name = std::move(listName), text = std::move(itemText)](TForm& f) {
        UserInput::PickItem(f, name, text);
    });
}

TScriptedWindowSystem& TScriptedWindowSystem::CloseBox() { return Add("CloseBox", &UserInput::CloseBox); }

TScriptedWindowSystem& TScriptedWindowSystem::Check(TCheck check) { return Add("Check", std::move(check)); }

// The result is tested before each action, so whatever is left once the form has one stays queued
// for the next form.
void TScriptedWindowSystem::RunModal(TForm& form) {
    shown_.push_back(form.Name());
    while (form.ModalResult() == mrNone) {
        if (actions_.empty()) {
            log_.push_back("CloseBox (no more actions)");
            UserInput::CloseBox(form);
            // Leaves the loop even if the result is still mrNone, which would otherwise repeat
            // this branch for ever.
            break;
        }
        // Taken off the queue first: the action may show another form, which takes the next ones.
        Action action = std::move(actions_.front());
        actions_.pop_front();
        // Logged before it runs, so an action that raises is still recorded and one that opens a
        // form precedes that form's actions.
        log_.push_back(action.description);
        action.apply(form);
    }
}

}  // namespace Widgets
