#include "platform/CodePage.h"

#include <cstdlib>
#include <mutex>

#include "platform/Utf.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#  include <iconv.h>
#  include <langinfo.h>
#  include <locale.h>
#endif

namespace Platform {

namespace {

constexpr char Unrepresentable = '?';

// Copies text when it is all ASCII and reports whether it was.
bool CopyIfAscii(std::string& out, std::u16string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* p = out.data() + start;
    char16_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        seen |= text[i];
        p[i] = static_cast<char>(text[i]);
    }
    if (seen < 0x80) return true;
    out.resize(start);
    return false;
}

bool IsSurrogatePairAt(std::u16string_view text, std::size_t i) noexcept {
    return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

// For a code page the system cannot convert to: ASCII stays, every other character becomes "?".
void AppendAsciiOnly(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        out += Unrepresentable;
        if (IsSurrogatePairAt(text, i)) ++i;
    }
}

#if !defined(_WIN32)
bool IsUtf8Name(std::string_view name) {
    std::string folded;
    for (char c : name)
        if (c != '-' && c != '_') folded += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return folded == "UTF8";
}
#endif

}  // namespace

#if defined(_WIN32)

struct CodePageEncoder::State {
    std::string name;
    UINT codePage = CP_ACP;
    bool utf8 = false;
    bool beyondBmp = false;       // holds characters beyond U+FFFF: UTF-7, UTF-8, GB18030
    bool asciiCompatible = true;  // every Windows ANSI and OEM code page keeps ASCII as it is
};

CodePageEncoder::CodePageEncoder(unsigned codePage) : state_(std::make_unique<State>()) {
    state_->codePage = codePage;
    const unsigned effective = codePage == SystemCodePage ? GetACP() : codePage;
    state_->utf8 = effective == CP_UTF8;
    state_->beyondBmp = state_->utf8 || effective == CP_UTF7 || effective == 54936;
    state_->name = state_->utf8 ? "UTF-8" : "CP" + std::to_string(effective);
}

void CodePageEncoder::Convert(std::string& out, std::u16string_view text) const {
    if (text.empty()) return;
    // Windows writes one "?" per half of a surrogate pair; the pair is one character.
    std::u16string single;
    bool pairs = false;
    for (std::size_t i = 0; !state_->beyondBmp && !pairs && i < text.size(); ++i) pairs = IsSurrogatePairAt(text, i);
    if (pairs) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool pair = IsSurrogatePairAt(text, i);
            single += pair ? u'?' : text[i];
            if (pair) ++i;
        }
        text = single;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // UTF-8 and a few others refuse a replacement character of the caller's and the flag. Without the
    // flag Windows would write a look-alike ("a" for "\u0101") where "?" belongs.
    const char* replacement = state_->utf8 ? nullptr : "?";
    DWORD flags = state_->utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int size = WideCharToMultiByte(state_->codePage, flags, wide, length, nullptr, 0, replacement, nullptr);
    if (size <= 0 && replacement) {
        replacement = nullptr;
        flags = 0;
        size = WideCharToMultiByte(state_->codePage, flags, wide, length, nullptr, 0, nullptr, nullptr);
    }
    if (size <= 0) {
        AppendAsciiOnly(out, text);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    WideCharToMultiByte(state_->codePage, flags, wide, length, out.data() + start, size, replacement, nullptr);
}

#else

struct CodePageEncoder::State {
    std::string name;
    bool utf8 = false;
    bool asciiCompatible = true;
    iconv_t converter = reinterpret_cast<iconv_t>(-1);  // from UTF-8; -1: the system cannot convert
    std::mutex mutex;  // an iconv converter keeps state between calls

    ~State() {
        if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
    }
};

constexpr char CLocaleAscii[] = "ANSI_X3.4-1968";

std::string SystemCharacterSet() {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (locale.empty() || locale == "C" || locale == "POSIX") return CLocaleAscii;
    if (const auto dot = locale.find('.'); dot != std::string::npos) {
        const auto at = locale.find('@', dot);
        std::string set = locale.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1);
        if (!set.empty()) return set;
    }
    // A locale named without its character set ("de_DE"): ask that locale, leaving the process's alone.
    if (locale_t object = newlocale(LC_CTYPE_MASK, locale.c_str(), static_cast<locale_t>(nullptr))) {
        std::string set = nl_langinfo_l(CODESET, object);
        freelocale(object);
        if (!set.empty()) return set;
    }
    return CLocaleAscii;
}

namespace {

// Without a locale (or with C or POSIX) the set is ASCII, which would turn every other character
// into "?" while the file's name holds it: the lines are then UTF-8, as the names are.
std::string SystemLineCharacterSet() {
    std::string set = SystemCharacterSet();
    return set == CLocaleAscii ? std::string("UTF-8") : set;
}

}  // namespace

CodePageEncoder::CodePageEncoder(unsigned codePage)
    : CodePageEncoder(ForCharacterSet(codePage == SystemCodePage ? SystemLineCharacterSet()
                                      : codePage == Utf8CodePage ? std::string("UTF-8")
                                                                 : "CP" + std::to_string(codePage))) {}

CodePageEncoder CodePageEncoder::ForCharacterSet(std::string name) {
    auto state = std::make_unique<State>();
    state->name = std::move(name);
    state->utf8 = IsUtf8Name(state->name);
    if (!state->utf8) {
        state->converter = iconv_open(state->name.c_str(), "UTF-8");
        if (state->converter != reinterpret_cast<iconv_t>(-1)) {
            // A set that does not keep ASCII as it is (EBCDIC, UTF-16, ...) converts every line.
            std::string ascii;
            for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
            CodePageEncoder probe(std::move(state));
            std::string converted;
            probe.Convert(converted, std::u16string(ascii.begin(), ascii.end()));
            probe.state_->asciiCompatible = converted == ascii;
            return probe;
        }
    }
    return CodePageEncoder(std::move(state));
}

void CodePageEncoder::Convert(std::string& out, std::u16string_view text) const {
    if (state_->utf8) {
        out += ToUtf8(text);
        return;
    }
    if (state_->converter == reinterpret_cast<iconv_t>(-1)) {
        AppendAsciiOnly(out, text);
        return;
    }
    std::string utf8 = ToUtf8(text);
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    std::size_t done = out.size();
    out.resize(done + inLeft + 16);

    std::lock_guard lock(state_->mutex);
    iconv(state_->converter, nullptr, nullptr, nullptr, nullptr);
    bool inputDone = false;  // then a last call ends any shift state of the character set
    for (;;) {
        char* to = out.data() + done;
        std::size_t toLeft = out.size() - done;
        const std::size_t result = inputDone ? iconv(state_->converter, nullptr, nullptr, &to, &toLeft)
                                             : iconv(state_->converter, &in, &inLeft, &to, &toLeft);
        const int error = errno;
        done = static_cast<std::size_t>(to - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            if (inputDone) break;
            inputDone = true;
            continue;
        }
        if (error == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // A character the set cannot hold (EILSEQ; EINVAL cannot occur on well-formed UTF-8).
        if (done == out.size()) out.resize(out.size() * 2 + 16);
        out[done++] = Unrepresentable;
        std::size_t skip = 1;
        while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
        in += skip;
        inLeft -= skip;
    }
    out.resize(done);
}

#endif

CodePageEncoder::CodePageEncoder(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
CodePageEncoder::CodePageEncoder(CodePageEncoder&&) noexcept = default;
CodePageEncoder& CodePageEncoder::operator=(CodePageEncoder&&) noexcept = default;
CodePageEncoder::~CodePageEncoder() = default;

void CodePageEncoder::Append(std::string& out, std::u16string_view text) const {
    if (state_->asciiCompatible && CopyIfAscii(out, text)) return;
    Convert(out, text);
}

void CodePageEncoder::AppendAscii(std::string& out, std::string_view ascii) const {
    if (state_->asciiCompatible) {
        out += ascii;
        return;
    }
    Convert(out, std::u16string(ascii.begin(), ascii.end()));
}

bool CodePageEncoder::KeepsAscii() const noexcept { return state_->asciiCompatible; }

const std::string& CodePageEncoder::Name() const noexcept { return state_->name; }

const CodePageEncoder& CodePageEncoder::System() {
    static const CodePageEncoder encoder(SystemCodePage);
    return encoder;
}

}  // namespace Platform
