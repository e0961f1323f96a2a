// Messages for the user are one line each, of bounded length, whatever text from a file, the command
// line or a plug-in they quote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace VxHost {

// The most bytes of one quoted value a line shows: a scenario's or road's name, a field name, the
// parser's reason, a plug-in's texts. A longer value keeps its first ShownValueBytes and ends with
// the cut mark, " ...[cut, N bytes in all]".
inline constexpr std::size_t ShownValueBytes = 200;
// The most bytes of a whole message line (a path may be long); a longer line keeps its start and its
// end, the reason, with the cut mark between.
inline constexpr std::size_t MessageLineBytes = 4000;

// text with each control character written as an escape: "\n", "\r", "\t", else "\x01"; every other
// byte (UTF-8 included) as it is; cut to MessageLineBytes in the middle. Applied again, it changes
// nothing.
std::string OneLine(std::string_view text);

// One quoted value: escaped as OneLine does, cut to ShownValueBytes at its end.
std::string ShownValue(std::string_view text);

// ShownValue between double quotes: "Main", the form every message quotes a name from input in.
std::string Quoted(std::string_view text);

}  // namespace VxHost
