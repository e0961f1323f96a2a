#include "NumberText.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace NumberText {

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t Pow10[] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};
constexpr std::uint64_t Lowest15 = Pow10[14];   // the smallest 15-digit number
constexpr std::uint64_t Beyond15 = Pow10[15];   // the smallest 16-digit number

// "0" in each of 16 bytes, and a mask of the low 15.
constexpr UInt128 ZeroDigits = (static_cast<UInt128>(0x3030303030303030ull) << 64) | 0x3030303030303030ull;
constexpr UInt128 FifteenBytes = ~static_cast<UInt128>(0) >> 8;

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight digits of value < 10^8 as ASCII in one word, the first digit in the lowest byte. The
// word is split into lanes (two of 4 digits, four of 2, eight of 1) that divide side by side.
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t value) noexcept {
    std::uint64_t x = (value / 10000) | (static_cast<std::uint64_t>(value % 10000) << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;  // lane / 100, lanes < 10^4
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;  // lane / 10, lanes < 100
    x = tens | ((x - tens * 10) << 8);
    return x + 0x3030303030303030ull;
}

char* Put(char* out, const char* text, std::size_t length) noexcept {
    std::memcpy(out, text, length);
    return out + length;
}

// m * 2^-shift truncated, and whether rounding it to nearest, ties to even, goes up. shift is 1 to
// 127; the quotient must fit 64 bits. Worked in 64-bit words: a quotient that fits leaves the
// dropped bits in the low word, or the high word's low bits and the whole low word.
struct Shifted {
    std::uint64_t quotient;
    bool up;
};
Shifted ShiftRight(UInt128 m, int shift) noexcept {
    const auto lo = static_cast<std::uint64_t>(m), hi = static_cast<std::uint64_t>(m >> 64);
    if (shift < 64) {
        const std::uint64_t quotient = (hi << (64 - shift)) | (lo >> shift);
        const std::uint64_t rest = lo & ((1ull << shift) - 1), half = 1ull << (shift - 1);
        return {quotient, rest > half || (rest == half && (quotient & 1))};
    }
    const int high = shift - 64;
    const std::uint64_t quotient = hi >> high;
    if (high == 0) return {quotient, lo > (1ull << 63) || (lo == (1ull << 63) && (quotient & 1))};
    const std::uint64_t rest = hi & ((1ull << high) - 1), half = 1ull << (high - 1);
    return {quotient, rest > half || (rest == half && (lo != 0 || (quotient & 1)))};
}

struct Decimal {
    std::uint64_t digits;  // 15 digits: 10^14 <= digits < 10^15
    int exponent;          // the value is digits * 10^(exponent - 14)
};

// Exact in 128-bit integers for 10^-8 <= magnitude < 10^15: the value times 10^(14 - exponent) is
// the 53-bit significand times a power of ten below 10^23 (127 bits at most), shifted right.
bool FastDigits(std::uint64_t bits, Decimal& result) noexcept {
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) return false;  // subnormal: far below the range
    const std::uint64_t significand = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    const int shift = 1075 - biased;  // value = significand * 2^-shift
    const int log2 = 52 - shift;
    int exponent = (log2 * 78913) >> 18;  // floor(log2 * log10(2)), exact or one too low
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int scale = 14 - exponent;
        if (scale < 0 || scale > 22 || shift < 1 || shift > 127) return false;
        const UInt128 scaled = static_cast<UInt128>(significand) *
                               (scale <= 19 ? static_cast<UInt128>(Pow10[scale])
                                            : static_cast<UInt128>(Pow10[19]) * Pow10[scale - 19]);
        const Shifted truncated = ShiftRight(scaled, shift);
        if (truncated.quotient >= Beyond15) {
            ++exponent;
            continue;
        }
        if (truncated.quotient < Lowest15) {
            --exponent;
            continue;
        }
        std::uint64_t digits = truncated.quotient + truncated.up;
        if (digits == Beyond15) {  // 999999999999999.5 and the like round up to the next power of ten
            digits = Lowest15;
            ++exponent;
        }
        result = {digits, exponent};
        return true;
    }
    return false;
}

// Any finite non-zero magnitude, through the library's correctly rounded conversion.
Decimal SlowDigits(double magnitude) noexcept {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14).ptr;
    // "d.ddddddddddddde+XX"
    std::uint64_t digits = static_cast<std::uint64_t>(text[0] - '0');
    for (int i = 2; i < 16; ++i) digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    int exponent = 0;
    std::from_chars(text + 17 + (text[17] == '+'), end, exponent);
    return {digits, exponent};
}

// The text is assembled in a 16-byte register value and stored whole, which may write past the
// text's end (GeneralCapacity leaves room for that); the returned end is where the text ends.
char* Layout(bool negative, Decimal d, char* out) noexcept {
    static_assert(std::endian::native == std::endian::little, "digits are assembled for little-endian stores");
    // The 15 digits in bytes 0 to 14: the high part has 7 digits, so its 8-digit word starts with a 0.
    const UInt128 digits = ((static_cast<UInt128>(EightDigits(static_cast<std::uint32_t>(d.digits % 100000000))) << 64) |
                            EightDigits(static_cast<std::uint32_t>(d.digits / 100000000))) >>
                           8;
    // Significant digits: up to the last byte that is not "0".
    const UInt128 nonZero = (digits ^ ZeroDigits) & FifteenBytes;
    const auto high = static_cast<std::uint64_t>(nonZero >> 64);
    const int count = high ? 8 + (63 - std::countl_zero(high)) / 8 + 1
                           : (63 - std::countl_zero(static_cast<std::uint64_t>(nonZero))) / 8 + 1;
    const auto store = [](char* at, UInt128 bytes) { std::memcpy(at, &bytes, 16); };
    // The digits with "." after the first `before` of them.
    const auto pointAfter = [&digits](int before) {
        const int bits = 8 * before;
        const UInt128 low = (static_cast<UInt128>(1) << bits) - 1;
        return (digits & low) | (static_cast<UInt128>('.') << bits) | ((digits & ~low) << 8);
    };

    if (negative) *out++ = '-';
    const int e = d.exponent;
    if (e >= -5 && e <= 14) {
        if (e < 0) {  // 0.0000ddd
            std::memcpy(out, "0.000000", 8);
            store(out + 1 - e, digits);
            return out + 1 - e + count;
        }
        if (count <= e + 1) {  // a whole number
            store(out, digits);
            return out + e + 1;
        }
        store(out, pointAfter(e + 1));
        return out + count + 1;
    }
    if (count > 1) {
        store(out, pointAfter(1));
        out += count + 1;
    } else {
        *out++ = static_cast<char>(digits & 0xFF);
    }
    *out++ = 'E';
    int a = e;
    if (e < 0) {
        *out++ = '-';
        a = -e;
    }
    if (a >= 100) {
        *out++ = static_cast<char>('0' + a / 100);
        a %= 100;
        std::memcpy(out, DigitPairs + 2 * a, 2);
        return out + 2;
    }
    if (a >= 10) {
        std::memcpy(out, DigitPairs + 2 * a, 2);
        return out + 2;
    }
    *out++ = static_cast<char>('0' + a);
    return out;
}

// NAN, INF, -INF; null for a finite value.
const char* NonFinite(std::uint64_t bits, std::size_t& length) noexcept {
    if (((bits >> 52) & 0x7FF) != 0x7FF) return nullptr;
    if (bits & ((1ull << 52) - 1)) return length = 3, "NAN";
    return (bits >> 63) ? (length = 4, "-INF") : (length = 3, "INF");
}

}  // namespace

char* General(double value, char* out) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::size_t length = 0;
    if (const char* text = NonFinite(bits, length)) return Put(out, text, length);
    const std::uint64_t magnitudeBits = bits & ~(1ull << 63);
    if (magnitudeBits == 0) {
        *out++ = '0';
        return out;
    }
    Decimal d{};
    if (!FastDigits(magnitudeBits, d)) d = SlowDigits(std::bit_cast<double>(magnitudeBits));
    return Layout(bits >> 63, d, out);
}

char* TwoDecimal(float value, char* out) noexcept {
    const double widened = value;
    const auto bits = std::bit_cast<std::uint64_t>(widened);
    std::size_t length = 0;
    if (const char* text = NonFinite(bits, length)) return Put(out, text, length);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const int shift = 1075 - biased;  // value = significand * 2^-shift (a widened Single is never subnormal)
    if (biased != 0 && shift < 1) {
        // 2^52 and above: whole numbers of up to 39 digits.
        return std::to_chars(out, out + TwoDecimalCapacity, widened, std::chars_format::fixed, 2).ptr;
    }
    std::uint64_t hundredths = 0;
    if (biased != 0 && shift < 62) {
        const std::uint64_t significand = (bits & ((1ull << 52) - 1)) | (1ull << 52);
        // The significand times 100 is below 2^60: the rounding fits in 64 bits.
        const std::uint64_t scaled = significand * 100;
        hundredths = scaled >> shift;
        const std::uint64_t rest = scaled & ((1ull << shift) - 1), half = 1ull << (shift - 1);
        if (rest > half || (rest == half && (hundredths & 1))) ++hundredths;
    }
    // A value too small for a hundredth keeps its sign, as with "%.2f": -0.001 gives -0.00.
    if (bits >> 63) *out++ = '-';
    out = std::to_chars(out, out + 20, hundredths / 100).ptr;
    *out++ = '.';
    std::memcpy(out, DigitPairs + 2 * (hundredths % 100), 2);
    return out + 2;
}

char* Integer(std::int32_t value, char* out) noexcept { return std::to_chars(out, out + IntegerCapacity, value).ptr; }

}  // namespace NumberText
