/*
 * Formats numbers as text for tests to compare with, building the general form by hand from the
 * digits and exponent that snprintf yields.
 */
#include "tests/support/ReferenceNumberText.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace TestHost {

std::string ReferenceGeneral(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    // Also catches negative zero, which therefore loses its sign.
    if (v == 0) return "0";
    char text[64];
    // Gives 15 significant digits: 1234.5 becomes 1.23450000000000e+03.
    std::snprintf(text, sizeof text, "%.14e", v);
    std::string s = text;
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const auto e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    // Skips the decimal point; with trailing zeros dropped, 1234.5 leaves the digits 12345 and
    // exponent 3.
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    std::string out;
    if (exponent >= -5 && exponent <= 14) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            // Exponent 3 puts four digits before the point, giving 1234.5; when there are too few
            // digits, zeros fill up the whole part.
            out = whole >= n ? digits + std::string(static_cast<std::size_t>(whole - n), '0')
                             : digits.substr(0, static_cast<std::size_t>(whole)) + "." +
                                   digits.substr(static_cast<std::size_t>(whole));
        } else {
            // For 0.00012 the exponent is -4, so three zeros precede 12.
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        // 1.5e20 becomes 1.5E20, without a plus sign or padding in the exponent.
        out = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "E" + std::to_string(exponent);
    }
    return negative ? "-" + out : out;
}

std::string ReferenceTwoDecimal(float v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char text[64];
    // A small negative value keeps its sign: -0.001 gives -0.00.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

}  // namespace TestHost
