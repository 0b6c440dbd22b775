#pragma once

// Internal to real/: the first stage of reading a number. ScanNumber walks the text once,
// checks the syntax and says where the digits are and what the written exponent is; it
// does no Real arithmetic. RealParse.cpp converts what it finds.

#include "real/RealParse.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace real::detail {

inline constexpr int ExponentLimit = 63;  // the written exponent lies in -63..63

// What the scan found in a text, before any rounding. When Error is not None the other
// fields mean nothing. E.g. "-12.50e3": Negative, IntDigits "12", FracDigits "50",
// Whole 1250, Exponent 3.
struct ScannedNumber {
    ParseError Error = ParseError::None;  // Syntax or ExponentRange, or None
    bool Negative = false;
    std::string_view IntDigits;   // the mantissa digits before the point
    std::string_view FracDigits;  // and after it
    // All mantissa digits read as one integer. It wraps past 19 digits: it holds the value
    // only while DigitCount() <= 19.
    uint64_t Whole = 0;
    int Exponent = 0;  // the written exponent, -63..63; 0 when none is written

    long DigitCount() const { return static_cast<long>(IntDigits.size() + FracDigits.size()); }
    int FractionDigits() const { return static_cast<int>(FracDigits.size()); }
};

constexpr ScannedNumber Refused(ParseError e)
{
    ScannedNumber s;
    s.Error = e;
    return s;
}

inline bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

inline int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Eight ASCII digits at once, the first in the lowest byte.
inline uint64_t LoadEight(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// The value of eight digits: pairs, then fours, then all eight, by multiplication.
inline uint64_t EightDigitValue(uint64_t v)
{
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);
    const uint64_t mask = 0x000000FF000000FF;
    const uint64_t mul1 = 100 + (uint64_t { 1000000 } << 32);
    const uint64_t mul2 = 1 + (uint64_t { 10000 } << 32);
    return (((v & mask) * mul1) + (((v >> 16) & mask) * mul2)) >> 32;
}

// The bytes of v that are not ASCII digits, each marked by its top bit. Only the lowest
// mark is sure to be right: a byte's borrow or carry may mark the bytes above it.
inline uint64_t NonDigits(uint64_t v)
{
    return ((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080;
}

inline constexpr uint64_t PowersOfTenBelowNine[9] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000 };

// Reads a run of digits into whole (which wraps past 19 digits, as the digits one by one
// would: the caller looks at the count first) and returns the end of the run. The text
// runs from `begin` to `end`; p lies in it. Eight bytes are looked at together wherever
// eight bytes of the text can be read from p on or from end - 8 on, so that a run costs
// no branch per digit; only a text shorter than eight bytes goes digit by digit.
inline const char* ScanDigits(const char* begin, const char* p, const char* end, uint64_t& whole)
{
    for (;;) {
        uint64_t v;
        if (end - p >= 8) {
            v = LoadEight(p);
        } else if (end - begin >= 8 && p != end) {
            // The last eight bytes of the text, moved down so that p's byte comes first: the
            // bytes past the end come in as zeros, which are no digits.
            v = LoadEight(end - 8) >> (8 * (8 - (end - p)));
        } else {
            while (p != end && IsDigit(*p)) {
                whole = whole * 10 + static_cast<unsigned>(*p - '0');
                ++p;
            }
            return p;
        }
        const uint64_t marks = NonDigits(v);
        if (marks == 0) {
            whole = whole * 100000000 + EightDigitValue(v);
            p += 8;
            continue;
        }
        const int count = std::countr_zero(marks) >> 3;
        if (count == 0)
            return p;
        // The run's digits moved to the top, with '0's below them: the same value.
        const uint64_t digits = (v << (8 * (8 - count))) | (0x3030303030303030 >> (8 * count));
        whole = whole * PowersOfTenBelowNine[count] + EightDigitValue(digits);
        return p + count;
    }
}

// Scans one number that must fill [p, end) completely: [+|-] digits [. digits]
// [(E|e) [+|-] (digits | $ hexdigits)], at least one digit or the point in the mantissa.
// An exponent letter without digits reads as exponent 0 when EmptyExponentIsZero, and is
// a syntax error otherwise. A syntax error anywhere decides before an exponent out of
// range does. The scan runs on locals and fills its result once, at the end: a result
// filled field by field on the way keeps the digits' sum in memory, a few percent of every
// token's time.
template <bool EmptyExponentIsZero>
[[gnu::always_inline]] inline ScannedNumber ScanNumber(const char* p, const char* end)
{
    const char* const begin = p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    const char* intBegin = p;
    uint64_t whole = 0;
    p = ScanDigits(begin, p, end, whole);
    const char* intEnd = p;
    const char* fracBegin = p;
    const bool point = p != end && *p == '.';
    if (point) {
        fracBegin = ++p;
        p = ScanDigits(begin, p, end, whole);
    }
    const char* fracEnd = p;
    if (intEnd == intBegin && !point)
        return Refused(ParseError::Syntax);

    int exponent = 0;
    bool exponentInRange = true;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        int value = 0;
        int count = 0;
        if (p != end && *p == '$') {
            ++p;
            for (int h; p != end && (h = HexValue(*p)) >= 0; ++p, ++count)
                value = value > ExponentLimit ? value : value * 16 + h;
            if (count == 0)
                return Refused(ParseError::Syntax);
        } else {
            for (; p != end && IsDigit(*p); ++p, ++count)
                value = value > ExponentLimit ? value : value * 10 + (*p - '0');
            if (count == 0 && !EmptyExponentIsZero)
                return Refused(ParseError::Syntax);
        }
        exponentInRange = value <= ExponentLimit;
        exponent = negativeExponent ? -value : value;
    }
    if (p != end)
        return Refused(ParseError::Syntax);
    if (!exponentInRange)
        return Refused(ParseError::ExponentRange);
    return { .Error = ParseError::None,
             .Negative = negative,
             .IntDigits = { intBegin, static_cast<size_t>(intEnd - intBegin) },
             .FracDigits = { fracBegin, static_cast<size_t>(fracEnd - fracBegin) },
             .Whole = whole,
             .Exponent = exponent };
}

}  // namespace real::detail
