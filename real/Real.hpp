#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

namespace real {

// The number type of every data value, bound, scale and label value: six bytes,
// 40 significant bits, range about 2.9E-39 to 1.7E+38, no negative zero, no infinities.
// Arithmetic is exact and then rounded to the nearest Real, halfway cases away from zero;
// it never produces an infinity: an overflow is reported through RealResult.
//
// Layout: byte 0 is the binary exponent e with bias 129 (e = 0 means the value 0);
// bytes 1..5 hold the 39-bit fraction f, least significant byte first; the top bit of
// byte 5 is the sign. |x| = (1 + f / 2^39) * 2^(e - 129).
// E.g. 10.0 = 1.25 * 2^3: e = 132 = 0x84, f = 0.25 * 2^39 = 0x2000000000, so the bytes
// are 84 00 00 00 00 20; -10.0 is 84 00 00 00 00 A0.
class Real {
public:
    static constexpr int ExponentBias = 129;
    static constexpr int MantissaBits = 40;  // implied leading 1 plus 39 fraction bits

    constexpr Real() = default;  // 0

    // Exact for |v| < 2^40, otherwise rounded to the nearest Real.
    static Real FromInt(int64_t v);
    // The Real nearest to num / den (den != 0), halfway cases away from zero. Saturates
    // nothing: the quotient must lie within the range (the constants of the program do).
    static Real NearestRatio(int64_t num, int64_t den);
    // Builds a Real from its parts: mantissa with its leading 1 in bit 39 (or 0 for zero),
    // biased exponent 1..255.
    static Real FromParts(bool negative, int biasedExponent, uint64_t mantissa40);
    // A pattern with exponent byte 0 is the value 0, whatever its other bytes hold.
    static Real FromBytes(const std::array<uint8_t, 6>& bytes);
    static Real Largest();
    static Real Smallest();  // the smallest positive Real, 2^-128

    constexpr bool IsZero() const { return Bytes[0] == 0; }
    constexpr bool IsNegative() const { return (Bytes[5] & 0x80) != 0; }
    constexpr int BiasedExponent() const { return Bytes[0]; }
    // Mantissa with the implied leading 1 in bit 39; 0 for zero.
    uint64_t Mantissa40() const;
    constexpr const std::array<uint8_t, 6>& ToBytes() const { return Bytes; }

    Real operator-() const;  // exact; the negation of 0 is 0
    Real Abs() const;

    friend bool operator==(const Real&, const Real&) = default;
    friend std::strong_ordering operator<=>(const Real& a, const Real& b);

    // For display in tests and for the drawing backends only; never used in arithmetic.
    double ToDouble() const;

private:
    std::array<uint8_t, 6> Bytes {};  // all zero: the value 0
};

static_assert(sizeof(Real) == 6);

inline Real Real::FromBytes(const std::array<uint8_t, 6>& bytes)
{
    Real r;
    if (bytes[0] != 0)
        r.Bytes = bytes;
    return r;
}

enum class RealStatus : uint8_t {
    Ok,
    Overflow,        // the rounded magnitude is above the largest Real
    DivideByZero,
};

// A checked result: Value is meaningful only when Status is Ok (it is then 0 otherwise).
// Eight bytes, so that a result travels in one register.
struct [[nodiscard]] alignas(8) RealResult {
    Real Value;
    RealStatus Status = RealStatus::Ok;
    constexpr bool Ok() const { return Status == RealStatus::Ok; }
};

RealResult Add(Real a, Real b);
RealResult Sub(Real a, Real b);
RealResult Mul(Real a, Real b);
RealResult Div(Real a, Real b);

// Integer part, cut toward zero; exact.
Real Int(Real x);
// x - Int(x); exact.
Real Frac(Real x);

// The Real rounded to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3);
// nullopt when the result does not fit in 63 bits. Used for every device coordinate and
// window size computed from Reals.
[[nodiscard]] std::optional<int64_t> Nearest(Real v);

}  // namespace real
