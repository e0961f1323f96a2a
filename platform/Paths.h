// The platform's path separator and text-file line break.
#pragma once

#include <string_view>

namespace Platform {

#if defined(_WIN32)
inline constexpr std::u16string_view PathSeparator = u"\\";
inline constexpr std::string_view LineBreak = "\r\n";
#else
inline constexpr std::u16string_view PathSeparator = u"/";
inline constexpr std::string_view LineBreak = "\n";
#endif

}  // namespace Platform
