#include "export/NumberText.h"

#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

constexpr std::uint64_t SignBit = 1ull << 63;
constexpr std::uint64_t HiddenBit = 1ull << 52;
constexpr std::uint64_t FractionBits = HiddenBit - 1;

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Division by a constant d as (n * m) >> s, m being 2^s / d rounded up: m * d is 2^s + e with
// 0 <= e < d, so n * m / 2^s exceeds n / d by n * e / (d * 2^s). That stays below 1/d, and so leaves
// the floor as it is, while n * e < 2^s: for every n below the bound returned here.
constexpr std::uint64_t ExactBelow(std::uint64_t d, std::uint64_t m, int s) noexcept {
    const std::uint64_t power = 1ull << s, e = m * d - power;
    return m * d < power || e >= d ? 0 : e == 0 ? ~0ull : (power + e - 1) / e;
}
// Each multiplier the code uses, against the largest n it divides there.
static_assert(ExactBelow(100, 10486, 20) >= 10000);      // EightDigits' lanes of 4 digits
static_assert(ExactBelow(10, 103, 10) >= 100);           // EightDigits' lanes of 2 digits
static_assert(ExactBelow(10000, 0xD1B71759, 45) > 0xFFFFFFFFull);  // FifteenDigits' 32-bit lanes
static_assert(ExactBelow(100, 5243, 19) >= 10000);       // FifteenDigits' 16-bit lanes of 4 digits, WriteBelowTenThousand
static_assert(ExactBelow(10, 6554, 16) >= 100);          // FifteenDigits' 16-bit lanes of 2 digits

// The branch-free sign: "-" is stored either way and passed only when the sign bit (0 or 1) is set.
[[gnu::always_inline]] inline char* MinusIfNegative(std::uint64_t signBit, char* out) noexcept {
    *out = '-';
    return out + signBit;
}

// The eight digits of value < 10^8 as ASCII in one word, the first digit in the lowest byte. The
// word is split into lanes (two of 4 digits, four of 2, eight of 1) that divide side by side: a
// lane's product stays below the next lane (10^4 * 10486 < 2^27, 100 * 103 < 2^14), so no carry
// crosses, and the mask keeps each lane's quotient.
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t value) noexcept {
    std::uint64_t x = (value / 10000) | (static_cast<std::uint64_t>(value % 10000) << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;  // lane / 100, exact below 10^4 (ExactBelow)
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;  // lane / 10, exact below 100 (ExactBelow)
    x = tens | ((x - tens * 10) << 8);
    return x + 0x3030303030303030ull;
}

// The 15 digits of 10^14 <= digits < 10^15 as ASCII in bytes 0 to 14 of a 16-byte block, byte 15
// zero. The digits are converted in two halves, high (digits 1 to 7, with a leading zero) and
// low (digits 8 to 15), whose lanes divide side by side.
#if defined(__SSE2__)
struct DigitBlock {
    __m128i bytes;
};

[[gnu::always_inline]] inline DigitBlock FifteenDigits(std::uint64_t digits) noexcept {
    const std::uint64_t high = digits / 100000000, low = digits - high * 100000000;
    __m128i x = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(high)), _mm_cvtsi64_si128(static_cast<long long>(low)));
    // Each 64-bit lane (below 10^8; the multiplication takes its low 32 bits) / 10^4, exact below
    // 2^32 (ExactBelow), into its low half and the rest into its high half: 32-bit lanes of 4
    // digits each, in text order.
    const __m128i tenThousands = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi64x(0xD1B71759)), 45);
    x = _mm_or_si128(tenThousands, _mm_slli_epi64(_mm_sub_epi64(x, _mm_mul_epu32(tenThousands, _mm_set1_epi64x(10000))), 32));
    // Each lane / 100 (the high word of the product, then 3 more bits: >> 19, exact below 10^4)
    // into its low half and the rest into its high half.
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi32(5243)), 3);
    x = _mm_or_si128(hundreds, _mm_slli_epi32(_mm_sub_epi16(x, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100))), 16));
    // Each 16-bit lane / 10 (the high word of the product: >> 16, exact below 100) into its low byte
    // and the rest into its high byte: x * 256 - tens * 2559 is (x - tens * 10) * 256 + tens, and
    // stays below 2^16.
    const __m128i tens = _mm_mulhi_epu16(x, _mm_set1_epi16(6554));
    __m128i factor = _mm_set1_epi16(2559);
    __asm__("" : "+x"(factor));  // one multiplication, not the compiler's four shifts and adds
    x = _mm_sub_epi16(_mm_slli_epi16(x, 8), _mm_mullo_epi16(tens, factor));
    return {_mm_srli_si128(_mm_add_epi8(x, _mm_set1_epi8('0')), 1)};
}

// The index of the last digit that is not "0" (the leading digit never is).
[[gnu::always_inline]] inline std::ptrdiff_t LastSignificant(DigitBlock block) noexcept {
    const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(block.bytes, _mm_set1_epi8('0')));
    // The mask of digits that are not "0" is never empty; 63 ^ clz is the index of its highest bit.
    return static_cast<unsigned>(63 ^ __builtin_clzll(static_cast<unsigned long long>(zeros ^ 0x7FFF)));
}

[[gnu::always_inline]] inline void Store(DigitBlock block, char* at) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), block.bytes);
}

// The digits with those from `before` on (1 to 14) one place further; the byte at `before` is
// left for the point.
[[gnu::always_inline]] inline DigitBlock OpenedAt(DigitBlock block, std::ptrdiff_t before) noexcept {
    // The 16 bytes from Window + 16 - before are 0xFF in the first `before`, zero in the rest.
    alignas(16) static constexpr unsigned char Window[32] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Window + 16 - before));
    return {_mm_or_si128(_mm_and_si128(first, block.bytes), _mm_andnot_si128(first, _mm_slli_si128(block.bytes, 1)))};
}
#else
struct DigitBlock {
    UInt128 bytes;
};

inline DigitBlock FifteenDigits(std::uint64_t digits) noexcept {
    const std::uint64_t high = digits / 100000000, low = digits - high * 100000000;
    return {(EightDigits(static_cast<std::uint32_t>(high)) >> 8) | (static_cast<UInt128>(EightDigits(static_cast<std::uint32_t>(low))) << 56)};
}

inline std::ptrdiff_t LastSignificant(DigitBlock block) noexcept {
    constexpr UInt128 Zeros = (UInt128{0x0030303030303030ull} << 64) | 0x3030303030303030ull;
    const UInt128 significant = block.bytes ^ Zeros;
    const auto upper = static_cast<std::uint64_t>(significant >> 64);
    return upper ? 8 + (63 - std::countl_zero(upper)) / 8 : (63 - std::countl_zero(static_cast<std::uint64_t>(significant))) / 8;
}

inline void Store(DigitBlock block, char* at) noexcept { std::memcpy(at, &block.bytes, 16); }

inline DigitBlock OpenedAt(DigitBlock block, std::ptrdiff_t before) noexcept {
    const UInt128 first = (UInt128{1} << (8 * before)) - 1;
    return {(block.bytes & first) | ((block.bytes << 8) & ~first)};
}
#endif

char* Put(char* out, const char* text, std::size_t length) noexcept {
    std::memcpy(out, text, length);
    return out + length;
}

// Stores a word of ASCII digits (the first in the lowest byte, not all "0") without its leading
// "0"s, as one whole word at out, which may write past the digits; returns how many digits it keeps.
template <class Word>
[[gnu::always_inline]] inline std::size_t StoreWithoutLeadingZeros(Word digits, char* out) noexcept {
    constexpr auto Zeros = static_cast<Word>(0x3030303030303030ull);
    // The leading zeros' bits: the lowest set bit of the first digit that is not "0", down to its byte.
    unsigned zeroBits = 0;
    if constexpr (sizeof(Word) == 8)
        zeroBits = static_cast<unsigned>(__builtin_ctzll(digits ^ Zeros)) & ~7u;
    else
        zeroBits = static_cast<unsigned>(__builtin_ctz(digits ^ Zeros)) & ~7u;
    const Word shifted = digits >> zeroBits;
    std::memcpy(out, &shifted, sizeof shifted);
    return sizeof shifted - zeroBits / 8;
}

// The digits of 1 <= n < 10^8, stored as one 8-byte word (GeneralCapacity leaves room for that).
char* WriteSmallWhole(std::uint32_t n, char* out) noexcept { return out + StoreWithoutLeadingZeros(EightDigits(n), out); }

// The digits of 1 <= n < 10^4: the two pairs of digits side by side in one 4-byte word, stored
// without the leading zeros.
[[gnu::always_inline]] inline char* WriteBelowTenThousand(std::uint32_t n, char* out) noexcept {
    const std::uint32_t firstTwo = (n * 5243) >> 19;  // n / 100, exact below 10^4 (ExactBelow)
    std::uint16_t first = 0, second = 0;
    std::memcpy(&first, DigitPairs + 2 * firstTwo, 2);
    std::memcpy(&second, DigitPairs + 2 * (n - firstTwo * 100), 2);
    return out + StoreWithoutLeadingZeros(first | (static_cast<std::uint32_t>(second) << 16), out);
}

// The digits of n < 100.
[[gnu::always_inline]] inline char* WriteBelowHundred(std::uint32_t n, char* out) noexcept {
    std::memcpy(out, DigitPairs + 2 * n + (n < 10), 2);
    return out + 1 + (n >= 10);
}

struct Decimal {
    std::uint64_t digits;     // 15 digits: 10^14 <= digits < 10^15
    std::ptrdiff_t exponent;  // the value is digits * 10^(exponent - 14)
};

// floor(log10(2^log2)), exact for |log2| < 1651: 78913 / 2^18 falls 7.9e-7 short of log10(2), and
// below 1651 every |log2| * log10(2) lies more than |log2| * 7.9e-7 above the whole number under it.
constexpr int FloorLog10Pow2(int log2) noexcept { return (log2 * 78913) >> 18; }
// Checked over the powers of two the code asks about: those of a double's significand times 2^-shift
// for shift 1 to 127, that is log2 from -75 to 51.
static_assert([] {
    UInt128 power = 1;  // 10^e for the e under test
    for (int log2 = 0, e = 0; log2 <= 51; ++log2) {
        for (; power * 10 <= UInt128{1} << log2; power *= 10) ++e;
        if (FloorLog10Pow2(log2) != e) return false;
    }
    power = 1;  // 10^-e: 2^-log2 lies in (10^(-e - 1), 10^-e]
    for (int log2 = -1, e = 0; log2 >= -75; --log2) {
        for (; power < UInt128{1} << -log2; power *= 10) --e;
        if (FloorLog10Pow2(log2) != e) return false;
    }
    return true;
}());

// 15 digits of a whole number 1 <= n < 10^15, exactly: n padded with zeros.
Decimal WholeDigits(std::uint64_t n, int log2) noexcept {
    int exponent = FloorLog10Pow2(log2);  // floor(log10(n)) or one less
    exponent += n >= Pow10[exponent + 1];
    return {n * Pow10[14 - exponent], exponent};
}

// A value scaled to 15 or 16 digits and truncated, whether rounding it to nearest, ties to even,
// goes up, and whether any bit was dropped.
struct Scaled {
    std::uint64_t quotient;
    bool up;
    bool inexact;
};

// significand * 10^scale * 2^-shift for shift 1 to 64 and scale 0 to 18: 10^scale * 2^(64 - shift)
// then stays below 2^62, and one 64-bit product holds the quotient in its high word and the dropped
// bits in its low word.
[[gnu::always_inline]] inline Scaled ScaleNarrow(std::uint64_t significand, int scale, int shift) noexcept {
    const UInt128 product = static_cast<UInt128>(significand) * (Pow10[scale] << (64 - shift));
    const auto quotient = static_cast<std::uint64_t>(product >> 64), rest = static_cast<std::uint64_t>(product);
    return {quotient, rest > (1ull << 63) - (quotient & 1), rest != 0};
}

// 10^0 to 10^22.
constexpr auto Pow10Wide = [] {
    struct {
        UInt128 at[23];
    } powers{};
    UInt128 power = 1;
    for (UInt128& p : powers.at) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The same for shift 65 to 127 and scale up to 22, in 128 bits: the product has 127 bits at most.
Scaled ScaleWide(std::uint64_t significand, int scale, int shift) noexcept {
    const UInt128 product = significand * Pow10Wide.at[scale];
    const auto quotient = static_cast<std::uint64_t>(product >> shift);
    const UInt128 rest = product << (128 - shift);  // the dropped bits, from the top down
    constexpr UInt128 half = UInt128{1} << 127;
    return {quotient, rest > half - (quotient & 1), rest != 0};
}

// The value times 10^(14 - exponent), of 15 or 16 digits, rounded to 15: of 16, the last is rounded
// off with the dropped bits as tie-breaker. The exponent is the decimal exponent of the value's
// power of two, which is the value's own or one less.
[[gnu::always_inline]] inline Decimal Rounded(Scaled truncated, int exponent) noexcept {
    std::uint64_t digits = 0;
    if (truncated.quotient < Beyond15) {
        digits = truncated.quotient + truncated.up;
    } else {  // 16 digits: drop the last
        ++exponent;
        digits = truncated.quotient / 10;
        const auto last = truncated.quotient % 10;
        digits += last > 5 || (last == 5 && (truncated.inexact || (digits & 1)));
    }
    if (digits == Beyond15) [[unlikely]] {  // 999999999999999.5 and the like round up to the next power of ten
        digits = Lowest15;
        ++exponent;
    }
    return {digits, exponent};
}

// The fast way's scaling for each step from 0 to 60, that is each shift = 64 - step from 64 down
// to 4 (magnitudes from 2^-12 to below 2^49). A magnitude significand * 2^-shift rounds to 15
// digits of the decimal exponent `exponent` + 1 exactly when it reaches 9.999999999999995 *
// 10^exponent, that is when the significand reaches next[step]; times 10^(14 - that exponent) it
// is significand * multiplier[2 * step + whether it does] / 2^64, which rounds to exactly 15
// digits: below the threshold never up to 10^15, from it to 10^(exponent + 1) up to 10^14. One
// table of arrays, so that one base address reaches all three.
constexpr int FastShiftLow = 4, FastShiftHigh = 64, FastSteps = FastShiftHigh - FastShiftLow + 1;
struct Scaling {
    std::uint64_t next[FastSteps];            // 2^53 where no significand reaches the threshold
    std::uint64_t multiplier[2 * FastSteps];  // 10^(14 - exponent), 10^(13 - exponent), times 2^(64 - shift)
    std::ptrdiff_t exponent[FastSteps];       // floor(log10) of 2^(52 - shift)
};
constexpr Scaling Scalings = [] {
    Scaling table{};
    for (int step = 0; step < FastSteps; ++step) {
        const int shift = FastShiftHigh - step;
        const int exponent = FloorLog10Pow2(52 - shift);
        // The least significand with significand * 2^-shift >= (2 * 10^15 - 1) / 2 * 10^(exponent - 15),
        // that is significand >= (2 * 10^15 - 1) * 2^(shift - 1) / 10^(14 - exponent) (below 2^115).
        const UInt128 divisor = Pow10Wide.at[14 - exponent];
        const UInt128 least = ((2 * Pow10Wide.at[15] - 1) * (UInt128{1} << (shift - 1)) + divisor - 1) / divisor;
        table.next[step] = least < (UInt128{1} << 53) ? static_cast<std::uint64_t>(least) : (1ull << 53);
        table.multiplier[2 * step] = Pow10[14 - exponent] << (64 - shift);
        table.multiplier[2 * step + 1] = exponent < 14 ? Pow10[13 - exponent] << (64 - shift) : 0;
        table.exponent[step] = exponent;
    }
    return table;
}();

// The 15 digits of significand * 2^-(64 - step) for a step of the fast way, correctly rounded.
[[gnu::always_inline]] inline Decimal FastDigits(std::uint64_t significand, std::size_t step) noexcept {
    const std::size_t beyond = significand >= Scalings.next[step];
    const UInt128 product = static_cast<UInt128>(significand) * Scalings.multiplier[2 * step + beyond];
    auto digits = static_cast<std::uint64_t>(product >> 64);
    const auto rest = static_cast<std::uint64_t>(product);
    const std::ptrdiff_t exponent = Scalings.exponent[step] + static_cast<std::ptrdiff_t>(beyond);
    digits += rest > (1ull << 63) - (digits & 1);
    return {digits, exponent};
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

// The digits with "." after the first `before` (1 to 14), the last significant at `last`.
[[gnu::always_inline]] inline char* WithPoint(DigitBlock block, std::ptrdiff_t before, std::ptrdiff_t last, char* out) noexcept {
    Store(OpenedAt(block, before), out);
    out[before] = '.';
    return out + last + 2;
}

// The scientific notation of the digits with the decimal exponent e.
[[gnu::noinline]] char* Scientific(DigitBlock block, std::ptrdiff_t last, int e, char* out) noexcept {
    if (last > 0) {
        out = WithPoint(block, 1, last, out);
    } else {
        Store(block, out);
        ++out;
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

// The fixed notation of digits whose decimal exponent is from -5 to 14. The text is assembled in
// a 16-byte block and stored whole, which may write past the text's end (GeneralCapacity leaves
// room for that); the returned end is where the text ends.
[[gnu::always_inline]] inline char* Fixed(DigitBlock block, std::ptrdiff_t last, std::ptrdiff_t e, char* out) noexcept {
    static_assert(std::endian::native == std::endian::little, "digits are assembled for little-endian stores");
    if (e < 0) {  // 0.0000ddd
        std::memcpy(out, "0.000000", 8);
        Store(block, out + 1 - e);
        return out + 2 - e + last;
    }
    if (last <= e) {  // a whole number
        Store(block, out);
        return out + e + 1;
    }
    return WithPoint(block, e + 1, last, out);
}

// The text of any digits; trailing zeros are dropped.
char* Layout(Decimal d, char* out) noexcept {
    const DigitBlock block = FifteenDigits(d.digits);
    const std::ptrdiff_t last = LastSignificant(block), e = d.exponent;
    if (e < -5 || e > 14) return Scientific(block, last, static_cast<int>(e), out);
    return Fixed(block, last, e, out);
}

// The text of the fast way's digits, whose decimal exponent is from -4 (2^-12 is 0.000244) to 14.
[[gnu::always_inline]] inline char* FastLayout(Decimal d, char* out) noexcept {
    const DigitBlock block = FifteenDigits(d.digits);
    return Fixed(block, LastSignificant(block), d.exponent, out);
}

// NAN, INF, -INF; null for a finite value.
const char* NonFinite(std::uint64_t bits, std::size_t& length) noexcept {
    if (((bits >> 52) & 0x7FF) != 0x7FF) return nullptr;
    if (bits & FractionBits) return length = 3, "NAN";
    return (bits >> 63) ? (length = 4, "-INF") : (length = 3, "INF");
}

// The general form of any value, also those the fast way leaves: zero, magnitudes below 2^-12
// (subnormals among them) or from 2^50 up, whole numbers from 10^8 up, NAN and the infinities.
[[gnu::noinline]] char* GeneralRest(std::uint64_t bits, char* out) noexcept {
    std::size_t length = 0;
    if (const char* text = NonFinite(bits, length)) return Put(out, text, length);
    const std::uint64_t magnitudeBits = bits & ~SignBit;
    if (magnitudeBits == 0) {
        *out++ = '0';
        return out;
    }
    if (bits & SignBit) *out++ = '-';
    const int biased = static_cast<int>(magnitudeBits >> 52);
    const int shift = 1075 - biased;  // magnitude = significand * 2^-shift
    const std::uint64_t significand = (magnitudeBits & FractionBits) | HiddenBit;
    if (biased != 0 && shift >= 1 && shift <= 127) {
        if (shift <= 52 && (significand & ((1ull << shift) - 1)) == 0) {
            const std::uint64_t whole = significand >> shift;
            if (whole < Pow10[8]) return WriteSmallWhole(static_cast<std::uint32_t>(whole), out);
            if (whole < Beyond15) return Layout(WholeDigits(whole, 52 - shift), out);
        } else {
            const int exponent = FloorLog10Pow2(52 - shift), scale = 14 - exponent;
            if (shift <= 64 && scale >= 0) return Layout(Rounded(ScaleNarrow(significand, scale, shift), exponent), out);
            if (shift > 64 && scale <= 22) return Layout(Rounded(ScaleWide(significand, scale, shift), exponent), out);
        }
    }
    return Layout(SlowDigits(std::bit_cast<double>(magnitudeBits)), out);
}

// The two-decimal form of magnitudes from 2^52 up (whole numbers of up to 39 digits), NAN and the
// infinities.
[[gnu::cold, gnu::noinline]] char* TwoDecimalOutside(double widened, char* out) noexcept {
    std::size_t length = 0;
    if (const char* text = NonFinite(std::bit_cast<std::uint64_t>(widened), length)) return Put(out, text, length);
    return std::to_chars(out, out + TwoDecimalCapacity, widened, std::chars_format::fixed, 2).ptr;
}

// "d.dd" of every hundredths below 1000, as 4-byte words.
constexpr auto BelowTen = [] {
    struct {
        std::uint32_t text[1000];
    } table{};
    for (std::uint32_t h = 0; h < 1000; ++h)
        table.text[h] = (0x30u + h / 100) | (0x2Eu << 8) | ((0x30u + h / 10 % 10) << 16) | ((0x30u + h % 10) << 24);
    return table;
}();

// "ddd.dd" of 1000 <= hundredths < 10^8. Below 10^4 the whole part's four digits in one 32-bit word
// without their leading zeros; from there the eight digits stored as one word without their
// leading zeros, then the last two moved up one place for the point.
[[gnu::always_inline]] inline char* WriteHundredths(std::uint32_t hundredths, char* out) noexcept {
    const std::uint32_t whole = hundredths / 100, fraction = hundredths - whole * 100;
    if (hundredths < 1000000) {
        out = WriteBelowTenThousand(whole, out);
        *out = '.';
        std::memcpy(out + 1, DigitPairs + 2 * fraction, 2);
        return out + 3;
    }
    const std::size_t count = StoreWithoutLeadingZeros(EightDigits(hundredths), out);  // 7 or 8
    std::memcpy(out + count - 1, DigitPairs + 2 * fraction, 2);
    out[count - 2] = '.';
    return out + count + 1;
}

}  // namespace

char* General(double value, char* out) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitudeBits = bits & ~SignBit;
    if (magnitudeBits == 0) {  // zero of either sign
        *out = '0';
        return out + 1;
    }
    // magnitude = significand * 2^-shift with shift = 64 - step; one test keeps the magnitudes
    // from 2^-12 to below 2^49 (shifts 64 to 4) on the fast way.
    const unsigned step = static_cast<unsigned>(magnitudeBits >> 52) - (1075 - FastShiftHigh);
    if (step > FastShiftHigh - FastShiftLow) [[unlikely]]
        return GeneralRest(bits, out);
    const std::uint64_t significand = (magnitudeBits & FractionBits) | HiddenBit;
    out = MinusIfNegative(bits >> 63, out);
    if ((significand << step) == 0) [[unlikely]] {  // a whole number: no bit below the point
        const std::uint64_t whole = significand >> (FastShiftHigh - step);
        if (whole < 100) return WriteBelowHundred(static_cast<std::uint32_t>(whole), out);
        if (whole < 10000) return WriteBelowTenThousand(static_cast<std::uint32_t>(whole), out);
        if (whole < Pow10[8]) return WriteSmallWhole(static_cast<std::uint32_t>(whole), out);
        return GeneralRest(bits, out - (bits >> 63));
    }
    return FastLayout(FastDigits(significand, step), out);
}

char* TwoDecimal(float value, char* out) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitudeBits = bits & 0x7FFFFFFFu;
    // Below 0.005 nothing rounds up to a hundredth (the Single nearest 0.005 lies below it), and
    // the sign stays, as with "%.2f": -0.001 gives -0.00. Zero, as telemetry has many, is among them.
    constexpr std::uint32_t BelowHalfHundredth = std::bit_cast<std::uint32_t>(0.005f);
    static_assert(static_cast<double>(0.005f) < 0.005 && static_cast<double>(std::bit_cast<float>(BelowHalfHundredth + 1)) > 0.005);
    if (magnitudeBits <= BelowHalfHundredth) {
        out = MinusIfNegative(bits >> 31, out);
        std::memcpy(out, "0.00", 4);
        return out + 4;
    }
    // magnitude = significand * 2^-shift; from 2^23 up (shift below 1) whole numbers, NAN and the
    // infinities.
    const int shift = 150 - static_cast<int>(magnitudeBits >> 23);
    if (shift < 1) [[unlikely]]
        return TwoDecimalOutside(static_cast<double>(value), out);
    out = MinusIfNegative(bits >> 31, out);
    // Shifts run up to 31 (magnitudes from 0.005); the significand times 100 is below 2^31. Adding
    // just under half, and the truncated quotient's last bit, rounds to nearest with ties to even.
    // The sum stays below 2^32.
    const std::uint32_t scaled = ((magnitudeBits & 0x7FFFFFu) | 0x800000u) * 100;
    const std::uint32_t odd = (scaled >> shift) & 1;
    const std::uint32_t hundredths = (scaled + (1u << (shift - 1)) - 1 + odd) >> shift;
    if (hundredths < 1000) {  // "d.dd", the most common
        std::memcpy(out, &BelowTen.text[hundredths], 4);
        return out + 4;
    }
    if (hundredths < Pow10[8]) return WriteHundredths(hundredths, out);
    out = std::to_chars(out, out + 20, hundredths / 100).ptr;
    *out++ = '.';
    std::memcpy(out, DigitPairs + 2 * (hundredths % 100), 2);
    return out + 2;
}

char* Integer(std::int32_t value, char* out) noexcept { return std::to_chars(out, out + IntegerCapacity, value).ptr; }

}  // namespace NumberText
