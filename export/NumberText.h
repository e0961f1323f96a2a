// The text forms of numbers in the log files, independent of any locale: the decimal separator is
// always ".", there are no thousands separators, and not-a-number and the infinities give "NAN",
// "INF" and "-INF".
#pragma once

#include <cstddef>
#include <cstdint>

namespace NumberText {

// Room each writer needs at out, in characters. The general form's text is at most 22 characters
// ("-1.23456789012346E-308"); its writer stores digits in 16-byte blocks and needs more room than that.
inline constexpr std::size_t GeneralCapacity = 32;
inline constexpr std::size_t TwoDecimalCapacity = 48;  // the largest Single with sign and ".00" is 43
inline constexpr std::size_t IntegerCapacity = 12;     // "-2147483648" is 11

// 15 significant digits, correctly rounded from the exact binary value (ties to even), trailing
// zeros dropped, no separator for a whole number. Fixed notation when the rounded value's
// magnitude is at least 0.00001 and its integer part has at most 15 digits; otherwise scientific:
// mantissa, "E", "-" for a negative exponent only, the exponent without leading zeros (1E-6,
// 1.23456789012346E15). Zero of either sign gives "0". Writes at out, returns the end.
char* General(double value, char* out) noexcept;

// Exactly two decimals, as C's "%.2f" of the value widened to double: 3 gives 3.00, -0.001 gives
// -0.00, the Single nearest 0.1 gives 0.10. Writes at out, returns the end.
char* TwoDecimal(float value, char* out) noexcept;

// Decimal digits, "-" for negatives. Writes at out, returns the end.
char* Integer(std::int32_t value, char* out) noexcept;

}  // namespace NumberText
