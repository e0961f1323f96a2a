#include "platform/FileNames.h"

namespace Platform {

namespace {

bool IsPairAt(std::u16string_view text, std::size_t i) noexcept {
    return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

// The units of the character at i in the OS's form of the name; pair tells whether it takes two
// UTF-16 units.
std::size_t CharacterLength(std::u16string_view text, std::size_t i, bool& pair) noexcept {
    pair = IsPairAt(text, i);
#if defined(_WIN32)
    return pair ? 2 : 1;
#else
    const char16_t c = text[i];
    return pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
#endif
}

}  // namespace

std::size_t FileNameLength(std::u16string_view text) noexcept {
    std::size_t length = 0;
    bool pair = false;
    for (std::size_t i = 0; i < text.size(); i += pair ? 2 : 1) length += CharacterLength(text, i, pair);
    return length;
}

std::u16string_view FileNameStart(std::u16string_view text, std::size_t limit) noexcept {
    std::size_t length = 0, i = 0;
    bool pair = false;
    while (i < text.size()) {
        const std::size_t next = CharacterLength(text, i, pair);
        if (length + next > limit) break;
        length += next;
        i += pair ? 2 : 1;
    }
    return text.substr(0, i);
}

}  // namespace Platform
