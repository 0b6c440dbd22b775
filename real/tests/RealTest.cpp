/*
 * Checks the arithmetic of Real against exact integer results worked out independently of it. The
 * randomised tests draw operand pairs from OperandGenerator, read their bytes through PartsOf,
 * build the exact sum, product or quotient as an Exact over Big integers, and hand it to
 * ExpectNearest with the library's answer. ExpectNearest never divides: it compares the exact
 * value with the halfway points around the answer and counts the corners it meets in a Tally,
 * which the tests then check for coverage. Table-driven tests cover storage, conversion, ordering
 * and hand-picked edges. The seeds are fixed, so a failing pair comes back on each run.
 */
#include "real/Real.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using real::Real;
using real::RealResult;
using real::RealStatus;

namespace {

// An unsigned integer of any size, little-endian 32-bit limbs: just enough to hold the
// exact values of sums, products and quotients of Reals independently of the library.
class Big {
public:
    Big() = default;
    // Zero pushes nothing, so it is the empty vector. The loop stops once the remaining bits are
    // zero, which keeps the top limb non-zero, the rule that operator<=> depends on.
    explicit Big(uint64_t v)
    {
        while (v != 0) {
            Limbs.push_back(static_cast<uint32_t>(v));
            v >>= 32;
        }
    }

    bool IsZero() const { return Limbs.empty(); }

    // Shifts left by n >= 0 bits: n / 32 zero limbs go in at the bottom, then each limb moves up
    // by the rest. Big { 3 }.Shl(33) puts in one zero limb and shifts by 1, giving limbs { 0, 6 }.
    // Callers subtract the smaller exponent first, so n is not negative.
    Big Shl(int n) const
    {
        if (IsZero() || n == 0)
            return *this;
        Big r;
        r.Limbs.assign(static_cast<size_t>(n / 32), 0);
        uint32_t carry = 0;
        int s = n % 32;
        for (uint32_t l : Limbs) {
            // Whole-limb shifts are handled apart because with s == 0 the carry would need l >>
            // 32, which is undefined for a 32-bit limb.
            r.Limbs.push_back(s == 0 ? l : (l << s) | carry);
            carry = s == 0 ? 0 : l >> (32 - s);
        }
        if (carry != 0)
            r.Limbs.push_back(carry);
        return r;
    }

    friend Big operator+(const Big& a, const Big& b)
    {
        Big r;
        uint64_t carry = 0;
        for (size_t i = 0; i < std::max(a.Limbs.size(), b.Limbs.size()); ++i) {
            // At most 2 * (2^32 - 1) + 1 = 2^33 - 1, so the sum fits easily and the carry is 0 or
            // 1.
            uint64_t s = carry + a.At(i) + b.At(i);
            r.Limbs.push_back(static_cast<uint32_t>(s));
            carry = s >> 32;
        }
        if (carry != 0)
            r.Limbs.push_back(static_cast<uint32_t>(carry));
        return r;
    }

    // a - b for a >= b.
    friend Big operator-(const Big& a, const Big& b)
    {
        Big r;
        int64_t borrow = 0;
        for (size_t i = 0; i < a.Limbs.size(); ++i) {
            // d lies between -2^32 and 2^32 - 1. When it is negative, adding 2^32 back gives the
            // stored limb and the next limb pays 1. For { 0, 1 } - { 1 } the low limb is -1,
            // stored as 0xFFFFFFFF, and the high limb becomes 1 - 0 - 1 = 0.
            int64_t d = static_cast<int64_t>(a.At(i)) - static_cast<int64_t>(b.At(i)) - borrow;
            borrow = d < 0;
            r.Limbs.push_back(static_cast<uint32_t>(d + (borrow << 32)));
        }
        // Cancelled high limbs are dropped so that equal values have equal limb counts, and a - a
        // becomes the empty zero.
        r.Trim();
        return r;
    }

    friend Big operator*(const Big& a, const Big& b)
    {
        Big r;
        // A product never needs more limbs than both factors together. It may need one fewer, or
        // none when a factor is zero, hence the Trim at the end.
        r.Limbs.assign(a.Limbs.size() + b.Limbs.size(), 0);
        for (size_t i = 0; i < a.Limbs.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < b.Limbs.size(); ++j) {
                // The largest possible value is (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, so
                // adding the old limb and the carry cannot overflow.
                uint64_t t = uint64_t { a.Limbs[i] } * b.Limbs[j] + r.Limbs[i + j] + carry;
                r.Limbs[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            // Earlier rows have reached only the limb below this one, so the carry can be assigned
            // instead of added.
            r.Limbs[i + b.Limbs.size()] = static_cast<uint32_t>(carry);
        }
        r.Trim();
        return r;
    }

    // More limbs means a larger number only because no value keeps zero limbs at the top. With
    // equal counts, the highest limb that differs decides.
    friend std::strong_ordering operator<=>(const Big& a, const Big& b)
    {
        if (a.Limbs.size() != b.Limbs.size())
            return a.Limbs.size() <=> b.Limbs.size();
        for (size_t i = a.Limbs.size(); i-- > 0;) {
            if (a.Limbs[i] != b.Limbs[i])
                return a.Limbs[i] <=> b.Limbs[i];
        }
        return std::strong_ordering::equal;
    }
    // Needed beside operator<=>, since a hand-written one does not provide == by itself.
    friend bool operator==(const Big& a, const Big& b) { return (a <=> b) == 0; }

private:
    // Limbs past the top read as 0, so numbers of different lengths can be added and subtracted in
    // one loop. The 64-bit return type widens the sum before it can wrap.
    uint64_t At(size_t i) const { return i < Limbs.size() ? Limbs[i] : 0; }
    void Trim()
    {
        while (!Limbs.empty() && Limbs.back() == 0)
            Limbs.pop_back();
    }

    // Least significant limb first, the last one non-zero; empty means 0.
    std::vector<uint32_t> Limbs;
};

// An exact value Num / Den * 2^Pow2 with its sign.
struct Exact {
    bool Neg = false;
    Big Num;
    Big Den { 1 };
    // May be negative. Fractions of a Real are held here, so Num and Den stay whole numbers.
    int Pow2 = 0;
};

// |x| compared with c * 2^t.
std::strong_ordering CompareMagnitude(const Exact& x, uint64_t c, int t)
{
    // Compares Num / Den * 2^Pow2 with c * 2^t after multiplying both by Den and by 2^-low, which
    // leaves whole numbers on each side. For 1/3 against 1 * 2^-2, low is -2, lhs is 1 << 2 = 4
    // and rhs is 3, so 1/3 is the greater.
    int low = std::min(x.Pow2, t);
    Big lhs = x.Num.Shl(x.Pow2 - low);
    Big rhs = (Big { c } * x.Den).Shl(t - low);
    return lhs <=> rhs;
}

// A Real's parts read from its bytes alone: value = Mant * 2^(Exp - 168).
struct Parts {
    bool Neg;
    int Exp;
    // 40 bits with bit 39 set, or 0 for the value 0.
    uint64_t Mant;
};

// Decodes the stored form without the library's own accessors, so a mistake in those cannot hide
// itself. Byte 0 is the exponent, bytes 1 to 5 the fraction from low to high, and the top bit of
// byte 5 the sign.
Parts PartsOf(const Real& r)
{
    const auto& b = r.ToBytes();
    uint64_t f = 0;
    // The sign bit is masked out of byte 5 before the bytes are joined. For 10, byte 5 is 0x20, so
    // f is 2^37; with the hidden bit the mantissa is 5 * 2^37, and the exponent 132 scales it by
    // 2^-36 to 10.
    for (int i = 5; i >= 1; --i)
        f = f << 8 | (i == 5 ? b[i] & 0x7F : b[i]);
    // Exponent 0 means the value 0 whatever the fraction holds, so the hidden bit is added only
    // for other exponents.
    return { (b[5] & 0x80) != 0, b[0], b[0] == 0 ? 0 : f | uint64_t { 1 } << 39 };
}

Exact ExactOf(const Real& r)
{
    Parts p = PartsOf(r);
    return { p.Neg, Big { p.Mant }, Big { 1 }, p.Exp - 168 };
}

// Brings both operands to the lower exponent, so no bit is lost however far apart they are, then
// adds or subtracts magnitudes. Subtraction takes the smaller from the larger because Big has no
// sign.
Exact ExactSum(const Real& a, const Real& b)
{
    Exact x = ExactOf(a);
    Exact y = ExactOf(b);
    if (x.Num.IsZero())
        return y;
    if (y.Num.IsZero())
        return x;
    int low = std::min(x.Pow2, y.Pow2);
    Big u = x.Num.Shl(x.Pow2 - low);
    Big v = y.Num.Shl(y.Pow2 - low);
    if (x.Neg == y.Neg)
        return { x.Neg, u + v, Big { 1 }, low };
    // Equal magnitudes of opposite sign end here with Num zero and the sign of x. ExpectNearest
    // ignores the sign of a zero, so it does not matter which one is kept.
    if (u >= v)
        return { x.Neg, u - v, Big { 1 }, low };
    return { y.Neg, v - u, Big { 1 }, low };
}

Exact ExactProduct(const Real& a, const Real& b)
{
    Exact x = ExactOf(a);
    Exact y = ExactOf(b);
    return { x.Neg != y.Neg, x.Num * y.Num, Big { 1 }, x.Pow2 + y.Pow2 };
}

// The quotient stays a fraction with b's mantissa as Den. b must not be zero, or every limit in
// CompareMagnitude would be multiplied by 0; OperandGenerator never makes a zero.
Exact ExactQuotient(const Real& a, const Real& b)
{
    Exact x = ExactOf(a);
    Exact y = ExactOf(b);
    return { x.Neg != y.Neg, x.Num, y.Num, x.Pow2 - y.Pow2 };
}

struct Tally {
    int Ties = 0;
    int Overflows = 0;
    int Underflows = 0;
};

// Checks that `got` is the exact value rounded to 40 bits, halves away from zero, with
// the range applied: 0 below the smallest Real, an overflow above the largest.
void ExpectNearest(const Exact& x, const RealResult& got, Tally& tally)
{
    // An exact zero is settled first, since it has no meaningful sign and would otherwise count as
    // an underflow. The ASSERT macros leave only this function, so callers that must stop wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    if (x.Num.IsZero()) {
        ASSERT_TRUE(got.Ok());
        ASSERT_EQ(got.Value, Real {});
        return;
    }
    // Midway between the largest Real and 2^128: (2^41 - 1) * 2^86.
    if (CompareMagnitude(x, (uint64_t { 1 } << 41) - 1, 86) >= 0) {
        // The limit is half a unit above the largest mantissa, and the halfway point itself
        // already overflows because ties go away from zero. The value handed back with the status
        // must be 0.
        ASSERT_EQ(got.Status, RealStatus::Overflow);
        ASSERT_EQ(got.Value, Real {});
        ++tally.Overflows;
        return;
    }
    ASSERT_TRUE(got.Ok());
    // Midway between 2^-128 and the 40-bit value just below it: (2^41 - 1) * 2^-169.
    if (CompareMagnitude(x, (uint64_t { 1 } << 41) - 1, -169) < 0) {
        ASSERT_EQ(got.Value, Real {}) << "a magnitude below the smallest Real becomes 0";
        ++tally.Underflows;
        return;
    }
    Parts p = PartsOf(got.Value);
    ASSERT_NE(p.Exp, 0);
    ASSERT_EQ(p.Neg, x.Neg);
    int s = p.Exp - 168;
    // The spacing halves below a power of two, so the lower halfway point is a quarter unit away
    // instead of half a unit. For 1.0, with mantissa 2^39 and s = -39, the limit is (2^41 - 1) *
    // 2^-41 = 1 - 2^-41.
    bool lowestOfBinade = p.Mant == uint64_t { 1 } << 39;
    auto lower = lowestOfBinade ? CompareMagnitude(x, 4 * p.Mant - 1, s - 2)
                                : CompareMagnitude(x, 2 * p.Mant - 1, s - 1);
    // The lower limit is allowed and the upper one is not, so a tie must have gone to the larger
    // magnitude. As only magnitudes are compared, this means away from zero for both signs.
    auto upper = CompareMagnitude(x, 2 * p.Mant + 1, s - 1);
    ASSERT_TRUE(lower >= 0) << "rounded too far up";
    ASSERT_TRUE(upper < 0) << "rounded too far down, or a tie not away from zero";
    if (lower == 0)
        ++tally.Ties;
}

// Operand pairs that reach the interesting corners: mantissas with few significant bits
// (exact results and ties), mantissas of all ones (carries into a new exponent), the
// lowest mantissa, exponents next to each other, far apart, and at both ends of the range.
class OperandGenerator {
public:
    explicit OperandGenerator(uint64_t seed) : Rng(seed) { }

    std::pair<Real, Real> Next()
    {
        // The second exponent is drawn independently, 0 to 2 below the first, up to 71 below it,
        // or near its mirror image. Clamping to 1..255 keeps both operands non-zero and storable.
        int ea = Exponent();
        int eb;
        switch (Pick(4)) {
        case 0: eb = Exponent(); break;
        case 1: eb = std::clamp(ea - Pick(3), 1, 255); break;
        case 2: eb = std::clamp(ea - Pick(72), 1, 255); break;
        default: eb = std::clamp(256 - ea + Pick(5) - 2, 1, 255); break;  // products near 1
        }
        // The braces fix the order of evaluation, so the first operand takes its random numbers
        // first with any compiler.
        return { Make(ea), Make(eb) };
    }

private:
    // Gives 0 to n - 1. Plain modulo, unlike the standard distributions, yields the same sequence
    // with every standard library.
    int Pick(int n) { return static_cast<int>(Rng() % static_cast<uint64_t>(n)); }

    // Half of the draws come from the six lowest or six highest exponents, where overflow and
    // underflow happen; the rest spread over 1 to 255.
    int Exponent()
    {
        switch (Pick(4)) {
        case 0: return 1 + Pick(6);
        case 1: return 250 + Pick(6);
        default: return 1 + Pick(255);
        }
    }

    Real Make(int exp)
    {
        uint64_t hidden = uint64_t { 1 } << 39;
        uint64_t mant;
        switch (Pick(6)) {
        case 0: mant = hidden | (Rng() & (hidden - 1)); break;
        // Eight random bits shifted by 12 to 31 stay below the hidden bit and leave at least the
        // low 12 bits clear.
        case 1: mant = hidden | ((Rng() & 0xFF) << (39 - 8 - Pick(20))); break;  // short
        case 2: mant = (hidden << 1) - 1 - (Rng() & 3); break;                 // all ones
        case 3: mant = hidden | (Rng() & 0xF); break;                           // just above 2^n
        case 4: mant = hidden | hidden >> 1; break;  // 1.5: times an odd mantissa, often a tie
        default: mant = hidden | ((Rng() & 0xFFFFF) << 19) | 1; break;           // odd, wide
        }
        return Real::FromParts(Pick(2) == 1, exp, mant);
    }

    std::mt19937_64 Rng;
};

constexpr int PairCount = 200000;

Real R(int64_t num, int64_t den = 1)
{
    return Real::NearestRatio(num, den);
}

TEST(Real, StoresSixBytesExponentThenFractionThenSign)
{
    using Bytes = std::array<uint8_t, 6>;
    struct Row {
        Real Value;
        Bytes Expected;
    };
    // In 1.5 the highest fraction bit is 0x40 of the last byte. The sign adds 0x80 to that byte,
    // which turns the 0x20 of 10 into the 0xA0 of -10.
    const Row rows[] = {
        { Real {}, { 0, 0, 0, 0, 0, 0 } },
        { R(1), { 0x81, 0, 0, 0, 0, 0 } },
        { R(1, 2), { 0x80, 0, 0, 0, 0, 0 } },
        { R(10), { 0x84, 0, 0, 0, 0, 0x20 } },
        { R(-10), { 0x84, 0, 0, 0, 0, 0xA0 } },
        { R(3, 2), { 0x81, 0, 0, 0, 0, 0x40 } },
        { R((int64_t { 1 } << 40) - 1), { 0xA8, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F } },
        { Real::Largest(), { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F } },
        { Real::Smallest(), { 0x01, 0, 0, 0, 0, 0 } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.Value.ToBytes(), row.Expected) << row.Value.ToDouble();
    EXPECT_EQ(Real::FromBytes({ 0x84, 0, 0, 0, 0, 0x20 }), R(10));
    EXPECT_EQ(Real::FromBytes({ 0, 1, 2, 3, 4, 0x85 }), Real {}) << "exponent 0 is the value 0";
    EXPECT_EQ(Real::FromParts(true, 0x84, uint64_t { 5 } << 37), R(-10));
    EXPECT_EQ(R(-10).Mantissa40(), uint64_t { 5 } << 37);
    EXPECT_EQ(Real {}.Mantissa40(), 0u);
}

// Compares bytes instead of values, so a stray sign bit would show even if == overlooked it.
TEST(Real, NeverMakesNegativeZero)
{
    const Real zero;
    Real one = R(1);
    EXPECT_EQ((-zero).ToBytes(), zero.ToBytes());
    EXPECT_EQ(Sub(one, one).Value.ToBytes(), zero.ToBytes());
    EXPECT_EQ(Add(-one, one).Value.ToBytes(), zero.ToBytes());
    EXPECT_EQ(Mul(-one, zero).Value.ToBytes(), zero.ToBytes());
    EXPECT_EQ(Div(zero, -one).Value.ToBytes(), zero.ToBytes());
    // The exact product is -2^-130, which underflows; the sign has to go together with the
    // magnitude.
    EXPECT_EQ(Mul(-Real::Smallest(), R(1, 4)).Value.ToBytes(), zero.ToBytes());
    EXPECT_EQ(Real::FromInt(0).ToBytes(), zero.ToBytes());
    EXPECT_EQ(Int(R(-1, 2)).ToBytes(), zero.ToBytes());
    EXPECT_EQ(Frac(R(-3)).ToBytes(), zero.ToBytes());
    EXPECT_FALSE(zero.IsNegative());
}

TEST(Real, FromIntIsExactUpTo40BitsAndRoundsBeyond)
{
    struct Row {
        int64_t Input;
        bool Negative;
        int Exponent;
        uint64_t Mantissa;
    };
    const uint64_t hidden = uint64_t { 1 } << 39;
    // At 2^40 + 1 the exponent 169 makes the unit 2, so the number lies midway between 2^40 and
    // 2^40 + 2 and goes up. At 2^41 + 1 the unit is 4, so the extra 1 is only a quarter and is
    // dropped. INT64_MAX rounds up to 2^63, which gives it the same exponent and mantissa as
    // INT64_MIN.
    const Row rows[] = {
        { 1, false, 129, hidden },
        { -7, true, 131, 7 * (hidden >> 2) },
        { (int64_t { 1 } << 40) - 1, false, 168, 2 * hidden - 1 },
        { (int64_t { 1 } << 40) + 1, false, 169, hidden + 1 },          // a tie: away from 0
        { (int64_t { 1 } << 41) + 1, false, 170, hidden },              // below the half
        { (int64_t { 1 } << 41) + 2, false, 170, hidden + 1 },          // a tie: away from 0
        { -((int64_t { 1 } << 41) + 2), true, 170, hidden + 1 },
        { (int64_t { 1 } << 41) - 1, false, 170, hidden },              // carry to a new power
        { INT64_MIN, true, 192, hidden },
        { INT64_MAX, false, 192, hidden },
    };
    for (const Row& row : rows) {
        Parts p = PartsOf(Real::FromInt(row.Input));
        EXPECT_EQ(p.Neg, row.Negative) << row.Input;
        EXPECT_EQ(p.Exp, row.Exponent) << row.Input;
        EXPECT_EQ(p.Mant, row.Mantissa) << row.Input;
    }
}

TEST(Real, NearestRatioIsTheNearestReal)
{
    const std::pair<int64_t, int64_t> rows[] = {
        { 1, 10 }, { 1, 1000 }, { -1, 3 }, { 2, 3 }, { 1, -7 }, { 99995, 1000 },
        { INT64_MAX, 3 }, { 1, INT64_MAX }, { INT64_MIN, -1 }, { 123456789, 1000000000 },
    };
    Tally tally;
    for (auto [num, den] : rows) {
        bool neg = (num < 0) != (den < 0);
        // Negated as unsigned, because -INT64_MIN overflows int64_t; here it gives 2^63.
        uint64_t n = num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
        uint64_t d = den < 0 ? 0 - static_cast<uint64_t>(den) : static_cast<uint64_t>(den);
        SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den));
        ExpectNearest({ neg, Big { n }, Big { d }, 0 }, { Real::NearestRatio(num, den) }, tally);
    }
}

TEST(Real, ComparesExactlyAcrossSignsAndExponents)
{
    const uint64_t hidden = uint64_t { 1 } << 39;
    const Real ascending[] = {
        -Real::Largest(),
        R(-2),
        Real::FromParts(true, 129, hidden + 1),  // just below -1
        R(-1),
        -Real::Smallest(),
        Real {},
        Real::Smallest(),
        Real::FromParts(false, 1, hidden + 1),
        R(1, 2),
        R(1),
        Real::FromParts(false, 129, hidden + 1),
        R(2),
        Real::Largest(),
    };
    const size_t n = std::size(ascending);
    // The position in the list is the expected order, so each pair is checked both ways round, for
    // <=>, == and OrderKey alike.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            EXPECT_EQ(ascending[i] <=> ascending[j], i <=> j) << i << " vs " << j;
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
            EXPECT_EQ(real::OrderKey(ascending[i]) <=> real::OrderKey(ascending[j]), i <=> j);
        }
    }
    EXPECT_EQ(R(-5).Abs(), R(5));
    EXPECT_EQ(-R(5), R(-5));
    EXPECT_DOUBLE_EQ(R(-5, 4).ToDouble(), -1.25);
}

// Every Real is a double: the mantissa times a power of two, computed by ldexp here.
TEST(Real, ToDoubleIsTheExactValue)
{
    OperandGenerator gen(7);
    for (int i = 0; i < 20000; ++i) {
        for (Real r : { gen.Next().first, -gen.Next().second }) {
            // A 40-bit mantissa fits in the 53 bits of a double and the exponents lie well inside
            // its range, so nothing is rounded and exact equality is the right test.
            double want = std::ldexp(double(r.Mantissa40()), r.BiasedExponent() - 168);
            ASSERT_EQ(r.ToDouble(), r.IsNegative() ? -want : want) << int(r.BiasedExponent());
        }
    }
    EXPECT_EQ(Real::Largest().ToDouble(), std::ldexp(double((uint64_t { 1 } << 40) - 1), 87));
    EXPECT_EQ(Real::Smallest().ToDouble(), std::ldexp(1.0, -128));
    EXPECT_EQ(Real().ToDouble(), 0.0);
    // 0.0 == -0.0 holds, so only signbit can tell them apart.
    EXPECT_FALSE(std::signbit(Real().ToDouble()));
}

TEST(Real, SumsAndDifferencesAreRoundedExactValues)
{
    OperandGenerator gen(1);
    Tally tally;
    for (int i = 0; i < PairCount; ++i) {
        auto [a, b] = gen.Next();
        SCOPED_TRACE(testing::Message() << a.ToDouble() << " and " << b.ToDouble());
        ASSERT_NO_FATAL_FAILURE(ExpectNearest(ExactSum(a, b), Add(a, b), tally));
        // The expected difference is the exact sum with b negated, so this line relies on unary
        // minus as well.
        ASSERT_NO_FATAL_FAILURE(ExpectNearest(ExactSum(a, -b), Sub(a, b), tally));
    }
    // The generator must have reached the corners it is there for.
    EXPECT_GT(tally.Ties, 1000);
    EXPECT_GT(tally.Overflows, 100);
    // No operand is below 2^-128, so a sum underflows only when opposite signs nearly cancel at
    // the lowest exponents.
    EXPECT_GT(tally.Underflows, 100);
}

TEST(Real, ProductsAreRoundedExactValues)
{
    OperandGenerator gen(2);
    Tally tally;
    for (int i = 0; i < PairCount; ++i) {
        auto [a, b] = gen.Next();
        SCOPED_TRACE(testing::Message() << a.ToDouble() << " times " << b.ToDouble());
        ASSERT_NO_FATAL_FAILURE(ExpectNearest(ExactProduct(a, b), Mul(a, b), tally));
    }
    EXPECT_GT(tally.Ties, 1000);
    EXPECT_GT(tally.Overflows, 100);
    EXPECT_GT(tally.Underflows, 100);
}

TEST(Real, QuotientsAreRoundedExactValues)
{
    OperandGenerator gen(3);
    Tally tally;
    for (int i = 0; i < PairCount; ++i) {
        auto [a, b] = gen.Next();
        SCOPED_TRACE(testing::Message() << a.ToDouble() << " over " << b.ToDouble());
        ASSERT_NO_FATAL_FAILURE(ExpectNearest(ExactQuotient(a, b), Div(a, b), tally));
    }
    // A quotient of two 40-bit mantissas never lies exactly halfway: a tie would need a
    // 41-bit quotient whose product with the divisor still fits in 40 bits.
    EXPECT_GT(tally.Overflows, 100);
    EXPECT_GT(tally.Underflows, 100);
}

TEST(Real, HandPickedRoundingCorners)
{
    const uint64_t hidden = uint64_t { 1 } << 39;
    // This is 2^39 * 2^(90 - 168) = 2^-39, the distance from 1 to the next Real. halfUlp is 2^-40.
    const Real ulpOfOne = Real::FromParts(false, 129 - 39, hidden);
    const Real halfUlp = Real::FromParts(false, 129 - 40, hidden);
    // 1 + half an ulp is a tie: away from zero.
    EXPECT_EQ(Add(R(1), halfUlp).Value, Add(R(1), ulpOfOne).Value);
    EXPECT_EQ(Sub(R(-1), halfUlp).Value, Sub(R(-1), ulpOfOne).Value);
    // The largest 40-bit mantissa plus a half carries into the next exponent.
    EXPECT_EQ(Add(R((int64_t { 1 } << 40) - 1), R(1, 2)).Value, R(int64_t { 1 } << 40));
    // 1 - a quarter ulp of one sits midway below 1 in the finer binade: back up to 1.
    EXPECT_EQ(Sub(R(1), Real::FromParts(false, 129 - 41, hidden)).Value, R(1));
    // Overflow and underflow at the ends of the range.
    EXPECT_EQ(Add(Real::Largest(), Real::Largest()).Status, RealStatus::Overflow);
    EXPECT_EQ(Mul(Real::Largest(), R(-2)).Status, RealStatus::Overflow);
    EXPECT_EQ(Div(Real::Largest(), R(1, 2)).Status, RealStatus::Overflow);
    EXPECT_EQ(Div(R(1), Real {}).Status, RealStatus::DivideByZero);
    EXPECT_EQ(Div(Real {}, Real {}).Status, RealStatus::DivideByZero);
    // Half of the smallest Real is 2^-129, well under the point from which results round up to
    // 2^-128.
    EXPECT_EQ(Mul(Real::Smallest(), R(1, 2)).Value, Real {});
    EXPECT_EQ(Div(Real::Smallest(), R(2)).Value, Real {});
    EXPECT_EQ(Mul(Real::Smallest(), R(1)).Value, Real::Smallest());
    // A difference that cancels below the smallest Real, a product that carries past the
    // largest.
    EXPECT_EQ(Sub(Real::FromParts(false, 1, hidden + 1), Real::Smallest()).Value, Real {});
    // (2^40 - 2) * (2^39 + 1) = 2^79 - 2 rounds up to the next power of two.
    const Real belowTwo = Real::FromParts(false, 129, 2 * hidden - 2);
    const Real aboveOne = Real::FromParts(false, 129, hidden + 1);
    EXPECT_EQ(Mul(belowTwo, aboveOne).Value, R(2));
    // The same two mantissas at exponent 255 carry to 256, which the exponent byte cannot hold.
    // The overflow appears only after rounding, so a check made before it would miss this case.
    EXPECT_EQ(Mul(Real::FromParts(false, 255, 2 * hidden - 2), aboveOne).Status, RealStatus::Overflow);
}

// Sums are worked out in 64 bits while the exponents lie close enough, in 128 bits
// beyond: both sides of that line, with all-ones mantissas that carry and cancel.
TEST(Real, SumsAcrossTheWidthOfTheShortPath)
{
    const uint64_t allOnes = (uint64_t { 1 } << 40) - 1;
    const uint64_t lowest = uint64_t { 1 } << 39;
    Tally tally;
    // A 40-bit mantissa shifted left by 24 just fills 64 bits, and the gaps 20 to 27 lie on both
    // sides of that. The checks are not wrapped here, so one failure does not keep the other
    // combinations from running.
    for (int gap = 20; gap <= 27; ++gap) {
        for (uint64_t low : { allOnes, lowest, lowest | 1 }) {
            for (bool negative : { false, true }) {
                Real a = Real::FromParts(false, 150, allOnes);
                Real b = Real::FromParts(negative, 150 - gap, low);
                SCOPED_TRACE(testing::Message() << "gap " << gap << " low " << low << " negative " << negative);
                ExpectNearest(ExactSum(a, b), Add(a, b), tally);
                ExpectNearest(ExactSum(b, a), Add(b, a), tally);
                ExpectNearest(ExactSum(b, -a), Sub(b, a), tally);
                ExpectNearest(ExactSum(-a, -b), Sub(-a, b), tally);
            }
        }
    }
}

TEST(Real, IntFracAndNearest)
{
    struct Row {
        Real Value;
        Real IntPart;
        Real FracPart;
        std::optional<int64_t> Nearest;
    };
    // Int cuts toward zero and Frac keeps the sign, so the two add up to the value: -3.5 gives -3
    // and -0.5. Nearest takes halves away from zero, so -3.5 gives -4. It has no value for
    // magnitudes from 2^63 up, and that includes -2^63 itself.
    const Row rows[] = {
        { R(5, 2), R(2), R(1, 2), 3 },
        { R(-5, 2), R(-2), R(-1, 2), -3 },
        { R(-7, 2), R(-3), R(-1, 2), -4 },
        { R(1, 2), Real {}, R(1, 2), 1 },
        { R(-1, 2), Real {}, R(-1, 2), -1 },
        { R(3, 4), Real {}, R(3, 4), 1 },
        { R(1, 4), Real {}, R(1, 4), 0 },
        { Real::Smallest(), Real {}, Real::Smallest(), 0 },
        { R(7), R(7), Real {}, 7 },
        { R(-123456789), R(-123456789), Real {}, -123456789 },
        { R(int64_t { 1 } << 62), R(int64_t { 1 } << 62), Real {}, int64_t { 1 } << 62 },
        { Real {}, Real {}, Real {}, 0 },
        { Real::Largest(), Real::Largest(), Real {}, std::nullopt },
        { R(INT64_MIN), R(INT64_MIN), Real {}, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Value.ToDouble());
        EXPECT_EQ(Int(row.Value), row.IntPart);
        EXPECT_EQ(Frac(row.Value), row.FracPart);
        EXPECT_EQ(Nearest(row.Value), row.Nearest);
    }
    // Just below one half is 0; the fraction of a value with bits on both sides.
    Real belowHalf = Real::FromParts(false, 127, (uint64_t { 1 } << 40) - 1);
    // The value is 1/2 - 2^-41. Adding 1/2 with rounding and then cutting would give 1, since 1 -
    // 2^-41 is a tie that goes up.
    EXPECT_EQ(Nearest(belowHalf), 0);
    Real mixed = Add(R(1000), R(3, 8)).Value;
    EXPECT_EQ(Int(mixed), R(1000));
    EXPECT_EQ(Frac(mixed), R(3, 8));
}

}  // namespace
