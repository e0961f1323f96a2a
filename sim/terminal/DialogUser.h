// The user of a drive as the plug-ins' modal dialogs meet them: the scenario's scripted answers in
// order, one per dialog; when none is left, a person at the terminal, if there is one; otherwise
// the dialog is closed by its close box and a line on standard error says so.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/files/Scenario.h"
#include "sim/text/RepeatedLines.h"
#include "widgets/WindowSystem.h"

namespace VxHost {

class DialogUser final : public Widgets::IWindowSystem {
public:
    // person: asked once the answers are used up (nullptr: nobody to ask). notes: where the host
    // says what it did with a dialog nobody answered (a note that comes again is counted there).
    DialogUser(std::vector<DialogAnswer> answers, Widgets::IWindowSystem* person, RepeatedLines& notes);

    void RunModal(Widgets::TForm& form) override;

    std::size_t AnswersLeft() const noexcept { return answers_.size() - next_; }

private:
    void Give(const DialogAnswer& answer, Widgets::TForm& form);

    std::vector<DialogAnswer> answers_;
    std::size_t next_ = 0;
    Widgets::IWindowSystem* person_;
    RepeatedLines& notes_;
};

// Presses the form's OK button: the button captioned "OK", else the one that gives mrOk, else the
// default button. Raises Widgets::EInputError when the form has none of them.
void PressOk(Widgets::TForm& form);

}  // namespace VxHost
