// What one file name (a single path component) can hold on this platform, in the host's UTF-16.
#pragma once

#include <cstddef>
#include <string_view>

namespace Platform {

// The most one name may take: 255 bytes of its UTF-8 form on POSIX file systems, 255 UTF-16
// units on Windows.
inline constexpr std::size_t FileNameLimit = 255;

// Whether a character may stand in a file name made from a host text. POSIX refuses "/" and NUL;
// Windows also \ : * ? " < > | and the control characters 0 to 31, which are kept out on POSIX
// too: a line break in a name breaks every shell loop over the folder.
constexpr bool CanStandInFileName(char16_t c) noexcept {
    if (c < 32) return false;
#if defined(_WIN32)
    return c != u'\\' && c != u'/' && c != u':' && c != u'*' && c != u'?' && c != u'"' && c != u'<' && c != u'>' &&
           c != u'|';
#else
    return c != u'/';
#endif
}

// The length of text in the unit FileNameLimit counts (an unpaired surrogate counts as the
// U+FFFD it becomes on POSIX).
std::size_t FileNameLength(std::u16string_view text) noexcept;

// The longest start of text, cut between two characters (never inside a surrogate pair), whose
// length is at most limit.
std::u16string_view FileNameStart(std::u16string_view text, std::size_t limit) noexcept;

}  // namespace Platform
