#pragma once

#include "real/Real.hpp"

#include <string>

namespace plot {

// The text of one tick label: fixed form for magnitudes 0.001..10000000, with just enough
// decimals to reach the first significant digit within a width budget of 8; otherwise
// (zero included) the exponent form with two significant digits, e.g. " 5.0E-04". The
// leading blanks belong to the label: they are drawn.
std::string FormatAxisValue(real::Real value);

}  // namespace plot
