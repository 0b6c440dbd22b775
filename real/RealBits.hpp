#pragma once

// Internal to real/: the unpacked form of a Real and the one rounding step that every
// operation ends with. Parsing and formatting use it to work on mantissas directly.

#include "real/Real.hpp"

#include <cstdint>
#include <cstring>

namespace real::bits {

__extension__ typedef unsigned __int128 U128;

// value = Mant * 2^(Exp - ScaleOffset), Mant in [2^39, 2^40); Exp is the biased exponent.
inline constexpr int ScaleOffset = Real::ExponentBias + Real::MantissaBits - 1;  // 168
inline constexpr uint64_t HiddenBit = uint64_t { 1 } << 39;
inline constexpr uint64_t MantissaLimit = uint64_t { 1 } << 40;

struct Unpacked {
    uint64_t Mant = 0;  // 0 for the value 0
    int Exp = 0;        // biased, 1..255; 0 for the value 0
    bool Neg = false;
};

inline Unpacked Unpack(const Real& r)
{
    const auto& b = r.ToBytes();
    if (b[0] == 0)
        return {};
    uint64_t f = uint64_t { b[1] } | uint64_t { b[2] } << 8 | uint64_t { b[3] } << 16
        | uint64_t { b[4] } << 24 | static_cast<uint64_t>(b[5] & 0x7F) << 32;
    return { f | HiddenBit, b[0], (b[5] & 0x80) != 0 };
}

// Packs a normalised mantissa with a biased exponent in 1..255 (no checks).
inline Real Pack(bool neg, int exp, uint64_t mant)
{
    uint64_t f = mant & (HiddenBit - 1);
    std::array<uint8_t, 6> b {
        static_cast<uint8_t>(exp),
        static_cast<uint8_t>(f),
        static_cast<uint8_t>(f >> 8),
        static_cast<uint8_t>(f >> 16),
        static_cast<uint8_t>(f >> 24),
        static_cast<uint8_t>((f >> 32) | (neg ? 0x80 : 0)),
    };
    return Real::FromBytes(b);
}

constexpr int BitLength(U128 v)
{
    uint64_t hi = static_cast<uint64_t>(v >> 64);
    if (hi != 0)
        return 128 - __builtin_clzll(hi);
    uint64_t lo = static_cast<uint64_t>(v);
    return lo == 0 ? 0 : 64 - __builtin_clzll(lo);
}

// A rounded magnitude whose exponent has not been checked against the range yet.
struct Rounded {
    uint64_t Mant = 0;  // in [2^39, 2^40), or 0 for the value 0
    int Exp = 0;        // biased; may lie outside 1..255
};

// Rounds mag * 2^shift (an exact value, or one cut toward zero below its rounding bit) to
// 40 significant bits, halfway cases away from zero. Cutting below the rounding bit is
// safe: with ties away from zero only the first dropped bit decides.
constexpr Rounded RoundMag(U128 mag, int shift)
{
    if (mag == 0)
        return {};
    int len = BitLength(mag);
    uint64_t q;
    if (len > Real::MantissaBits) {
        int r = len - Real::MantissaBits;
        q = static_cast<uint64_t>(mag >> r);
        if ((static_cast<uint64_t>(mag >> (r - 1)) & 1) != 0) {
            ++q;
            if (q == MantissaLimit) {
                q >>= 1;
                ++r;
            }
        }
        shift += r;
    } else {
        int l = Real::MantissaBits - len;
        q = static_cast<uint64_t>(mag) << l;
        shift -= l;
    }
    return { q, shift + ScaleOffset };
}

// Applies the range to a rounded magnitude: below the smallest Real it is 0, above the
// largest an overflow.
inline RealResult Finish(bool neg, Rounded r)
{
    if (r.Exp < 1)
        return {};
    if (r.Exp > 255)
        return { Real {}, RealStatus::Overflow };
    return { Pack(neg, r.Exp, r.Mant) };
}

// The nearest Real to mag * 2^shift, with the range applied.
inline RealResult RoundToReal(bool neg, U128 mag, int shift)
{
    if (mag == 0)
        return {};
    return Finish(neg, RoundMag(mag, shift));
}

}  // namespace real::bits
