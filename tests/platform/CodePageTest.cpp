// Conversion to a code page: characters it cannot hold become "?", and the system's code page is
// found from the environment without touching the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/CodePage.h"

namespace {

std::string Encode(const Platform::CodePageEncoder& encoder, std::u16string_view text) {
    std::string out = "<";  // what was there before stays
    encoder.Append(out, text);
    return out;
}

TEST(CodePage, NumberedCodePages) {
    const Platform::CodePageEncoder cp1252(1252), utf8(Platform::Utf8CodePage);
    EXPECT_EQ(Encode(cp1252, u"Main, 12.5"), "<Main, 12.5");
    EXPECT_EQ(Encode(cp1252, u"Stra\u00DFe \u20AC"), "<Stra\xDF" "e \x80");
    EXPECT_EQ(Encode(cp1252, u"\u4E2D\u6587 \U0001F600"), "<?? ?") << "a surrogate pair is one character";
    EXPECT_EQ(Encode(utf8, u"Stra\u00DFe \U0001F600"), "<Stra\xC3\x9F" "e \xF0\x9F\x98\x80");
}

#if !defined(_WIN32)

TEST(CodePage, CharacterSetsByName) {
    const struct {
        const char* set;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"ISO-8859-1", u"caf\u00E9 \u20AC", "<caf\xE9 ?"},
        {"ISO-8859-15", u"caf\u00E9 \u20AC", "<caf\xE9 \xA4"},
        {"ANSI_X3.4-1968", u"caf\u00E9", "<caf?"},
        {"ISO-8859-1", std::u16string(u"a\xD800z"), "<a?z"},  // an unpaired surrogate
        {"ISO-2022-JP", u"\u65E5", "<\x1B$BF|\x1B(B"},      // a shifting set is shifted back at the end
        {"IBM037", u"A1", "<\xC1\xF1"},                       // EBCDIC: even ASCII is converted
        {"NO-SUCH-SET", u"a\u00E9\U0001F600", "<a??"},       // unknown to the system: ASCII only
        {"utf8", u"\u00E9", "<\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(Platform::CodePageEncoder::ForCharacterSet(c.set), c.text), c.bytes) << c.set;

    const std::u16string many(3000, u'\u00E9');
    EXPECT_EQ(Encode(Platform::CodePageEncoder::ForCharacterSet("ISO-8859-1"), many), "<" + std::string(3000, '\xE9'));
}

// Sets the locale variables for its lifetime and restores them.
class LocaleEnvironment {
public:
    LocaleEnvironment(const char* all, const char* ctype, const char* lang) {
        Set("LC_ALL", all);
        Set("LC_CTYPE", ctype);
        Set("LANG", lang);
    }
    ~LocaleEnvironment() {
        for (auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

private:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_[count_++] = {name, old ? std::optional<std::string>(old) : std::nullopt};
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    std::pair<const char*, std::optional<std::string>> saved_[3];
    int count_ = 0;
};

TEST(CodePage, TheSystemCharacterSetComesFromTheEnvironment) {
    const std::string processLocale = std::setlocale(LC_ALL, nullptr);
    const struct {
        const char *all, *ctype, *lang, *set;
    } cases[] = {
        {"de_DE.ISO-8859-15@euro", "C.UTF-8", "fr_FR.UTF-8", "ISO-8859-15"},  // LC_ALL first
        {nullptr, "ja_JP.eucJP", "fr_FR.UTF-8", "eucJP"},                       // then LC_CTYPE
        {"", "", "pl_PL.ISO-8859-2", "ISO-8859-2"},                             // then LANG; empty is unset
        {nullptr, nullptr, "C.UTF-8", "UTF-8"},
        {nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
        {"POSIX", nullptr, nullptr, "ANSI_X3.4-1968"},
        {"C", nullptr, "de_DE.UTF-8", "ANSI_X3.4-1968"},
        {"xx_NO_SUCH_LOCALE", nullptr, nullptr, "ANSI_X3.4-1968"},
    };
    for (const auto& c : cases) {
        LocaleEnvironment environment(c.all, c.ctype, c.lang);
        EXPECT_EQ(Platform::SystemCharacterSet(), c.set)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), processLocale) << "the process locale must stay as it was";
}

// The files are UTF-8 where the environment's set is the C locale's ASCII (ANSI_X3.4-1968, however
// it is reached), and in the locale's set otherwise.
TEST(CodePage, TheSystemCodePageIsUtf8InPlaceOfTheCLocalesAscii) {
    const struct {
        const char *lang, *set;
        std::string bytes;
    } cases[] = {
        {nullptr, "UTF-8", "<caf\xC3\xA9"},
        {"C", "UTF-8", "<caf\xC3\xA9"},
        {"POSIX", "UTF-8", "<caf\xC3\xA9"},
        {"xx_NO_SUCH_LOCALE", "UTF-8", "<caf\xC3\xA9"},
        {"C.UTF-8", "UTF-8", "<caf\xC3\xA9"},
        {"de_DE.ISO-8859-1", "ISO-8859-1", "<caf\xE9"},
        {"en_US.ANSI_X3.4-1968", "UTF-8", "<caf\xC3\xA9"},  // the C locale's set by its name
        {"en_US.US-ASCII", "US-ASCII", "<caf?"},            // ASCII chosen under another name stays ASCII
    };
    for (const auto& c : cases) {
        LocaleEnvironment environment(nullptr, nullptr, c.lang);
        const Platform::CodePageEncoder system(Platform::SystemCodePage);
        EXPECT_EQ(system.Name(), c.set) << (c.lang ? c.lang : "-");
        EXPECT_EQ(Encode(system, u"caf\u00E9"), c.bytes) << (c.lang ? c.lang : "-");
    }
}

#endif

}  // namespace
