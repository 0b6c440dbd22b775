#pragma once

#include "real/Real.hpp"

#include <array>
#include <string_view>

namespace real {

// Text to Real, the number syntax shared by data files and ratio texts:
// [+|-] digits [. digits] [(E|e) [+|-] (digits | $ hexdigits)], with at least one digit or
// the decimal point in the mantissa. The digits are gathered in Real arithmetic
// (acc * 10 + digit, each step rounded), then scaled by ScaleByPowerOfTen, so every text
// gives the same Real each time.

// Why a text is not a number. The checks run in this order, the first that fails decides.
enum class ParseError : uint8_t {
    None,
    Syntax,           // not a number in the syntax above, or something follows it
    ExponentRange,    // the written exponent lies outside -63..63
    OutOfRange,       // the digits read as one whole number, or the scaled value, exceed the Real's range
    TooManyDecimals,  // the exponent minus the fraction digits lies below -74: too small to scale
};

// Eight bytes, so that a result travels in one register.
struct [[nodiscard]] alignas(8) ParseResult {
    Real Value;
    ParseError Error = ParseError::None;
    constexpr bool Ok() const { return Error == ParseError::None; }
};

// A data file token: only its first 64 bytes count, the rest is ignored (the cut is made
// here). An exponent letter without digits is a syntax error here.
ParseResult ParseToken(std::string_view token);

// A ratio text of the aspect dialog: leading blanks (32) skipped, the number runs to the
// end of the text; an exponent letter without digits counts as exponent 0 ("1e" is 1).
ParseResult ParseRatioText(std::string_view text);

// Entry j is the Real nearest to 10^(4j), j = 0..9.
const std::array<Real, 10>& PowerOfTenTable();

// x * 10^n (n >= 0) or x / 10^-n (n < 0), n in -38..38, the power built from the table
// and then multiplied by 10 once per remaining power, every product rounded.
RealResult ScaleByPowerOfTen(Real x, int n);

}  // namespace real
