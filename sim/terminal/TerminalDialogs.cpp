#include "sim/terminal/TerminalDialogs.h"

#include <csignal>
#include <string>

#include "platform/ConsoleText.h"
#include "platform/Terminal.h"
#include "platform/Utf.h"
#include "sim/terminal/FormText.h"
#include "widgets/StdControls.h"

namespace VxHost {

namespace {

std::u16string Utf16(char32_t c) {
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

// A line as the terminal takes it: UTF-8, or ASCII with "?" for every other character.
std::string TerminalText(const std::u32string& line, bool utf8) {
    std::u16string text;
    for (char32_t c : line) text += Utf16(utf8 || c < 0x80 ? c : U'?');
    return Platform::ToUtf8(text);
}

std::u16string DefaultButtonCaption(const Widgets::TWinControl& parent) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        Widgets::TControl* c = parent.Controls(i);
        if (auto* b = dynamic_cast<Widgets::TButton*>(c); b && b->Default()) {
            std::u16string caption = b->Caption();
            std::erase(caption, u'&');
            return caption;
        }
        if (auto* w = dynamic_cast<Widgets::TWinControl*>(c))
            if (std::u16string found = DefaultButtonCaption(*w); !found.empty()) return found;
    }
    return {};
}

// Draws pictures of one form in place: each new picture replaces the one before.
class Screen {
public:
    explicit Screen(std::FILE* out) : out_(out), utf8_(Platform::TerminalTakesUtf8(out)) {}

    void Show(const Widgets::TForm& form, bool withKeys) {
        FormPicture picture = DrawForm(form, utf8_);
        std::string text = Home();
        for (const auto& line : picture.lines) {
            text += TerminalText(line, utf8_) + "\r\n";
        }
        int height = static_cast<int>(picture.lines.size());
        if (withKeys) {
            const std::u16string ok = DefaultButtonCaption(form);
            text += "  Enter: " + (ok.empty() ? std::string("the focused button") : Platform::ToUtf8(ok)) +
                    "   Tab: next field   Esc: close\r\n";
            ++height;
        }
        linesBelowTop_ = height;
        if (withKeys && picture.cursorLine >= 0) {  // the caret where the typing goes
            text += "\x1b[" + std::to_string(height - picture.cursorLine) + "A\r";
            if (picture.cursorColumn > 0) text += "\x1b[" + std::to_string(picture.cursorColumn) + "C";
            linesBelowTop_ = picture.cursorLine;
        }
        Platform::WriteText(out_, text);
        std::fflush(out_);
        drawn_ = true;
    }

    // Leaves the last picture standing and the cursor below it.
    void Finish(const Widgets::TForm& form) { Show(form, false); }

private:
    // Back to the first line of the picture, erasing it and everything after.
    std::string Home() const {
        std::string text = "\r";
        if (drawn_ && linesBelowTop_ > 0) text += "\x1b[" + std::to_string(linesBelowTop_) + "A";
        return text + "\x1b[J";
    }

    std::FILE* out_;
    bool utf8_;
    bool drawn_ = false;
    int linesBelowTop_ = 0;
};

// Takes keys until the form has a modal result.
void Answer(Widgets::TForm& form, Platform::RawKeyboard& keyboard, Screen& screen, bool& interrupted) {
    while (form.ModalResult() == Widgets::mrNone) {
        screen.Show(form, true);
        const Platform::Key key = keyboard.Read();
        auto* edit = dynamic_cast<Widgets::TEdit*>(form.ActiveControl());
        auto* button = dynamic_cast<Widgets::TButton*>(form.ActiveControl());
        switch (key.kind) {
            case Platform::KeyKind::Character:
                if (edit) Widgets::UserInput::Type(form, Utf16(key.character));
                else if (button && key.character == U' ') button->Click();
                break;
            case Platform::KeyKind::Backspace:
                if (edit) Widgets::UserInput::Erase(form, 1);
                break;
            case Platform::KeyKind::Tab: Widgets::UserInput::PressTab(form); break;
            case Platform::KeyKind::Enter: Widgets::UserInput::PressEnter(form); break;
            case Platform::KeyKind::Interrupt: interrupted = true; [[fallthrough]];
            case Platform::KeyKind::StopRequested:
            case Platform::KeyKind::Escape:
            case Platform::KeyKind::EndOfInput: Widgets::UserInput::CloseBox(form); break;
            case Platform::KeyKind::Other: break;
        }
    }
}

}  // namespace

TerminalDialogs::TerminalDialogs(bool (*stopRequested)() noexcept, void (*interrupt)() noexcept) noexcept
    : out_(Platform::IsTerminal(stdout) ? stdout : stderr), stopRequested_(stopRequested), interrupt_(interrupt) {}

void TerminalDialogs::RunModal(Widgets::TForm& form) {
    bool interrupted = false;
    {
        Platform::RawKeyboard keyboard(stopRequested_);
        // Drawn either way: a console that takes no sequences shows the picture garbled, but the keys
        // still answer the dialog.
        static_cast<void>(Platform::EnableEscapeSequences(out_));
        Screen screen(out_);
        try {
            Answer(form, keyboard, screen, interrupted);
        } catch (...) {  // a handler failed: the cursor goes below the picture, the terminal back in order
            screen.Finish(form);
            throw;
        }
        screen.Finish(form);
    }
    if (!interrupted) return;
    if (interrupt_) interrupt_();
    else std::raise(SIGINT);
}

}  // namespace VxHost
