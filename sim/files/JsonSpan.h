// Where a value stands in the text of a JSON document, so that one value can be replaced while
// every other byte of the file (its layout, spacing and key order) stays as the user wrote it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace VxHost {

struct TextSpan {
    std::size_t begin = 0, end = 0;  // [begin, end) in bytes
};

// A step from a value to one inside it: an object's field by name, or an array's element.
using JsonStep = std::variant<std::string, std::size_t>;

// The span of the value that path leads to in text, a valid JSON document; nullopt when there is
// no such value. Of two fields of one name the last counts, as it does for the parser.
std::optional<TextSpan> FindJsonValue(std::string_view text, const std::vector<JsonStep>& path);

}  // namespace VxHost
