#include "real/RealFormat.hpp"
#include "real/RealParse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using real::FormatAxisValue;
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

TEST(RealFormat, LabelsValuesReadFromDataFiles)
{
    struct Row {
        const char* Token;
        const char* Label;
    };
    const Row rows[] = {
        { "0", " 0.0E+00" },       { "10", "10.000" },
        { "0.0005", " 5.0E-04" },  { "12.5", "12.5" },
        { "-0.0005", "-5.0E-04" }, { "99.95", "99.9" },
        { "0.00099999", " 1.0E-03" }, { "100", "100.00" },
        { "0.001", "0.001" },      { "123.456", "123.5" },
        { "-0.001", "-0.001" },    { "1000", "1000.00" },
        { "0.0015", "0.002" },     { "1234.5678", "1234.6" },
        { "0.01", "0.010" },       { "10000", "10000.0" },
        { "0.05", "0.05" },        { "100000", "100000.0" },
        { "0.1", "0.10" },         { "999999.96", "1000000.0" },
        { "-0.1", "-0.10" },       { "1000000", " 1000000" },
        { "0.125", "0.1" },        { "9999999", " 9999999" },
        { "0.25", "0.3" },         { "9999999.7", "10000000" },
        { "0.35", "0.4" },         { "10000000", " 10000000" },
        { "0.5", "0.5" },          { "-10000000", "-10000000" },
        { "0.999", "1.0" },        { "12345678", " 1.2E+07" },
        { "1", "1.000" },          { "20000000", " 2.0E+07" },
        { "-1", "-1.000" },        { "-20000000", "-2.0E+07" },
        { "2.675", "2.7" },        { "1e30", " 1.0E+30" },
        { "-3.25", "-3.3" },       { "1e-10", " 1.0E-10" },
        { "4.35", "4.3" },         { "7.77e-4", " 7.8E-04" },
        { "9.99999", "10.0" },     { "0.0999", "0.10" },
        // A fraction that scales to exactly 1 asks for one decimal more; 0.2 and 0.02 do not.
        { "0.2", "0.2" },          { "0.02", "0.02" },
        { "10000000.5", " 1.0E+07" },  { "-0.0009", "-9.0E-04" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatAxisValue(Read(row.Token)), row.Label) << row.Token;
}

TEST(RealFormat, LabelsTheEndsOfTheRange)
{
    EXPECT_EQ(FormatAxisValue(Real::Smallest()), " 2.9E-39");
    EXPECT_EQ(FormatAxisValue(Real::Largest()), " 1.7E+38");
    EXPECT_EQ(FormatAxisValue(-Real::Smallest()), "-2.9E-39");
    EXPECT_EQ(FormatAxisValue(-Real::Largest()), "-1.7E+38");
}

TEST(RealFormat, FormatsWithWidthAndDecimals)
{
    struct Row {
        const char* Token;
        int16_t Width;
        int16_t Decimals;
        const char* Text;
    };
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
    const uint64_t hidden = uint64_t { 1 } << 39;
    for (int i = 0; i < 100000; ++i)
        values.push_back(Real::FromParts(false, 1 + static_cast<int>(rng() % 255), hidden | (rng() & (hidden - 1))));
    for (int n = -38; n <= 38; ++n) {
        Real p = real::ScaleByPowerOfTen(Real::FromInt(1), n).Value;
        for (int d = -50; d <= 50; ++d) {
            uint64_t m = p.Mantissa40() + static_cast<uint64_t>(d);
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
        double shown = mantissa * std::pow(10.0, s.Exponent - 11);
        ASSERT_NEAR(shown / x.ToDouble(), 1.0, 2e-11) << x.ToDouble();
        ASSERT_EQ(GenerateDigits(-x).Digits, s.Digits);
    }
}

}  // namespace
