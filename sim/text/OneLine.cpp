#include "sim/text/OneLine.h"

namespace VxHost {

namespace {

std::string Escaped(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) line += c;
        else if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else if (c == '\t') line += "\\t";
        else {
            constexpr char Hex[] = "0123456789abcdef";
            line += "\\x";
            line += Hex[byte >> 4];
            line += Hex[byte & 0xF];
        }
    }
    return line;
}

bool ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the escape that position pos lies strictly inside begins and ends, if it does: escapes are
// "\\x" and two hex digits, or a backslash and one letter.
bool InsideEscape(const std::string& text, std::size_t pos, std::size_t& begin, std::size_t& end) {
    for (std::size_t back = 1; back <= 3 && back <= pos; ++back) {
        if (text[pos - back] != '\\') continue;
        const std::size_t length = pos - back + 1 < text.size() && text[pos - back + 1] == 'x' ? 4 : 2;
        if (back >= length) return false;
        begin = pos - back;
        end = begin + length;
        return true;
    }
    return false;
}

// The end of a head of at most bytes (fewer than the text holds): not inside a UTF-8 character or an escape.
std::size_t HeadEnd(const std::string& text, std::size_t bytes) {
    std::size_t end = bytes;
    while (end > 0 && ContinuationByte(text[end])) --end;
    std::size_t escapeBegin = 0, escapeEnd = 0;
    if (InsideEscape(text, end, escapeBegin, escapeEnd)) end = escapeBegin;
    return end;
}

// The start of a tail of at most bytes (fewer than the text holds): not inside a UTF-8 character or an escape.
std::size_t TailStart(const std::string& text, std::size_t bytes) {
    std::size_t start = text.size() - bytes;
    while (start < text.size() && ContinuationByte(text[start])) ++start;
    std::size_t escapeBegin = 0, escapeEnd = 0;
    if (InsideEscape(text, start, escapeBegin, escapeEnd)) start = escapeEnd;
    return start;
}

std::string CutMark(std::size_t whole) { return " ...[cut, " + std::to_string(whole) + " bytes in all]"; }

}  // namespace

std::string OneLine(std::string_view text) {
    std::string line = Escaped(text);
    if (line.size() <= MessageLineBytes) return line;
    const std::string mark = CutMark(text.size()) + "... ";
    const std::size_t keep = MessageLineBytes - mark.size();
    const std::size_t head = HeadEnd(line, keep * 3 / 4);
    const std::size_t tail = TailStart(line, keep - keep * 3 / 4);
    return line.substr(0, head) + mark + line.substr(tail);
}

std::string ShownValue(std::string_view text) {
    // Only what can be shown is escaped: a value of 10 MB costs no 10 MB copy.
    std::string shown = Escaped(text.substr(0, ShownValueBytes + 1));
    if (text.size() <= ShownValueBytes && shown.size() <= ShownValueBytes) return shown;
    return shown.substr(0, HeadEnd(shown, ShownValueBytes)) + CutMark(text.size());
}

std::string Quoted(std::string_view text) { return "\"" + ShownValue(text) + "\""; }

}  // namespace VxHost
