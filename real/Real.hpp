#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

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
    friend std::strong_ordering operator<=>(const Real& a, const Real& b);  // by OrderKey

    // The same value as a double, exactly: the double's 52 fraction bits and 11 exponent
    // bits take in every Real. Used for display, by the drawing backends, and by the point
    // mapping under its error bound; never in Real arithmetic.
    inline double ToDouble() const;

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

inline RealResult Add(Real a, Real b);
inline RealResult Sub(Real a, Real b);
inline RealResult Mul(Real a, Real b);
RealResult Div(Real a, Real b);

// Integer part, cut toward zero; exact.
Real Int(Real x);
// x - Int(x); exact.
Real Frac(Real x);

// The Real rounded to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3);
// nullopt when the result does not fit in 63 bits. Used for every device coordinate and
// window size computed from Reals.
[[nodiscard]] inline std::optional<int64_t> Nearest(Real v);

// The order of Reals as one signed integer: a < b exactly when OrderKey(a) < OrderKey(b),
// and 0 has the key 0. Cheap enough to compare every point of a long file.
inline int64_t OrderKey(const Real& r);

// The kernel of the six bytes, the one place that knows their layout: the word load and
// store, the parts of a word, and the rounding step that every operation ends with.
// Arithmetic, parsing and formatting all go through it. Add, Sub, Mul and Nearest run for
// every point that is drawn, so it is inline: on the six bytes read as one word, in 64-bit
// integers wherever the operands allow.
namespace detail {

__extension__ typedef unsigned __int128 U128;

inline constexpr uint64_t FractionMask = (uint64_t { 1 } << 39) - 1;
inline constexpr uint64_t HiddenBit = uint64_t { 1 } << 39;
inline constexpr uint64_t MantissaLimit = uint64_t { 1 } << 40;  // one above the largest mantissa
inline constexpr uint64_t SignBit = uint64_t { 1 } << 47;
// A Real with biased exponent e and mantissa m (leading 1 in bit 39) is m * 2^(e - 168).
inline constexpr int ScaleOffset = Real::ExponentBias + Real::MantissaBits - 1;

// The six bytes as one little-endian word: exponent in bits 0..7, fraction in 8..46, sign
// in bit 47. Read as a four- and a two-byte load, which stay in registers.
inline uint64_t Word(const Real& r)
{
    const std::array<uint8_t, 6>& b = r.ToBytes();
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t low = 0;
        uint16_t high = 0;
        std::memcpy(&low, b.data(), 4);
        std::memcpy(&high, b.data() + 4, 2);
        return uint64_t { low } | uint64_t { high } << 32;
    } else {
        uint64_t w = 0;
        for (std::size_t i = b.size(); i-- > 0;)
            w = w << 8 | b[i];
        return w;
    }
}

// The Real of a word; bits 48 and up are ignored. Written as one store of each part:
// byte stores read back as wider loads would stall.
inline Real FromWord(uint64_t w)
{
    std::array<uint8_t, 6> b;
    if constexpr (std::endian::native == std::endian::little) {
        const auto low = static_cast<uint32_t>(w);
        const auto high = static_cast<uint16_t>(w >> 32);
        std::memcpy(b.data(), &low, 4);
        std::memcpy(b.data() + 4, &high, 2);
    } else {
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(w >> (8 * i));
    }
    return Real::FromBytes(b);
}

// The word of a mantissa in [2^39, 2^40) with a biased exponent in 1..255 (not checked).
constexpr uint64_t PackWord(bool neg, int exp, uint64_t mant)
{
    return static_cast<uint64_t>(exp) | (mant & FractionMask) << 8 | static_cast<uint64_t>(neg) << 47;
}

inline Real Pack(bool neg, int exp, uint64_t mant) { return FromWord(PackWord(neg, exp, mant)); }

constexpr int ExponentOf(uint64_t w) { return static_cast<int>(w & 0xFF); }
constexpr uint64_t MantissaOf(uint64_t w) { return (w >> 8 & FractionMask) | HiddenBit; }
// The magnitude as one ordered integer: exponent above fraction.
constexpr uint64_t MagnitudeKey(uint64_t w) { return (w & 0xFF) << 39 | (w >> 8 & FractionMask); }

// A Real taken apart: |value| = Mant * 2^(Exp - ScaleOffset).
struct Unpacked {
    uint64_t Mant = 0;  // in [2^39, 2^40); 0 for the value 0
    int Exp = 0;        // biased, 1..255; 0 for the value 0
    bool Neg = false;
};

inline Unpacked Unpack(const Real& r)
{
    const uint64_t w = Word(r);
    if (ExponentOf(w) == 0)
        return {};
    return { MantissaOf(w), ExponentOf(w), (w & SignBit) != 0 };
}

// The number of significant bits of v, v != 0 (for 0 there is no answer: nothing asks).
constexpr int BitLength(uint64_t v) { return 64 - __builtin_clzll(v); }

constexpr int BitLength(U128 v)
{
    const auto high = static_cast<uint64_t>(v >> 64);
    return high != 0 ? 128 - __builtin_clzll(high) : 64 - __builtin_clzll(static_cast<uint64_t>(v));
}

// A magnitude rounded to 40 significant bits whose exponent has not met the range yet.
struct Rounded {
    uint64_t Mant = 0;  // in [2^39, 2^40), or 0 for the value 0
    int Exp = 0;        // biased; may lie outside 1..255
};

// Rounds mag * 2^(exp - ScaleOffset) (mag != 0, a uint64_t or a U128) to 40 significant
// bits, halfway cases away from zero: exp is the biased exponent that mag would carry if it
// were a mantissa. Bits of the exact value below the rounding bit may have been cut off:
// with halves away from zero only the first dropped bit decides.
template <class Magnitude>
[[gnu::always_inline]] constexpr Rounded Round(Magnitude mag, int exp)
{
    const int length = BitLength(mag);
    uint64_t q;
    if (length > Real::MantissaBits) {
        // Branch-free: the rounding bit is as likely set as not.
        const int r = length - Real::MantissaBits;
        q = static_cast<uint64_t>(mag >> r);
        q += static_cast<uint64_t>(mag >> (r - 1)) & 1;
        const int carry = static_cast<int>(q >> Real::MantissaBits);  // all ones rounded up
        q >>= carry;
        exp += r + carry;
    } else {
        const int l = Real::MantissaBits - length;
        q = static_cast<uint64_t>(mag) << l;
        exp -= l;
    }
    return { q, exp };
}

// Applies the range to a rounded magnitude: below the smallest Real it is 0, above the
// largest an overflow.
[[gnu::always_inline]] inline RealResult Finish(bool neg, Rounded r)
{
    if (r.Exp < 1)
        return {};
    if (r.Exp > 255)
        return { Real {}, RealStatus::Overflow };
    return { Pack(neg, r.Exp, r.Mant) };
}

// The nearest Real to mag * 2^(exp - ScaleOffset), with the range applied; 0 for mag = 0.
template <class Magnitude>
[[gnu::always_inline]] inline RealResult RoundToReal(bool neg, Magnitude mag, int exp)
{
    if (mag == 0)
        return {};
    return Finish(neg, Round(mag, exp));
}

// The sum of two nonzero Reals whose exponents lie more than 23 apart: the wide path.
RealResult AddFar(Real a, Real b);

// The sum of the Reals with the words wa and wb.
[[gnu::always_inline]] inline RealResult AddWords(uint64_t wa, uint64_t wb)
{
    if (ExponentOf(wb) == 0)
        return { FromWord(wa) };
    if (ExponentOf(wa) == 0)
        return { FromWord(wb) };
    if (MagnitudeKey(wa) < MagnitudeKey(wb))
        std::swap(wa, wb);
    // Now |a| >= |b|. Within 23 binary places the aligned sum fits in 64 bits.
    const int d = ExponentOf(wa) - ExponentOf(wb);
    if (d > 23)
        return AddFar(FromWord(wa), FromWord(wb));
    const uint64_t big = MantissaOf(wa) << d;
    const uint64_t mag = ((wa ^ wb) & SignBit) == 0 ? big + MantissaOf(wb) : big - MantissaOf(wb);
    if (mag == 0)
        return {};
    return Finish((wa & SignBit) != 0, Round(mag, ExponentOf(wb)));
}

}  // namespace detail

[[gnu::always_inline]] inline RealResult Add(Real a, Real b)
{
    return detail::AddWords(detail::Word(a), detail::Word(b));
}

[[gnu::always_inline]] inline RealResult Sub(Real a, Real b)
{
    const uint64_t wb = detail::Word(b);
    return detail::AddWords(detail::Word(a), detail::ExponentOf(wb) == 0 ? wb : wb ^ detail::SignBit);
}

inline RealResult Mul(Real a, Real b)
{
    const uint64_t wa = detail::Word(a);
    const uint64_t wb = detail::Word(b);
    if (detail::ExponentOf(wa) == 0 || detail::ExponentOf(wb) == 0)
        return {};
    // The product of two 40-bit mantissas has 79 or 80 bits; bits 38 and up hold the 40
    // that are kept and the rounding bit after them.
    const detail::U128 product = detail::U128 { detail::MantissaOf(wa) } * detail::MantissaOf(wb);
    const auto top = static_cast<uint64_t>(product >> 38);
    const int exp = detail::ExponentOf(wa) + detail::ExponentOf(wb) - detail::ScaleOffset + 38;
    return detail::Finish(((wa ^ wb) & detail::SignBit) != 0, detail::Round(top, exp));
}

inline std::optional<int64_t> Nearest(Real v)
{
    const uint64_t w = detail::Word(v);
    if (detail::ExponentOf(w) == 0)
        return 0;
    const uint64_t mant = detail::MantissaOf(w);
    const int shift = detail::ExponentOf(w) - detail::ScaleOffset;  // v = mant * 2^shift
    uint64_t mag;
    if (shift >= 0) {
        if (shift > 63 - Real::MantissaBits)
            return std::nullopt;
        mag = mant << shift;
    } else if (shift < -Real::MantissaBits) {
        mag = 0;  // below one half
    } else {
        const int s = -shift;
        mag = (mant + (uint64_t { 1 } << (s - 1))) >> s;
    }
    const auto m = static_cast<int64_t>(mag);
    return (w & detail::SignBit) != 0 ? -m : m;
}

inline double Real::ToDouble() const
{
    const uint64_t w = detail::Word(*this);
    if (detail::ExponentOf(w) == 0)
        return 0.0;
    // 2^(e - 129) has the double exponent field e - 129 + 1023; the 39 fraction bits are
    // the top of the double's 52.
    const uint64_t bits = (w & detail::SignBit) << 16 | uint64_t(detail::ExponentOf(w) - Real::ExponentBias + 1023) << 52
        | (w >> 8 & detail::FractionMask) << 13;
    return std::bit_cast<double>(bits);
}

inline int64_t OrderKey(const Real& r)
{
    const uint64_t w = detail::Word(r);
    const auto magnitude = static_cast<int64_t>(detail::MagnitudeKey(w));
    if (detail::ExponentOf(w) == 0)
        return 0;
    return (w & detail::SignBit) != 0 ? -magnitude : magnitude;
}

inline std::strong_ordering operator<=>(const Real& a, const Real& b)
{
    return OrderKey(a) <=> OrderKey(b);
}

}  // namespace real
