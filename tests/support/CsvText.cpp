/*
 * Builds and takes apart the text of the log file with plain searches for separators. Quotes are
 * added on the way out but not read on the way back: cutting goes by each comma, so Fields,
 * FieldCount and Field agree on a line, an empty one being one empty field.
 */
#include "tests/support/CsvText.h"

#include <algorithm>

namespace TestHost {

std::string Line(std::string_view text) { return std::string(text) + std::string(Platform::LineBreak); }

std::string Quoted(std::string_view bytes) {
    if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(bytes);
    std::string quoted = "\"";
    for (const char c : bytes) {
        quoted += c;
        // The second copy doubles a quote: a"b comes out as "a""b".
        if (c == '"') quoted += c;
    }
    return quoted + "\"";
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        parts.emplace_back(text.substr(start, at - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

std::vector<std::string> Fields(std::string_view line) { return Split(line, ","); }

std::size_t FieldCount(std::string_view line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

std::string_view Field(std::string_view line, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = line.find(',', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    // In a,b,c field 1 starts at 2 and the next comma is at 3, so one character is taken. For the
    // last field find gives npos, and substr stops at the end of the line.
    return line.substr(start, line.find(',', start) - start);
}

std::string WithoutTime(std::string_view line) {
    const auto comma = line.find(',');
    return comma == std::string_view::npos ? std::string() : std::string(line.substr(comma));
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&lines](std::string_view line, std::size_t) { lines.emplace_back(line); });
    return lines;
}

}  // namespace TestHost
