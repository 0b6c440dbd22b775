#pragma once

// Internal to real/: the unpacked form of a Real and the one rounding step that every
// operation ends with. Parsing and formatting use it to work on mantissas directly.

#include "real/Real.hpp"

#include <bit>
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

// The six bytes as one little-endian integer: exponent in bits 0..7, fraction in 8..46,
// sign in bit 47.
inline uint64_t LoadWord(const Real& r)
{
    const auto& b = r.ToBytes();
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t w = 0;
        std::memcpy(&w, b.data(), b.size());
        return w;
    } else {
        uint64_t w = 0;
        for (size_t i = b.size(); i-- > 0;)
            w = w << 8 | b[i];
        return w;
    }
}

inline Unpacked Unpack(const Real& r)
{
    uint64_t w = LoadWord(r);
    int exp = static_cast<int>(w & 0xFF);
    if (exp == 0)
        return {};
    return { ((w >> 8) & (HiddenBit - 1)) | HiddenBit, exp, (w >> 47) != 0 };
}

// Packs a normalised mantissa with a biased exponent in 1..255 (no checks). The bytes are
// written as one word: byte stores read back as wider loads would stall.
inline Real Pack(bool neg, int exp, uint64_t mant)
{
    uint64_t w = static_cast<uint64_t>(exp) | (mant & (HiddenBit - 1)) << 8
        | static_cast<uint64_t>(neg) << 47;
    std::array<uint8_t, 6> b;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(b.data(), &w, b.size());
    } else {
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(w >> (8 * i));
    }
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
        // Branch-free: the rounding bit is as likely set as not.
        int r = len - Real::MantissaBits;
        q = static_cast<uint64_t>(mag >> r);
        q += static_cast<uint64_t>(mag >> (r - 1)) & 1;
        int carry = static_cast<int>(q >> Real::MantissaBits);  // all ones rounded up
        q >>= carry;
        shift += r + carry;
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
