/*
 * Draws a form as lines of characters and says where the caret is. DrawForm hands the form to
 * DrawChildren, which has DrawControl turn each child into a Block; for a container DrawControl
 * calls DrawChildren again. Put joins the blocks and shifts the caret by the same offset, so the
 * focused control's caret reaches the FormPicture at the right cell. Pixel bounds give the order,
 * rows and wanted columns, but text that needs more room pushes its neighbours aside.
 */
#include "sim/terminal/FormText.h"

#include <algorithm>
#include <cmath>

#include "widgets/PageControls.h"
#include "widgets/StdControls.h"

namespace VxHost {

namespace {

// A character cell of an 11-pixel dialog font, roughly.
constexpr int PixelsPerColumn = 6;
// Used only to judge the gap between rows; how many lines a row takes comes from its blocks, not
// from pixels.
constexpr int PixelsPerLine = 16;

struct Frame {
    char32_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};
constexpr Frame UnicodeFrame{U'─', U'│', U'┌', U'┐', U'└', U'┘'};
constexpr Frame AsciiFrame{U'-', U'|', U'+', U'+', U'+', U'+'};

std::u32string Text(std::u16string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Joins a surrogate pair into one character: D83D DE97 gives 0x10000 + (0x3D << 10) +
            // 0x297 = 0x1F697. Without this a pair would take two cells and shift the rest of the
            // line.
            out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c >= 0xD800 && c < 0xE000 ? U'\uFFFD' : c);
        }
    }
    return out;
}

// The last count characters of text (a surrogate pair is one), as Text gives them.
std::u32string TextTail(std::u16string_view text, std::size_t count) {
    auto high = [](char16_t c) { return c >= 0xD800 && c < 0xDC00; };
    auto low = [](char16_t c) { return c >= 0xDC00 && c < 0xE000; };
    std::size_t start = text.size();
    // Steps back over a whole pair at once, so the cut never leaves half of one at the start.
    for (std::size_t n = 0; start > 0 && n < count; ++n)
        start -= start >= 2 && low(text[start - 1]) && high(text[start - 2]) ? 2 : 1;
    return Text(text.substr(start));
}

// Rounds to the nearest column, halves away from zero: 75 pixels are 12.5 columns and give 13.
int Columns(int pixels) { return static_cast<int>(std::lround(static_cast<double>(pixels) / PixelsPerColumn)); }

// A drawn rectangle of text and the caret in it.
struct Block {
    std::vector<std::u32string> lines;
    int cursorLine = -1, cursorColumn = -1;

    // Measures the first line only, so it is the width of the whole block just when the lines are
    // equally long, as Widen leaves them.
    int Width() const { return lines.empty() ? 0 : static_cast<int>(lines.front().size()); }
    int Height() const { return static_cast<int>(lines.size()); }

    // Pads every line to width.
    void Widen(int width) {
        for (auto& line : lines)
            if (static_cast<int>(line.size()) < width) line.resize(static_cast<std::size_t>(width), U' ');
    }
    // Copies other into this block with its top left corner at (line, column), growing as needed.
    void Put(const Block& other, int line, int column) {
        while (Height() < line + other.Height()) lines.emplace_back();
        for (int i = 0; i < other.Height(); ++i) {
            std::u32string& target = lines[static_cast<std::size_t>(line + i)];
            // The line must reach column first, because replace throws when its start lies past
            // the end. It then overwrites the cells it covers and lengthens the line if needed: 4
            // characters put at column 3 of a 5-character line replace 2 and end at 7.
            if (static_cast<int>(target.size()) < column) target.resize(static_cast<std::size_t>(column), U' ');
            target.replace(static_cast<std::size_t>(column), std::min(target.size() - static_cast<std::size_t>(column),
                                                                      other.lines[static_cast<std::size_t>(i)].size()),
                           other.lines[static_cast<std::size_t>(i)]);
        }
        // A block without a caret leaves the one already here alone, so later siblings do not wipe
        // out that of the focused control.
        if (other.cursorLine >= 0) {
            cursorLine = line + other.cursorLine;
            cursorColumn = column + other.cursorColumn;
        }
    }
};

Block OneLine(std::u32string line) {
    Block b;
    b.lines.push_back(std::move(line));
    return b;
}

Block DrawChildren(const Widgets::TWinControl& parent, const Widgets::TForm& form, const Frame& frame, int widthPixels);

// A field in brackets, at least as wide as the control's bounds give.
Block Field(const std::u32string& shown, int widthPixels, std::u32string tail, bool focused, std::size_t caret) {
    // The brackets and tail come out of the width, but at least 8 cells stay. At 72 pixels and no
    // tail, inner is 12 - 2 = 10. A text of 20 then keeps its last 9, cut is 11, and a caret at 20
    // moves to 9, the blank cell kept free for it.
    const int inner = std::max(8, Columns(widthPixels) - 2 - static_cast<int>(tail.size()));
    std::u32string visible = shown;
    std::size_t caretAt = caret;
    if (static_cast<int>(visible.size()) > inner - 1) {  // the end, where the caret is, stays in sight
        const std::size_t cut = visible.size() - static_cast<std::size_t>(inner - 1);
        visible.erase(0, cut);
        caretAt = caret >= cut ? caret - cut : 0;
    }
    visible.resize(static_cast<std::size_t>(inner), U' ');
    Block b = OneLine(U"[" + visible + tail + U"]");
    if (focused) {
        b.cursorLine = 0;
        b.cursorColumn = 1 + static_cast<int>(caretAt);
    }
    return b;
}

Block DrawControl(const Widgets::TControl& control, const Widgets::TForm& form, const Frame& frame) {
    const bool focused = form.ActiveControl() == &control;
    if (const auto* edit = dynamic_cast<const Widgets::TEdit*>(&control)) {
        // Only the end of a long text is in sight: the rest is not even converted, so that each
        // picture costs the field's width, not the text's length.
        const std::u32string text = TextTail(edit->Text(), static_cast<std::size_t>(std::max(8, Columns(edit->Width()))));
        // The caret comes from the text and not from the hint, so an empty field shows its hint
        // with the caret at the start.
        return Field(text.empty() ? Text(edit->TextHint()) : text, edit->Width(), U"", focused, text.size());
    }
    if (const auto* list = dynamic_cast<const Widgets::TComboBox*>(&control))
        return Field(Text(list->Text()), list->Width(), U" v", focused, 0);
    if (const auto* button = dynamic_cast<const Widgets::TButton*>(&control)) {
        std::u32string caption = Text(button->Caption());
        std::erase(caption, U'&');
        const int width = std::max(Columns(button->Width()), static_cast<int>(caption.size()) + 4);
        // Centres the caption between the brackets. For "&OK" at 75 pixels, width is 13 and left
        // is (13 - 2 - 2) / 2 = 4; the line is filled to 12 and the bracket makes 13.
        const int left = (width - 2 - static_cast<int>(caption.size())) / 2;
        std::u32string line = U"[" + std::u32string(static_cast<std::size_t>(left), U' ') + caption;
        line.resize(static_cast<std::size_t>(width - 1), U' ');
        Block b = OneLine(line + U"]");
        if (focused) {
            b.cursorLine = 0;
            b.cursorColumn = 1 + left;
        }
        return b;
    }
    if (const auto* box = dynamic_cast<const Widgets::TGroupBox*>(&control)) {
        Block inside = DrawChildren(*box, form, frame, box->Width() - 2 * PixelsPerColumn);
        const std::u32string caption = Text(box->Caption());
        // Leaves room for the two sides and, in the top line, for the corners and a piece of line
        // on each side of the caption.
        const int width = std::max({inside.Width() + 3, static_cast<int>(caption.size()) + 4, Columns(box->Width())});
        inside.Widen(width - 2);
        Block b;
        std::u32string top = std::u32string(1, frame.topLeft) + frame.horizontal + caption;
        top.resize(static_cast<std::size_t>(width - 1), frame.horizontal);
        b.lines.push_back(top + frame.topRight);
        for (int i = 0; i < inside.Height(); ++i) b.lines.emplace_back();
        b.Put(inside, 1, 1);
        for (int i = 1; i <= inside.Height(); ++i) {
            // Put at column 1 has left a blank in column 0, which the left side now fills; the
            // right side is appended, since each line is width - 1 long here.
            b.lines[static_cast<std::size_t>(i)][0] = frame.vertical;
            b.lines[static_cast<std::size_t>(i)].push_back(frame.vertical);
        }
        b.lines.push_back(frame.bottomLeft + std::u32string(static_cast<std::size_t>(width - 2), frame.horizontal) +
                          frame.bottomRight);
        if (inside.cursorLine >= 0) b.cursorLine = inside.cursorLine + 1, b.cursorColumn = inside.cursorColumn + 1;
        return b;
    }
    if (const auto* pages = dynamic_cast<const Widgets::TPageControl*>(&control)) {
        std::u32string tabs;
        for (int i = 0; i < pages->PageCount(); ++i) {
            const Widgets::TTabSheet* page = pages->Pages(i);
            const bool active = page == pages->ActivePage();
            // An inactive tab gets blanks where the active one has brackets, so the row keeps its
            // layout when the page changes.
            tabs += (active ? U"[" : U" ") + Text(page->Caption()) + (active ? U"]" : U" ");
        }
        Block b = OneLine(tabs);
        if (pages->ActivePage()) b.Put(DrawChildren(*pages->ActivePage(), form, frame, pages->Width()), 1, 0);
        b.Widen(b.Width());
        return b;
    }
    // Stays below the group box test: a group box is a TWinControl too and would lose its frame
    // and caption here.
    if (const auto* win = dynamic_cast<const Widgets::TWinControl*>(&control))
        return DrawChildren(*win, form, frame, win->Width());
    return OneLine(Text(control.Caption()));
}

struct Placed {
    const Widgets::TControl* control;
    Block block;
};

// The children in rows by their vertical place, each row left to right, each child at the column
// its left edge gives (or after the one before it); children anchored to the right edge keep their
// distance to it.
Block DrawChildren(const Widgets::TWinControl& parent, const Widgets::TForm& form, const Frame& frame, int widthPixels) {
    std::vector<Placed> children;
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const Widgets::TControl* c = parent.Controls(i);
        children.push_back({c, DrawControl(*c, form, frame)});
    }
    // Sorts by twice the vertical middle, which avoids halves. A label at Top 12, Height 13 and a
    // field at Top 8, Height 21 both give 37, so the stable sort keeps their order in the parent.
    std::stable_sort(children.begin(), children.end(), [](const Placed& a, const Placed& b) {
        return a.control->Top() * 2 + a.control->Height() < b.control->Top() * 2 + b.control->Height();
    });
    // The rows point into children, which must not grow or be sorted again from here on.
    std::vector<std::vector<Placed*>> rows;
    for (Placed& p : children) {
        // Compared with the row's first child only, so a chain of children that each overlap just
        // the one before does not run into a single row.
        const Widgets::TControl* first = rows.empty() ? nullptr : rows.back().front()->control;
        const bool overlaps = first && p.control->Top() < first->Top() + first->Height() &&
                              p.control->Top() + p.control->Height() > first->Top();
        if (overlaps) rows.back().push_back(&p);
        else rows.push_back({&p});
    }

    Block out;
    int line = 0, previousBottom = 0;
    std::vector<std::pair<int, Placed*>> anchoredRight;  // line, child
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](Placed* a, Placed* b) { return a->control->Left() < b->control->Left(); });
        // One blank line for a gap of 16 pixels or more, however large, and none above the first
        // row.
        if (row.front()->control->Top() - previousBottom >= PixelsPerLine && line > 0) ++line;
        int column = 0, height = 0;
        for (Placed* p : row) {
            height = std::max(height, p->block.Height());
            previousBottom = std::max(previousBottom, p->control->Top() + p->control->Height());
            // Set aside until all rows are placed, because the full width is not known before. Its
            // height and bottom edge are already counted, so its lines stay reserved.
            if (p->control->Anchors().Contains(Widgets::akRight) && !p->control->Anchors().Contains(Widgets::akLeft)) {
                anchoredRight.emplace_back(line, p);
                continue;
            }
            // One blank at least separates neighbours. If a child ended at column 7 and the next
            // has Left 36, column 6, it goes to max(8, 6) = 8.
            column = std::max(column == 0 ? 0 : column + 1, Columns(p->control->Left()));
            out.Put(p->block, line, column);
            column += p->block.Width();
        }
        line += height;
    }
    int width = std::max(out.Width(), Columns(widthPixels));
    // The first line need not be the longest, so each one is measured.
    for (const auto& line0 : out.lines) width = std::max(width, static_cast<int>(line0.size()));
    for (auto& [at, p] : anchoredRight) {
        // With widthPixels 300, a child at Left 219, Width 75 is 6 pixels from the edge, a gap of
        // 1; a block of 13 in a width of 50 then starts at 50 - 1 - 13 = 36. It moves further
        // right if the line is already filled there. A row of only such children may have no line
        // in out yet, hence the check on at.
        const int gap = Columns(widthPixels - p->control->Left() - p->control->Width());
        const int used = at < out.Height() ? static_cast<int>(out.lines[static_cast<std::size_t>(at)].size()) : 0;
        const int column = std::max(used == 0 ? 0 : used + 1, width - gap - p->block.Width());
        out.Put(p->block, at, column);
        width = std::max(width, column + p->block.Width());
    }
    out.Widen(width);
    return out;
}

}  // namespace

FormPicture DrawForm(const Widgets::TForm& form, bool unicode) {
    const Frame& frame = unicode ? UnicodeFrame : AsciiFrame;
    Block inside = DrawChildren(form, form, frame, form.ClientWidth());
    const std::u32string caption = Text(form.Caption());
    const std::u32string closeBox = U"[x]";
    // The 4 are a side and a blank at each end. The 6 are the two corners, the blanks around the
    // caption and a piece of line before and after the close box.
    const int width = std::max(inside.Width() + 4, static_cast<int>(caption.size() + closeBox.size()) + 6);
    inside.Widen(width - 4);

    Block b;
    std::u32string title = std::u32string(1, frame.topLeft) + U" " + caption + U" ";
    // Filled to width - 5, since the close box, one piece of line and the corner add 5 more. For a
    // caption of 5 and the least width of 14, that is 9 + 5.
    title.resize(static_cast<std::size_t>(width - 1 - static_cast<int>(closeBox.size()) - 1), frame.horizontal);
    b.lines.push_back(title + closeBox + frame.horizontal + frame.topRight);
    const std::u32string side(1, frame.vertical);
    for (const auto& line : inside.lines) b.lines.push_back(side + U" " + line + U" " + side);
    b.lines.push_back(frame.bottomLeft + std::u32string(static_cast<std::size_t>(width - 2), frame.horizontal) +
                      frame.bottomRight);
    FormPicture picture{std::move(b.lines)};
    // Moves the caret past the title line and past the side and blank at the left; with no focused
    // field or button the picture keeps its initial values.
    if (inside.cursorLine >= 0) {
        picture.cursorLine = inside.cursorLine + 1;
        picture.cursorColumn = inside.cursorColumn + 2;
    }
    return picture;
}

}  // namespace VxHost
