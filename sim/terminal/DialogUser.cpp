/*
 * Plays the user for a modal dialog. RunModal takes the next scripted answer, and Give types its
 * text and then presses OK, presses Enter or uses the close box. A dialog that has no result after
 * that goes to the person, or is shut by its close box with a note. An answer that does not fit
 * raises EInputError, which Give turns into a note so that the drive goes on.
 */
#include "sim/terminal/DialogUser.h"

#include "platform/Utf.h"
#include "sim/text/OneLine.h"
#include "widgets/StdControls.h"

namespace VxHost {

namespace {

std::string FormTitle(const Widgets::TForm& form) {
    return Quoted(Platform::ToUtf8(form.Caption().empty() ? form.Name() : form.Caption()));
}

// The first button below parent that matches, depth first.
template <class Match>
Widgets::TButton* FindButton(const Widgets::TWinControl& parent, Match match) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        Widgets::TControl* c = parent.Controls(i);
        if (auto* b = dynamic_cast<Widgets::TButton*>(c); b && match(*b)) return b;
        if (auto* w = dynamic_cast<Widgets::TWinControl*>(c))
            if (Widgets::TButton* found = FindButton(*w, match)) return found;
    }
    return nullptr;
}

}  // namespace

void PressOk(Widgets::TForm& form) {
    // Each rule is tried on the whole form before the next, so a button captioned OK wins over an
    // earlier one that merely gives mrOk. The ampersand marks the access key: "&OK" counts as
    // "OK".
    Widgets::TButton* ok = FindButton(form, [](const Widgets::TButton& b) {
        std::u16string caption = b.Caption();
        std::erase(caption, u'&');
        return caption == u"OK";
    });
    if (!ok) ok = FindButton(form, [](const Widgets::TButton& b) { return b.ModalResult() == Widgets::mrOk; });
    if (!ok) ok = FindButton(form, [](const Widgets::TButton& b) { return b.Default(); });
    if (!ok) throw Widgets::EInputError("the dialog has no OK button");
    form.SetActiveControl(ok);
    ok->Click();
}

DialogUser::DialogUser(std::vector<DialogAnswer> answers, Widgets::IWindowSystem* person, RepeatedLines& notes)
    : answers_(std::move(answers)), person_(person), notes_(notes) {}

void DialogUser::Give(const DialogAnswer& answer, Widgets::TForm& form) {
    try {
        if (!answer.text.empty()) Widgets::UserInput::Type(form, Platform::FromUtf8(answer.text));
        switch (answer.finish) {
            case DialogFinish::Ok: PressOk(form); break;
            case DialogFinish::Enter: Widgets::UserInput::PressEnter(form); break;
            case DialogFinish::Close: Widgets::UserInput::CloseBox(form); break;
        }
    } catch (const Widgets::EInputError& e) {
        // The scenario's answer does not fit this dialog; that is no fault of the plug-in.
        notes_.Write("answer " + std::to_string(next_) + " cannot be given to the dialog " + FormTitle(form) + ": " + e.what());
    }
}

void DialogUser::RunModal(Widgets::TForm& form) {
    if (next_ < answers_.size()) {
        // Moved on before Give runs, so the note there numbers answers from 1 and an answer that
        // failed is not tried again on the next dialog.
        const DialogAnswer& answer = answers_[next_++];
        Give(answer, form);
        if (form.ModalResult() != Widgets::mrNone) return;
    }
    if (person_) {
        person_->RunModal(form);
        return;
    }
    Widgets::UserInput::CloseBox(form);
    notes_.Write("the dialog " + FormTitle(form) + " had no scripted answer and there is no terminal to ask on: closed by its close box");
}

}  // namespace VxHost
