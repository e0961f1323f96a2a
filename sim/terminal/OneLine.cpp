/*
 * Turns control bytes into visible escapes in one pass, so quoted text cannot break a line.
 */
#include "sim/terminal/OneLine.h"

namespace VxHost {

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // Unsigned, because a plain char may be negative from 0x80 up and UTF-8 would then be
        // escaped too.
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

}  // namespace VxHost
