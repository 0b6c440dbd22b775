#include "real/Real.hpp"

#include <cassert>
#include <cmath>
#include <utility>

namespace real {

using detail::U128;
using detail::Unpacked;

Real Real::FromInt(int64_t v)
{
    bool neg = v < 0;
    uint64_t mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return detail::RoundToReal(neg, mag, detail::ScaleOffset).Value;  // |v| < 2^63 never leaves the range
}

Real Real::NearestRatio(int64_t num, int64_t den)
{
    assert(den != 0);
    if (num == 0 || den == 0)
        return {};
    bool neg = (num < 0) != (den < 0);
    uint64_t n = num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
    uint64_t d = den < 0 ? 0 - static_cast<uint64_t>(den) : static_cast<uint64_t>(den);
    // Put n's top bit at bit 127: the quotient then has at least 64 bits, far more than
    // the 41 that the rounding looks at.
    int shift = 127 - detail::BitLength(n);
    U128 q = (U128 { n } << shift) / d;
    RealResult r = detail::RoundToReal(neg, q, detail::ScaleOffset - shift);
    assert(r.Ok());
    return r.Value;
}

Real Real::FromParts(bool negative, int biasedExponent, uint64_t mantissa40)
{
    if (mantissa40 == 0)
        return {};
    assert(biasedExponent >= 1 && biasedExponent <= 255);
    assert(mantissa40 >= detail::HiddenBit && mantissa40 < detail::MantissaLimit);
    return detail::Pack(negative, biasedExponent, mantissa40);
}

Real Real::Largest()
{
    return detail::Pack(false, 255, detail::MantissaLimit - 1);
}

Real Real::Smallest()
{
    return detail::Pack(false, 1, detail::HiddenBit);
}

uint64_t Real::Mantissa40() const
{
    return detail::Unpack(*this).Mant;
}

Real Real::operator-() const
{
    if (IsZero())
        return *this;
    Real r = *this;
    r.Bytes[5] ^= 0x80;
    return r;
}

Real Real::Abs() const
{
    Real r = *this;
    r.Bytes[5] &= 0x7F;
    return r;
}

RealResult detail::AddFar(Real a, Real b)
{
    Unpacked x = detail::Unpack(a);
    Unpacked y = detail::Unpack(b);
    if (x.Exp < y.Exp || (x.Exp == y.Exp && x.Mant < y.Mant))
        std::swap(x, y);
    // Now |x| >= |y|. When y lies more than 64 binary places below x it is far less than
    // a quarter of x's last place and cannot move the rounded sum off x.
    int d = x.Exp - y.Exp;
    if (d > 64)
        return { detail::Pack(x.Neg, x.Exp, x.Mant) };
    U128 big = U128 { x.Mant } << d;
    U128 mag = x.Neg == y.Neg ? big + y.Mant : big - y.Mant;
    return detail::RoundToReal(x.Neg, mag, y.Exp);
}

RealResult Div(Real a, Real b)
{
    Unpacked x = detail::Unpack(a);
    Unpacked y = detail::Unpack(b);
    if (y.Exp == 0)
        return { Real {}, RealStatus::DivideByZero };
    if (x.Exp == 0)
        return {};
    // The cut quotient of x.Mant * 2^64 / y.Mant has 64 or 65 bits; only its first 41
    // decide the rounding.
    U128 q = (U128 { x.Mant } << 64) / y.Mant;
    return detail::RoundToReal(x.Neg != y.Neg, q, x.Exp - y.Exp - 64 + detail::ScaleOffset);
}

Real Int(Real x)
{
    Unpacked u = detail::Unpack(x);
    int shift = u.Exp - detail::ScaleOffset;  // value = Mant * 2^shift
    if (u.Exp == 0 || shift >= 0)
        return x;
    if (shift <= -Real::MantissaBits)
        return {};
    uint64_t whole = u.Mant >> -shift << -shift;
    return detail::Pack(u.Neg, u.Exp, whole);  // the leading 1 survives: |x| >= 1 here
}

Real Frac(Real x)
{
    return Sub(x, Int(x)).Value;  // exact: the difference needs no more bits than x
}

}  // namespace real
