#include "real/RealFormat.hpp"

#include "real/RealParse.hpp"

#include <algorithm>
#include <cassert>

namespace real {

namespace {

constexpr size_t TextLimit = 255;
constexpr int DigitCount = 12;
constexpr int KeptLimit = 11;  // the most digits a text keeps: d12 only rounds

int FloorDiv(int a, int b)
{
    int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Real One()
{
    return Real::FromInt(1);
}

Real Ten()
{
    return Real::FromInt(10);
}

// The digit string after the rounding to K digits: kept digits (the rest read as 0) and
// the exponent, which a carry past d1 raises by one.
struct RoundedDigits {
    std::array<uint8_t, DigitCount> Digits {};
    int Kept = 0;
    int Exponent = 0;

    char At(int position) const  // 1-based; outside the kept digits a position reads "0"
    {
        return static_cast<char>('0' + (position >= 1 && position <= Kept ? Digits[position - 1] : 0));
    }
};

// Keeps the first k digits (0 <= k <= 11), rounding half up on digit k + 1 alone.
RoundedDigits RoundDigits(const DigitString& s, int k)
{
    RoundedDigits r;
    r.Digits = s.Digits;
    r.Kept = k;
    r.Exponent = s.Exponent;
    if (s.Digits[k] >= 5) {
        int i = k - 1;
        while (i >= 0 && r.Digits[i] == 9) {
            r.Digits[i] = 0;
            --i;
        }
        if (i >= 0) {
            ++r.Digits[i];
        } else {
            r.Digits = {};
            r.Digits[0] = 1;
            r.Kept = 1;
            ++r.Exponent;
        }
    }
    return r;
}

std::string PadTo(std::string text, int width)
{
    size_t target = static_cast<size_t>(std::clamp(width, 0, static_cast<int>(TextLimit)));
    if (text.size() < target)
        text.insert(0, target - text.size(), ' ');
    return text;
}

}  // namespace

DigitString GenerateDigits(Real x)
{
    DigitString out;
    if (x.IsZero())
        return out;
    int k = FloorDiv(77 * (x.BiasedExponent() - 128) + 5, 256);
    if (k == -39)
        k = -38;
    Real y = ScaleByPowerOfTen(x.Abs(), -k).Value;  // |k| <= 38 and the result in 0.1..10
    if (y < One()) {
        y = Mul(y, Ten()).Value;
        --k;
    }
    // k never falls short by a whole power: for the largest mantissa of every exponent
    // (the quotient grows with x) the rounded quotient stays below 10, so no digit reads 10.
    assert(y < Ten());
    detail::Unpacked u = detail::Unpack(y);
    int fractionBits = detail::ScaleOffset - u.Exp;  // y = Mant / 2^fractionBits, 36..39
    assert(fractionBits >= 36 && fractionBits <= 39);
    uint64_t mask = (uint64_t { 1 } << fractionBits) - 1;
    uint64_t rest = u.Mant;
    for (int i = 0; i < DigitCount; ++i) {
        out.Digits[i] = static_cast<uint8_t>(rest >> fractionBits);
        rest = (rest & mask) * 10;
    }
    out.Exponent = static_cast<int16_t>(k);
    return out;
}

std::string FormatReal(Real x, int16_t width, int16_t decimals)
{
    DigitString s = GenerateDigits(x);
    std::string text;
    if (decimals >= 0) {
        int d = std::min<int>(decimals, KeptLimit);
        int k = d + s.Exponent + 1;
        RoundedDigits r;
        if (k < 0) {
            r.Exponent = s.Exponent;  // every digit dropped: the value shows as zero
        } else {
            r = RoundDigits(s, std::min(k, KeptLimit));
        }
        if (x.IsNegative())
            text += '-';
        if (r.Exponent < 0) {
            text += '0';
        } else {
            for (int p = 1; p <= r.Exponent + 1; ++p)
                text += r.At(p);
        }
        if (d > 0) {
            text += '.';
            for (int i = 1; i <= d; ++i)
                text += r.At(r.Exponent + 1 + i);
        }
    } else {
        int digits = width - 6 > 2 ? width - 6 : 2;
        digits = std::min(digits, KeptLimit);
        RoundedDigits r = RoundDigits(s, digits);
        text += x.IsNegative() ? '-' : ' ';
        text += r.At(1);
        text += '.';
        for (int p = 2; p <= digits; ++p)
            text += r.At(p);
        text += 'E';
        text += r.Exponent < 0 ? '-' : '+';
        int e = r.Exponent < 0 ? -r.Exponent : r.Exponent;
        text += static_cast<char>('0' + e / 10);
        text += static_cast<char>('0' + e % 10);
    }
    return PadTo(std::move(text), width);
}

}  // namespace real
