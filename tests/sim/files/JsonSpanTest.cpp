// Finding one value's bytes in a JSON text, past the strings, escapes and nesting that could mislead
// a scan.
#include <gtest/gtest.h>

#include "sim/files/JsonSpan.h"

namespace VxHost {
namespace {

std::string ValueAt(const std::string& text, const std::vector<JsonStep>& path) {
    const auto span = FindJsonValue(text, path);
    return span ? text.substr(span->begin, span->end - span->begin) : "(none)";
}

TEST(JsonSpan, FindsTheValueAtAPath) {
    const struct {
        std::string text;
        std::vector<JsonStep> path;
        std::string value;
    } cases[] = {
        {R"({"a": 1, "scenario": {"events": [{"entries": [ ]}, {"entries": [{"x": "]}\""}], "b": 2}]}})",
         {std::string("scenario"), std::string("events"), std::size_t{1}, std::string("entries")},
         R"([{"x": "]}\""}])"},
        // Keys inside strings and nested objects are not fields of the object.
        {R"({"s": "\"entries\": 5", "o": {"entries": 6}, "entries": 7})", {std::string("entries")}, "7"},
        // An escaped key is the same name; of two fields of one name the last counts.
        {R"({"entries": 1, "\u0065ntries"  :  [2, 3] })", {std::string("entries")}, "[2, 3]"},
        {"\xEF\xBB\xBF{\"k\": true}", {std::string("k")}, "true"},
        {R"({"k": [1, 2]})", {std::string("k"), std::size_t{2}}, "(none)"},
        {R"({"k": [1, 2]})", {std::string("missing")}, "(none)"},
        {R"({"k": {}})", {std::string("k"), std::string("x")}, "(none)"},
        {R"([{"k": -1.5e3}])", {std::size_t{0}, std::string("k")}, "-1.5e3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueAt(c.text, c.path), c.value) << c.text;
}

}  // namespace
}  // namespace VxHost
