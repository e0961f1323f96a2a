// Modal dialogs shown to a person at the terminal: the form is drawn as text below the output so
// far and redrawn after each key. Keys: characters type into the focused edit (each change runs
// its OnChange), Backspace erases one, Tab moves the focus, Enter presses the focused button or
// the default one, Space presses a focused button, Escape or the end of input (Ctrl-D; Ctrl-Z on
// Windows) is the close box, Ctrl-C puts the terminal back in order and interrupts the program. A
// request to stop the program from outside closes the drawn dialog by its close box too.
#pragma once

#include <cstdio>

#include "widgets/WindowSystem.h"

namespace VxHost {

class TerminalDialogs final : public Widgets::IWindowSystem {
public:
    // Draws on stdout when that is a terminal, else on stderr. stopRequested tells whether the
    // program was asked to stop; interrupt asks it to, for Ctrl-C (nullptr: raise SIGINT).
    explicit TerminalDialogs(bool (*stopRequested)() noexcept = nullptr, void (*interrupt)() noexcept = nullptr) noexcept;

    void RunModal(Widgets::TForm& form) override;

private:
    std::FILE* out_;
    bool (*stopRequested_)() noexcept;
    void (*interrupt_)() noexcept;
};

}  // namespace VxHost
