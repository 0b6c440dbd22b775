#pragma once

#include "real/Real.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace real {

// Real to text: the decimal digits of a Real, and its text with a field width and a
// number of decimals, which the tick labels of the graph are made of.

// Twelve decimal digits d1..d12 and an exponent E (-39..38) with
// |x| = d1.d2...d12 * 10^E, d1 in 1..9; for zero all digits are 0 and E = 0.
struct DigitString {
    std::array<uint8_t, 12> Digits {};
    int16_t Exponent = 0;
};

DigitString GenerateDigits(Real x);

// Fixed form with `decimals` decimals (>= 0) or exponent form (decimals < 0), padded with
// leading blanks to `width`, never cut; at most 255 characters.
std::string FormatReal(Real x, int16_t width, int16_t decimals);

}  // namespace real
