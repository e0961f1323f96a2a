// A form drawn as lines of text for a terminal: its title bar with the close box, group boxes as
// boxes with their captions, labels, edits (their hint while empty), drop-down lists and buttons,
// each near where its bounds put it.
#pragma once

#include <string>
#include <vector>

#include "widgets/Forms.h"

namespace VxHost {

struct FormPicture {
    std::vector<std::u32string> lines;  // all of one width, one character per column
    // Where the caret of the focused control stands; -1 when no control has the focus.
    int cursorLine = -1, cursorColumn = -1;
};

// unicode: box-drawing characters; otherwise ASCII only for the frames (texts keep their characters).
FormPicture DrawForm(const Widgets::TForm& form, bool unicode);

}  // namespace VxHost
