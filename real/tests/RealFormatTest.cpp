/*
 * Checks how a Real becomes text, both the finished string from FormatReal and the twelve decimal
 * digits from GenerateDigits. Fixed rows enter as tokens through ParseToken or as Reals built
 * directly, and are compared with the exact text or digits. A sweep over random values, neighbours
 * of the powers of ten and the ends of the range then checks properties instead of fixed results,
 * by putting the digits back together in double arithmetic.
 */
#include "real/RealFormat.hpp"
#include "real/RealParse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using real::FormatReal;
using real::GenerateDigits;
using real::Real;

namespace {

Real Read(const std::string& token)
{
    real::ParseResult r = real::ParseToken(token);
    EXPECT_TRUE(r.Ok()) << token;
    return r.Value;
}

TEST(RealFormat, FormatsWithWidthAndDecimals)
{
    struct Row {
        const char* Token;
        int16_t Width;
        int16_t Decimals;
        const char* Text;
    };
    // Decimals of -1 picks the exponent form, where the width sets the decimals: width 17 leaves
    // 17 - 7 = 10 of them, width 9 leaves 2, and smaller widths still give one.
    const Row rows[] = {
        { "0.6", 3, 0, "  1" },
        { "-0.0004", 5, 3, "-0.000" },
        { "12345", 17, -1, " 1.2345000000E+04" },
        { "0.00123", 8, 4, "  0.0012" },
        { "1.5", 0, 15, "1.50000000000" },
        { "0.4", 3, 0, "  0" },                       // K = 0 and d1 below 5
        { "0.00004", 0, 2, "0.00" },                  // K < 0: every digit dropped
        { "-0.00004", 0, 2, "-0.00" },
        { "0.096", 0, 1, "0.1" },                     // carry past d1 into a new exponent
        { "123456789012345", 0, 0, "123456789010000" },  // beyond 11 kept digits: zeros
        { "-987654", 0, -1, "-9.9E+05" },             // exponent form needs width 9 for more
        { "987654", 9, -1, " 9.88E+05" },
        { "0", 0, 3, "0.000" },
        { "0", 6, 0, "     0" },
        { "9.96", 4, -1, " 1.0E+01" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FormatReal(Read(row.Token), row.Width, row.Decimals), row.Text)
            << row.Token << " width " << row.Width << " decimals " << row.Decimals;
    }
    EXPECT_EQ(FormatReal(Read("1"), 300, 0), std::string(254, ' ') + "1") << "at most 255 characters";
    EXPECT_EQ(FormatReal(Read("1"), -5, 0), "1");
}

TEST(RealFormat, GeneratesTheDigitsOfExactValues)
{
    struct Row {
        Real Value;
        std::array<uint8_t, 12> Digits;
        int16_t Exponent;
    };
    // The value is d1.d2d3... * 10^Exponent, and the sign leaves no trace in the digits: -57/8 =
    // -7.125 gives 7, 1, 2, 5 with exponent 0.
    const Row rows[] = {
        { Real {}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 0 },
        { Real::NearestRatio(5, 2), { 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 0 },
        { Real::NearestRatio(-57, 8), { 7, 1, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0 }, 0 },
        { Real::NearestRatio(1, 2), { 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, -1 },
        { Real::FromInt(10), { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 1 },
        { Real::FromInt(1000), { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 3 },
        // 1 + 2^-34 = 1.0000000000582...: the twelfth digit is cut, not rounded.
        { Real::FromParts(false, 129, (uint64_t { 1 } << 39) + 32), { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 }, 0 },
    };
    for (const Row& row : rows) {
        real::DigitString s = GenerateDigits(row.Value);
        EXPECT_EQ(s.Digits, row.Digits) << row.Value.ToDouble();
        EXPECT_EQ(s.Exponent, row.Exponent) << row.Value.ToDouble();
    }
}

// Every Real, random ones and those next to each power of ten, gives a leading digit 1..9,
// an exponent within -39..38, and twelve digits that agree with the value to 11 places.
TEST(RealFormat, GeneratesDigitsForEveryMagnitude)
{
    std::vector<Real> values;
    std::mt19937_64 rng(5);
    // Bit 39 is the top bit of the 40-bit mantissa; with it set and the lower 39 bits random, the
    // mantissa lies in 2^39..2^40 - 1.
    const uint64_t hidden = uint64_t { 1 } << 39;
    for (int i = 0; i < 100000; ++i)
        values.push_back(Real::FromParts(false, 1 + static_cast<int>(rng() % 255), hidden | (rng() & (hidden - 1))));
    for (int n = -38; n <= 38; ++n) {
        Real p = real::ScaleByPowerOfTen(Real::FromInt(1), n).Value;
        for (int d = -50; d <= 50; ++d) {
            uint64_t m = p.Mantissa40() + static_cast<uint64_t>(d);
            // A step out of the 40-bit range would need another exponent, so it is skipped: 1 has
            // the mantissa 2^39 itself, and its neighbours below drop out.
            if (m >= hidden && m < 2 * hidden)
                values.push_back(Real::FromParts(false, p.BiasedExponent(), m));
        }
    }
    // The largest mantissa of each exponent gives the largest quotient before the digits.
    for (int e = 1; e <= 255; ++e)
        values.push_back(Real::FromParts(false, e, 2 * hidden - 1));
    values.push_back(Real::Smallest());
    values.push_back(Real::Largest());
    for (Real x : values) {
        real::DigitString s = GenerateDigits(x);
        ASSERT_GE(s.Digits[0], 1) << x.ToDouble();
        ASSERT_LE(s.Digits[0], 9) << x.ToDouble();
        ASSERT_GE(s.Exponent, -39);
        ASSERT_LE(s.Exponent, 38);
        double mantissa = 0;
        for (uint8_t d : s.Digits) {
            ASSERT_LE(d, 9);
            mantissa = mantissa * 10 + d;
        }
        // The twelve digits read as one whole number are 10^11 times d1.d2d3..., hence the - 11.
        double shown = mantissa * std::pow(10.0, s.Exponent - 11);
        // Cutting after the twelfth digit loses less than one unit there, at worst about 1e-11 of
        // a value that starts with 1.0; the bound is twice that.
        ASSERT_NEAR(shown / x.ToDouble(), 1.0, 2e-11) << x.ToDouble();
        ASSERT_EQ(GenerateDigits(-x).Digits, s.Digits);
    }
}

}  // namespace
