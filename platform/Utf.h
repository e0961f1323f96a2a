// UTF-8 and UTF-16 conversions of text that crosses into or out of the host's UTF-16 strings.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Malformed sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

}  // namespace Platform
