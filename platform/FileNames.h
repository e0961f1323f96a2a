// What one file name (a single path component) can hold on this platform, in the host's UTF-16.
#pragma once

#include <cstddef>
#include <string_view>

namespace Platform {

// The most one name may take: 255 bytes of its UTF-8 form on POSIX file systems, 255 UTF-16
// units on Windows.
inline constexpr std::size_t FileNameLimit = 255;

// Whether a character may stand in a file name. POSIX refuses "/" and NUL; Windows also
// \ : * ? " < > | and the control characters 0 to 31.
constexpr bool CanStandInFileName(char16_t c) noexcept {
#if defined(_WIN32)
    return c >= 32 && c != u'\\' && c != u'/' && c != u':' && c != u'*' && c != u'?' && c != u'"' && c != u'<' &&
           c != u'>' && c != u'|';
#else
    return c != u'/' && c != u'\0';
#endif
}

// The length of text in the unit FileNameLimit counts (an unpaired surrogate counts as the
// U+FFFD it becomes on POSIX).
std::size_t FileNameLength(std::u16string_view text) noexcept;

// The longest start of text, cut between two characters (never inside a surrogate pair), whose
// length is at most limit.
std::u16string_view FileNameStart(std::u16string_view text, std::size_t limit) noexcept;

}  // namespace Platform
