// Cutting a message or a value: never inside a UTF-8 character or an escape, the line's end (its
// reason) kept, and a second pass changing nothing.
#include <gtest/gtest.h>

#include <string>

#include "sim/text/OneLine.h"

namespace VxHost {
namespace {

bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// No escape cut through: every backslash starts a whole "\n" or "\x1b".
bool WholeEscapes(const std::string& s, char letter) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != letter && s[i + 1] != 'x')) return false;
            if (s[i + 1] == 'x' && (i + 3 >= s.size() || s.compare(i + 2, 2, "1b") != 0)) return false;
        }
    return true;
}

TEST(OneLine, CutsNeverSplitACharacterOrAnEscape) {
    // Each unit, repeated past the limits, lands on the cut at every offset within it in turn.
    for (const std::string unit : {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n", "\x1b", "a\xC3\xA9\x1b"}) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::string value(offset, 'a');
            while (value.size() < 3 * MessageLineBytes) value += unit;
            SCOPED_TRACE(testing::PrintToString(unit) + " after " + std::to_string(offset));

            const std::string shown = ShownValue(value);
            EXPECT_LE(shown.size(), ShownValueBytes + 40);
            EXPECT_NE(shown.find(" ...[cut, " + std::to_string(value.size()) + " bytes in all]"), std::string::npos);
            EXPECT_TRUE(ValidUtf8(shown)) << shown;
            EXPECT_TRUE(WholeEscapes(shown, 'n')) << shown;

            const std::string line = OneLine(value + ": the reason");
            EXPECT_LE(line.size(), MessageLineBytes);
            EXPECT_TRUE(line.ends_with(": the reason")) << line.substr(line.size() - 40);
            EXPECT_TRUE(ValidUtf8(line));
            EXPECT_TRUE(WholeEscapes(line, 'n'));
            EXPECT_EQ(OneLine(line), line);
        }
    }
}

TEST(OneLine, ShortTextsStayWhole) {
    EXPECT_EQ(ShownValue("caf\xC3\xA9\n\t\x7F"), "caf\xC3\xA9\\n\\t\\x7f");
    EXPECT_EQ(ShownValue(std::string(ShownValueBytes, 'v')), std::string(ShownValueBytes, 'v'));
    EXPECT_EQ(OneLine(std::string(MessageLineBytes, 'l')), std::string(MessageLineBytes, 'l'));
}

}  // namespace
}  // namespace VxHost
