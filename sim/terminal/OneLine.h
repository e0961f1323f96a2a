// Messages for the user are one line each, whatever text from a file or a plug-in they quote.
#pragma once

#include <string>
#include <string_view>

namespace VxHost {

// text with each control character written as an escape: "\n", "\r", "\t", else "\x01"; every other
// byte (UTF-8 included) as it is.
std::string OneLine(std::string_view text);

}  // namespace VxHost
