#include "plot/FormatAxisValue.hpp"

#include "real/RealFormat.hpp"

namespace plot {

using real::Real;

std::string FormatAxisValue(Real value)
{
    static const Real upper = Real::FromInt(10000000);
    static const Real lower = Real::NearestRatio(1, 1000);  // just below 0.001
    static const Real one = Real::FromInt(1);
    static const Real ten = Real::FromInt(10);
    constexpr int16_t widthBudget = 8;

    Real a = value.Abs();
    if (a > upper || a < lower)
        return real::FormatReal(value, 4, -1);
    // One more than the digits of the integer part (a below 1 counts as one digit, the 0).
    int16_t w = 2;
    Real t = a;
    while (t >= ten) {
        ++w;
        t = real::Div(t, ten).Value;
    }
    // Decimals up to the first one at which the shifted fraction exceeds 1: at exactly 1
    // one more is added.
    t = real::Frac(a);
    int16_t d = 0;
    while (t <= one && d < widthBudget - w) {
        ++d;
        ++w;
        t = real::Mul(t, ten).Value;
    }
    return real::FormatReal(value, w, d);
}

}  // namespace plot
