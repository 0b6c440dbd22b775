#include "real/RealParse.hpp"

#include "real/RealBits.hpp"

namespace real {

using bits::Rounded;
using bits::U128;

namespace {

constexpr size_t TokenLimit = 64;   // only the first 64 bytes of a data-file token count
constexpr int ExponentLimit = 63;   // the written exponent lies in -63..63
constexpr int ScaleLimit = 38;      // ScaleByPowerOfTen takes n in -38..38
constexpr int DeepScale = 36;       // the step taken first for n below -36

constexpr U128 ExactPowerOfTen(int k)
{
    U128 p = 1;
    for (int i = 0; i < k; ++i)
        p *= 10;
    return p;
}

// Entry j: the Real nearest to 10^(4j), unpacked. 10^36 < 2^120, so the integer is exact.
constexpr std::array<Rounded, 10> MakeTable()
{
    std::array<Rounded, 10> t {};
    for (int j = 0; j < 10; ++j)
        t[j] = bits::RoundMag(ExactPowerOfTen(4 * j), 0);
    return t;
}

constexpr std::array<Rounded, 10> Table = MakeTable();

// Entry m: the power 10^m exactly as ScaleByPowerOfTen builds it: the table entry m div 4,
// then times 10 for each of the m mod 4 remaining powers, every product rounded.
constexpr std::array<Rounded, ScaleLimit + 1> MakePowers()
{
    std::array<Rounded, ScaleLimit + 1> t {};
    for (int m = 0; m <= ScaleLimit; ++m) {
        Rounded p = Table[m / 4];
        for (int i = 0; i < m % 4; ++i)
            p = bits::RoundMag(U128 { p.Mant } * 10, p.Exp - bits::ScaleOffset);
        t[m] = p;
    }
    return t;
}

constexpr std::array<Rounded, ScaleLimit + 1> Powers = MakePowers();

static_assert(Powers[ScaleLimit].Exp <= 255, "10^38 lies within the range");

// mag * 2^shift times p, rounded; mag nonzero, below 2^64.
inline Rounded MulPower(uint64_t mag, int shift, const Rounded& p)
{
    return bits::RoundMag(U128 { mag } * p.Mant, shift + p.Exp - bits::ScaleOffset);
}

// mag * 2^shift divided by p, rounded; mag nonzero, below 2^64. The dividend is the
// magnitude with its top bit moved to bit 102: its upper half then stays below p.Mant, and
// the cut quotient keeps at least 62 bits, more than the 41 that the rounding looks at.
inline Rounded DivPower(uint64_t mag, int shift, const Rounded& p)
{
    int lead = __builtin_clzll(mag);
    U128 dividend = U128 { mag << lead } << 39;
    U128 q = dividend / p.Mant;
    return bits::RoundMag(q, shift - lead - 39 - (p.Exp - bits::ScaleOffset));
}

// The accumulator of the mantissa digits: an exact integer while it stays at or below 2^40,
// after that a rounded Real kept unpacked (value = Big.Mant * 2^(Big.Exp - 168)).
struct DigitAccumulator {
    uint64_t Small = 0;
    Rounded Big;
    bool IsBig = false;
    bool Overflow = false;

    void Push(unsigned digit)
    {
        if (!IsBig) {
            uint64_t next = Small * 10 + digit;
            if (next <= bits::MantissaLimit) {
                Small = next;
                return;
            }
            IsBig = true;
            Big = bits::RoundMag(Small, 0);
        }
        if (Overflow)
            return;
        // acc := acc * 10, rounded, then + digit, rounded. acc is at least 2^40 here, so
        // its last place is at least 1 and the shifted sum below is exact.
        int shift = Big.Exp - bits::ScaleOffset;
        Rounded times10 = bits::RoundMag(U128 { Big.Mant } * 10, shift);
        int s = times10.Exp - bits::ScaleOffset;
        if (times10.Exp > 255) {
            Overflow = true;
            return;
        }
        Big = bits::RoundMag((U128 { times10.Mant } << s) + digit, 0);
        Overflow = Big.Exp > 255;
    }
};

inline bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

inline int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Scans and converts one number that must fill [p, end) completely.
ParseResult Parse(const char* p, const char* end, bool emptyExponentIsZero)
{
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    DigitAccumulator acc;
    bool mantissa = false;
    while (p != end && IsDigit(*p)) {
        acc.Push(static_cast<unsigned>(*p - '0'));
        ++p;
        mantissa = true;
    }
    int fractionDigits = 0;
    if (p != end && *p == '.') {
        ++p;
        mantissa = true;
        while (p != end && IsDigit(*p)) {
            acc.Push(static_cast<unsigned>(*p - '0'));
            ++p;
            ++fractionDigits;
        }
    }
    if (!mantissa)
        return { Real {}, ParseError::Syntax };

    int exponent = 0;
    bool exponentInRange = true;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        int value = 0;
        int count = 0;
        if (p != end && *p == '$') {
            ++p;
            for (int h; p != end && (h = HexValue(*p)) >= 0; ++p, ++count)
                value = value > ExponentLimit ? value : value * 16 + h;
            if (count == 0)
                return { Real {}, ParseError::Syntax };
        } else {
            for (; p != end && IsDigit(*p); ++p, ++count)
                value = value > ExponentLimit ? value : value * 10 + (*p - '0');
            if (count == 0 && !emptyExponentIsZero)
                return { Real {}, ParseError::Syntax };
        }
        exponentInRange = value <= ExponentLimit;
        exponent = negativeExponent ? -value : value;
    }
    if (p != end)
        return { Real {}, ParseError::Syntax };
    if (!exponentInRange)
        return { Real {}, ParseError::ExponentRange };
    if (acc.Overflow)
        return { Real {}, ParseError::OutOfRange };

    int n = exponent - fractionDigits;
    uint64_t mag;
    int shift;
    if (acc.IsBig) {
        mag = acc.Big.Mant;
        shift = acc.Big.Exp - bits::ScaleOffset;
    } else {
        mag = acc.Small;
        shift = 0;
    }
    if (n < -DeepScale) {
        if (mag != 0) {
            Rounded r = DivPower(mag, shift, Table[DeepScale / 4]);
            if (r.Exp < 1) {
                mag = 0;
            } else {
                mag = r.Mant;
                shift = r.Exp - bits::ScaleOffset;
            }
        }
        n += DeepScale;
    }
    if (n < -ScaleLimit || n > ScaleLimit)
        return { Real {}, ParseError::OutOfRange };
    if (mag == 0)
        return {};
    Rounded r = n >= 0 ? MulPower(mag, shift, Powers[n]) : DivPower(mag, shift, Powers[-n]);
    RealResult result = bits::Finish(negative, r);
    if (!result.Ok())
        return { Real {}, ParseError::OutOfRange };
    return { result.Value };
}

}  // namespace

ParseResult ParseToken(std::string_view token)
{
    if (token.size() > TokenLimit)
        token = token.substr(0, TokenLimit);
    return Parse(token.data(), token.data() + token.size(), false);
}

ParseResult ParseRatioText(std::string_view text)
{
    size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        start = text.size();
    return Parse(text.data() + start, text.data() + text.size(), true);
}

const std::array<Real, 10>& PowerOfTenTable()
{
    static const std::array<Real, 10> table = [] {
        std::array<Real, 10> t;
        for (size_t j = 0; j < t.size(); ++j)
            t[j] = bits::Pack(false, Table[j].Exp, Table[j].Mant);
        return t;
    }();
    return table;
}

RealResult ScaleByPowerOfTen(Real x, int n)
{
    if (n < -ScaleLimit || n > ScaleLimit)
        return { Real {}, RealStatus::Overflow };
    bits::Unpacked u = bits::Unpack(x);
    if (u.Exp == 0)
        return {};
    int shift = u.Exp - bits::ScaleOffset;
    Rounded r = n >= 0 ? MulPower(u.Mant, shift, Powers[n]) : DivPower(u.Mant, shift, Powers[-n]);
    return bits::Finish(u.Neg, r);
}

}  // namespace real
