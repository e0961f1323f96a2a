// The metadata file's own JSON reader and writer: what is read back and written again stays byte
// for byte the same, strings keep every character, and what is not one JSON value is refused.
#include <gtest/gtest.h>

#include <string>

#include "export/MetadataJson.h"

namespace LogMetadata::Json {
namespace {

// Checks the JSON parser and writer from three sides: a round trip through both, the decoding of
// string escapes, and the refusal of malformed input. Parse gives a result that tests false on
// refusal, so each test checks it before looking at the value.
TEST(MetadataJson, WhatItWroteReadsBackAndIsWrittenAgainByteForByte) {
    // The bytes can only match because this text already has the writer's layout: two-space
    // indents, empty containers on one line and a final line break.
    const std::string text = R"({
  "format": "velomark-log-metadata",
  "formatVersion": 1,
  "empty": {},
  "none": [],
  "flags": [
    true,
    false,
    null
  ],
  "runs": [
    {
      "monotonicStart": 81234.567890123,
      "small": 1e-05,
      "exact": -0.10000000000000001E+2,
      "text": "Quai Zoé 日誌 🚗 \"quoted\" back\\slash\ttab\u0001"
    }
  ]
}
)";
    const auto value = Parse(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(Text(*value), text);
    const Value* run = &value->Find("runs")->items[0];
    // Passing through a double would lose this spelling, since the value is simply -10.
    EXPECT_EQ(run->Find("exact")->text, "-0.10000000000000001E+2") << "a number keeps its text";
    EXPECT_EQ(run->Find("text")->text, "Quai Zoé 日誌 🚗 \"quoted\" back\\slash\ttab\x01");
}

TEST(MetadataJson, EscapesAreUndoneAndSurrogatePairsJoined) {
    // The pair d83d de97 joins as 0x10000 + (0x3d << 10) + 0x297 = U+1F697. Either half alone
    // becomes U+FFFD, the bytes EF BF BD, and does not make the parse fail.
    const struct {
        const char* json;
        const char* utf8;
    } cases[] = {
        {R"("\u00e9\u65e5\ud83d\ude97")", "é日🚗"},
        {R"("\/\b\f\n\r")", "/\b\f\n\r"},
        {R"("\ud83d alone")", "\xEF\xBF\xBD alone"},
        {R"("\ude97")", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const auto value = Parse(c.json);
        ASSERT_TRUE(value) << c.json;
        EXPECT_EQ(value->text, c.utf8) << c.json;
    }
}

TEST(MetadataJson, WhatIsNotOneJsonValueIsRefused) {
    // The brackets balance, so only a limit on nesting depth can refuse this one.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    for (const std::string& text :
         {std::string(""), std::string("{"), std::string(R"({"a": 1,})"), std::string(R"({"a" 1})"), std::string("[1 2]"),
          std::string("01"), std::string("1."), std::string("-"), std::string("1e"), std::string("\"a\nb\""),
          std::string(R"("\x")"), std::string(R"("\u12")"), std::string("tru"), std::string("{} {}"), std::string("NaN"),
          std::string("\"unterminated"), deep}) {
        EXPECT_FALSE(Parse(text)) << text.substr(0, 30);
    }
    // Shows that the refusals above do not come from rejecting outer whitespace, signs, exponents
    // or empty strings.
    EXPECT_TRUE(Parse(" [ 0 , -1.5e+3 , \"\" ] \n"));
}

}  // namespace
}  // namespace LogMetadata::Json
