#include "real/RealParse.hpp"

#include "real/RealScan.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace real {

using detail::Rounded;
using detail::U128;

// Every conversion gives exactly the Real of the step-by-step definition, only by shorter
// roads: while the gathered digits stay at or below 2^40 every step of the gathering is
// exact, so the digits are read as one integer; the powers 10^0 to 10^38 are built once, by the
// same rounded products as ScaleByPowerOfTen; and the one multiplication or division by a
// power is done on mantissas, the division by a reciprocal that an exact comparison
// confirms where it could be off.

namespace {

constexpr size_t TokenLimit = 64;   // only the first 64 bytes of a data-file token count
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
        t[j] = detail::Round(ExactPowerOfTen(4 * j), detail::ScaleOffset);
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
            p = detail::Round(U128 { p.Mant } * 10, p.Exp);
        t[m] = p;
    }
    return t;
}

constexpr std::array<Rounded, ScaleLimit + 1> Powers = MakePowers();

static_assert(Powers[ScaleLimit].Exp <= 255, "10^38 lies within the range");

// mag * 2^shift times p, rounded; mag nonzero, below 2^64.
inline Rounded MulPower(uint64_t mag, int shift, const Rounded& p)
{
    return detail::Round(U128 { mag } * p.Mant, shift + p.Exp);
}

// floor(2^103 / P) for each power P = 10^m, m >= 1 (P's mantissa lies above 2^39, so the
// reciprocal fits 64 bits). Entry 0 is unused: nothing divides by 10^0.
constexpr std::array<uint64_t, ScaleLimit + 1> MakeReciprocals()
{
    std::array<uint64_t, ScaleLimit + 1> t {};
    for (int m = 1; m <= ScaleLimit; ++m)
        t[m] = static_cast<uint64_t>((U128 { 1 } << 103) / Powers[m].Mant);
    return t;
}

constexpr std::array<uint64_t, ScaleLimit + 1> Reciprocals = MakeReciprocals();

// mag * 2^shift divided by 10^m (m >= 1) as ScaleByPowerOfTen builds it, rounded; mag
// nonzero, below 2^64.
//
// With nn the magnitude moved up to bit 63, the exact quotient Q = nn * 2^103 / P has 127 or
// 128 bits, and only V = floor(Q / 2^(len - 41)), its first 41 bits, decides the rounding.
// nn times the reciprocal gives A with A <= Q < A + 2^64, so V is A's leading bits or one
// more. When adding 2^64 - 1 to A leaves those bits alone, they are V; otherwise (quotients
// that come out exact or nearly, like 125 / 10) one exact comparison of integers decides.
inline Rounded DivPower(uint64_t mag, int shift, int m)
{
    const Rounded& p = Powers[m];
    int lead = __builtin_clzll(mag);
    uint64_t nn = mag << lead;
    int scale = shift - lead - 103 - (p.Exp - detail::ScaleOffset);
    U128 a = U128 { nn } * Reciprocals[m];
    // a lies in (2^126, 2^128): the deciding bits lie in its upper half, and adding 2^64 - 1
    // adds 1 to that half exactly when the lower half is not 0.
    uint64_t hi = static_cast<uint64_t>(a >> 64);
    uint64_t lo = static_cast<uint64_t>(a);
    int len = detail::BitLength(hi);
    int r = len - Real::MantissaBits;  // 23 or 24
    uint64_t v = hi >> (r - 1);
    if ((((hi + (lo != 0)) ^ hi) >> (r - 1)) != 0) {
        // V = v + 1 exactly when Q >= (v + 1) * 2^(64 + r - 1), that is when
        // nn * 2^(40 - r) >= (v + 1) * P: both sides below 2^82.
        if ((U128 { nn } << (40 - r)) >= U128 { v + 1 } * p.Mant)
            ++v;
    }
    // V has 41 bits (42 when the comparison carried into a new power of two): its rounding
    // is one halving. This is detail::Round for a length known in advance; through Round
    // itself, which measures the length again, every token with decimals reads slower.
    uint64_t q = (v >> 1) + (v & 1);
    int carry = static_cast<int>(q >> Real::MantissaBits);
    return { q >> carry, scale + 64 + r + carry + detail::ScaleOffset };
}

// The accumulator of the mantissa digits, acc := acc * 10 + digit with every step rounded,
// kept unpacked: value = Mant * 2^Shift, Mant in [2^39, 2^40).
struct DigitAccumulator {
    uint64_t Mant = 0;
    int Shift = 0;
    bool Overflow = false;

    DigitAccumulator() = default;

    // Starts from an exact integer of at most 2^40.
    explicit DigitAccumulator(uint64_t exact)
    {
        if (exact == 0)
            return;
        Rounded r = detail::Round(exact, detail::ScaleOffset);
        Mant = r.Mant;
        Shift = r.Exp - detail::ScaleOffset;
    }

    // acc := acc * 10, rounded. acc * 10 has 43 or 44 bits: keep 40, rounding on the first
    // dropped bit. Branch-free, as each way is as likely as the other. This is detail::Round
    // for a length known in advance; through Round itself a long mantissa reads a fifth
    // slower.
    void TimesTen()
    {
        uint64_t t = Mant * 10;
        int r = 3 + static_cast<int>(t >> 43);
        uint64_t q = (t >> r) + ((t >> (r - 1)) & 1);
        int carry = static_cast<int>(q >> Real::MantissaBits);
        Mant = q >> carry;
        Shift += r + carry;  // at least 0: acc was at least 2^37 when the rounding began
        Overflow = Shift + detail::ScaleOffset > 255;
    }

    // Once the last place of acc is 2^2 or more, acc * 10 has its last place at 2^5 or
    // more, and a digit (at most 9) lies below half of it: the digits no longer matter,
    // only how many there are.
    bool DigitsMatter() const { return Shift < 2; }

    void Push(unsigned digit)
    {
        if (Overflow)
            return;
        TimesTen();
        if (Overflow)
            return;
        // + digit: at place 2^s the digit adds digit >> s units and rounds half away from zero
        // on the rest, that is on its bit s - 1.
        int s = Shift;
        int place = s < 8 ? s : 8;
        uint64_t sum = Mant + (digit >> place) + ((uint64_t { digit } << 1 >> place) & 1);
        if (sum < detail::MantissaLimit) {
            Mant = sum;
            return;
        }
        // The sum reaches the next power of two: round the exact value afresh.
        Rounded b = detail::Round((U128 { Mant } << s) + digit, detail::ScaleOffset);
        Mant = b.Mant;
        Shift = b.Exp - detail::ScaleOffset;
        Overflow = b.Exp > 255;
    }

    // Pushes count digits that no longer matter (DigitsMatter() is false).
    void PushUnseen(long count)
    {
        for (; count > 0 && !Overflow; --count)
            TimesTen();
    }
};

// The mantissa digits, those before the point and then those after it, gathered step by
// step.
DigitAccumulator GatherDigits(std::string_view intDigits, std::string_view fracDigits)
{
    uint64_t exact = 0;
    DigitAccumulator acc;
    bool rounding = false;
    long unseen = 0;
    auto feed = [&](std::string_view digits) {
        const char* end = digits.data() + digits.size();
        for (const char* p = digits.data(); p != end; ++p) {
            unsigned digit = static_cast<unsigned>(*p - '0');
            if (!rounding) {
                uint64_t next = exact * 10 + digit;
                if (next <= detail::MantissaLimit) {
                    exact = next;  // every step exact: the integer stays within 40 bits
                    continue;
                }
                rounding = true;
                acc = DigitAccumulator(exact);
            }
            if (!acc.DigitsMatter()) {
                unseen += end - p;
                return;
            }
            acc.Push(digit);
        }
    };
    feed(intDigits);
    feed(fracDigits);
    if (!rounding)
        return DigitAccumulator(exact);
    acc.PushUnseen(unseen);
    return acc;
}

constexpr std::array<uint64_t, 20> MakeDecimalPowers()
{
    std::array<uint64_t, 20> t {};
    uint64_t p = 1;
    for (uint64_t& e : t) {
        e = p;
        p *= 10;
    }
    return t;
}

constexpr std::array<uint64_t, 20> DecimalPowers = MakeDecimalPowers();

// floor(2^(64 + k) / 10^r) with k = floor(log2(10^r)), so that it fits 64 bits; r = 1..6.
struct Reciprocal {
    uint64_t Factor = 0;
    int Shift = 0;
};

constexpr std::array<Reciprocal, 7> MakeDecimalReciprocals()
{
    std::array<Reciprocal, 7> t {};
    for (size_t r = 1; r < t.size(); ++r) {
        uint64_t d = DecimalPowers[r];
        int k = detail::BitLength(d) - 1;
        t[r] = { static_cast<uint64_t>((U128 { 1 } << (64 + k)) / d), k };
    }
    return t;
}

constexpr std::array<Reciprocal, 7> DecimalReciprocals = MakeDecimalReciprocals();

// floor(x / 10^r), r = 0..6, by multiplication. The product estimate is at most one below
// the quotient (the factor is cut by less than 1 and x < 2^64), so one check corrects it.
inline uint64_t DivideByPowerOfTen(uint64_t x, int r)
{
    if (r == 0)
        return x;
    const Reciprocal& rc = DecimalReciprocals[static_cast<size_t>(r)];
    uint64_t q = static_cast<uint64_t>((U128 { x } * rc.Factor) >> 64) >> rc.Shift;
    uint64_t d = DecimalPowers[static_cast<size_t>(r)];
    return (q + 1) * d <= x ? q + 1 : q;
}

// The same gathering for a mantissa of at most 19 digits whose value, whole, lies above
// 2^40: the exact steps end with the prefix of 13 digits when it is at most 2^40, with that
// of 12 otherwise, and the digits behind it go through the rounding steps.
DigitAccumulator GatherWhole(uint64_t whole)
{
    int bits = detail::BitLength(whole);
    int guess = (bits * 1233) >> 12;  // 1233 / 4096 just above log10(2)
    int count = guess + (whole >= DecimalPowers[static_cast<size_t>(guess)] ? 1 : 0);  // 13..19
    int rest = count - 13;
    uint64_t prefix = DivideByPowerOfTen(whole, rest);
    if (prefix > detail::MantissaLimit) {
        prefix /= 10;
        ++rest;
    }
    uint64_t tail = whole - prefix * DecimalPowers[static_cast<size_t>(rest)];
    DigitAccumulator acc(prefix);
    for (; rest > 0 && acc.DigitsMatter(); --rest) {
        uint64_t digit = DivideByPowerOfTen(tail, rest - 1);
        tail -= digit * DecimalPowers[static_cast<size_t>(rest - 1)];
        acc.Push(static_cast<unsigned>(digit));
    }
    acc.PushUnseen(rest);
    return acc;
}

// The outcome of a conversion as one word, so that it travels in a register: bits 0..47
// are the six bytes of the Real, little-endian; bits 48..55 the ParseError.
using Outcome = uint64_t;

constexpr Outcome Failed(ParseError e)
{
    return static_cast<Outcome>(e) << 48;
}

ParseResult ToResult(Outcome w)
{
    static_assert(sizeof(ParseResult) == sizeof(Outcome));
    if constexpr (std::endian::native == std::endian::little) {
        return std::bit_cast<ParseResult>(w);
    } else {
        return { detail::FromWord(w), static_cast<ParseError>(w >> 48) };
    }
}

// The mantissa digits as the gathering rounds them: value = Mag * 2^Shift, Mag below 2^64
// and 0 for the value 0.
struct Mantissa {
    uint64_t Mag = 0;
    int Shift = 0;
};

// m * 10^n as ScaleByPowerOfTen would scale it (for n below -36, first divided by 10^36,
// then by the rest), with the range applied: below the smallest Real it is 0.
[[gnu::always_inline]] inline Outcome ScaleMantissa(bool negative, Mantissa m, int n)
{
    if (n < -DeepScale) {
        if (m.Mag != 0) {
            Rounded r = DivPower(m.Mag, m.Shift, DeepScale);
            if (r.Exp < 1) {
                m.Mag = 0;
            } else {
                m.Mag = r.Mant;
                m.Shift = r.Exp - detail::ScaleOffset;
            }
        }
        n += DeepScale;
    }
    if (n < -ScaleLimit)
        return Failed(ParseError::TooManyDecimals);
    if (n > ScaleLimit)
        return Failed(ParseError::OutOfRange);
    if (m.Mag == 0)
        return 0;
    // Times 10^0 = 1 only normalises: no product needed.
    const Rounded r = n == 0 ? detail::Round(m.Mag, m.Shift + detail::ScaleOffset)
        : n > 0              ? MulPower(m.Mag, m.Shift, Powers[n])
                             : DivPower(m.Mag, m.Shift, -n);
    if (r.Exp < 1)
        return 0;  // below the smallest Real
    if (r.Exp > 255)
        return Failed(ParseError::OutOfRange);
    return detail::PackWord(negative, r.Exp, r.Mant);
}

// Reads one number that must fill [p, end) completely: scans it, gathers its digits,
// scales them by its exponent.
template <bool EmptyExponentIsZero>
[[gnu::always_inline]] inline Outcome Parse(const char* p, const char* end)
{
    const detail::ScannedNumber s = detail::ScanNumber<EmptyExponentIsZero>(p, end);
    if (s.Error != ParseError::None)
        return Failed(s.Error);
    const int n = s.Exponent - s.FractionDigits();
    // Up to 19 digits the whole number fits 64 bits; most tokens end here with at most
    // 2^40, which every step of the gathering holds exactly.
    if (s.DigitCount() <= 19 && s.Whole <= detail::MantissaLimit)
        return ScaleMantissa(s.Negative, { s.Whole, 0 }, n);
    const DigitAccumulator acc = s.DigitCount() <= 19 ? GatherWhole(s.Whole) : GatherDigits(s.IntDigits, s.FracDigits);
    if (acc.Overflow)
        return Failed(ParseError::OutOfRange);  // the digits, read as one whole number, exceed the range
    return ScaleMantissa(s.Negative, { acc.Mant, acc.Shift }, n);
}

}  // namespace

ParseResult ParseToken(std::string_view token)
{
    if (token.size() > TokenLimit)
        token = token.substr(0, TokenLimit);
    return ToResult(Parse<false>(token.data(), token.data() + token.size()));
}

ParseResult ParseRatioText(std::string_view text)
{
    size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        start = text.size();
    return ToResult(Parse<true>(text.data() + start, text.data() + text.size()));
}

const std::array<Real, 10>& PowerOfTenTable()
{
    static const std::array<Real, 10> table = [] {
        std::array<Real, 10> t;
        for (size_t j = 0; j < t.size(); ++j)
            t[j] = detail::Pack(false, Table[j].Exp, Table[j].Mant);
        return t;
    }();
    return table;
}

RealResult ScaleByPowerOfTen(Real x, int n)
{
    if (n < -ScaleLimit || n > ScaleLimit)
        return { Real {}, RealStatus::Overflow };
    detail::Unpacked u = detail::Unpack(x);
    if (u.Exp == 0)
        return {};
    int shift = u.Exp - detail::ScaleOffset;
    Rounded r = n >= 0 ? MulPower(u.Mant, shift, Powers[n]) : DivPower(u.Mant, shift, -n);
    return detail::Finish(u.Neg, r);
}

}  // namespace real
