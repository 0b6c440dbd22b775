/*
 * Checks the reading of numbers from text, down to the last bit of the Real and the exact error.
 * Tables of fixed tokens cover the syntax, the ranges and the length limit, and random tokens are
 * read by ParseToken and by StepConvert, a plain digit-by-digit reference, whose results must
 * agree. The reference builds its powers from the library's own PowerOfTenTable and uses the same
 * Real arithmetic, so agreement alone would not reveal a wrong table entry; a separate test
 * therefore holds the table against exact 128-bit integers. The random generators have fixed
 * seeds, so their number sequences repeat on every run.
 */
#include "real/RealParse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using real::ParseError;
using real::ParseRatioText;
using real::ParseResult;
using real::ParseToken;
using real::Real;
using real::RealStatus;

namespace {

// 128 bits are needed for the exact powers up to 10^36, which is just below 2^120.
__extension__ typedef unsigned __int128 U128;

Real R(int64_t num, int64_t den = 1)
{
    return Real::NearestRatio(num, den);
}

// The conversion steps one by one, in plain Real arithmetic, as the reference that the
// library's own conversion must match bit for bit.
Real StepPower(int m)
{
    // The table has every fourth power, the loop below supplies the rest: m = 38 takes entry 9,
    // 10^36, and multiplies by 10 twice. The order matters, since each product is rounded. m must
    // lie in 0..39.
    Real p = real::PowerOfTenTable()[static_cast<size_t>(m / 4)];
    for (int i = 0; i < m % 4; ++i)
        p = Mul(p, R(10)).Value;
    return p;
}

real::RealResult StepScale(Real x, int n)
{
    Real p = StepPower(n < 0 ? -n : n);
    // A negative n divides by the positive power instead of multiplying by its inverse: 10^-2 has
    // no exact Real, so the inverse would bring in a rounding of its own.
    return n >= 0 ? Mul(x, p) : Div(x, p);
}

// Reads a token that is known to be in the number syntax: sign, digits, point, digits,
// optional decimal exponent, with the error that the steps find.
ParseResult StepConvert(const std::string& token)
{
    size_t i = 0;
    bool negative = false;
    if (token[i] == '+' || token[i] == '-')
        negative = token[i++] == '-';
    Real acc;
    int fractionDigits = 0;
    bool inFraction = false;
    // Only a small 'e' ends the mantissa here, so tokens for this reference must not use 'E'.
    for (; i < token.size() && token[i] != 'e'; ++i) {
        if (token[i] == '.') {
            inFraction = true;
            continue;
        }
        auto times10 = Mul(acc, R(10));
        // The range is checked at each digit, before any scaling. The digits as one whole number
        // must therefore fit, even where a long fraction makes the value itself small.
        if (!times10.Ok())
            return { Real {}, ParseError::OutOfRange };
        auto sum = Add(times10.Value, R(token[i] - '0'));
        if (!sum.Ok())
            return { Real {}, ParseError::OutOfRange };
        acc = sum.Value;
        fractionDigits += inFraction;
    }
    int exponent = i < token.size() ? std::stoi(token.substr(i + 1)) : 0;
    // For "12.5e-3" the digits give acc = 125 with one fraction digit, so n = -3 - 1 = -4 and the
    // result is 125 / 10^4 = 0.0125.
    int n = exponent - fractionDigits;
    // One division by 10^36 takes up part of a very negative n, and what remains must reach -38: n
    // = -74 becomes -38 and passes, n = -75 becomes -39 and is refused. For n = -37 and -38 this
    // means two rounded divisions instead of one, which can change the last bit.
    if (n < -36) {
        acc = Div(acc, real::PowerOfTenTable()[9]).Value;
        n += 36;
    }
    if (n < -38)
        return { Real {}, ParseError::TooManyDecimals };
    if (n > 38)
        return { Real {}, ParseError::OutOfRange };
    auto scaled = StepScale(acc, n);
    if (!scaled.Ok())
        return { Real {}, ParseError::OutOfRange };
    return { negative ? -scaled.Value : scaled.Value };
}

TEST(RealParse, ReadsTheTokenExamples)
{
    struct Row {
        const char* Token;
        Real Expected;
    };
    // Values that have no exact Real, such as 1/1000, are expected as the nearest Real to the
    // ratio. The row for 10^-31 goes through StepScale instead, because there the power itself is
    // already rounded.
    const Row rows[] = {
        { "12", R(12) },
        { "12.", R(12) },
        { "12.5", R(25, 2) },
        { ".5", R(1, 2) },
        { ".", Real {} },
        { "-.", Real {} },
        { "+1", R(1) },
        { "-0", Real {} },
        { "007", R(7) },
        { "1e3", R(1000) },
        { "-2.5E-2", R(-25, 1000) },
        { "1E+05", R(100000) },
        { "1E$A", R(10000000000) },
        { "1e-$A", R(1, 10000000000) },
        { "1e-$1f", StepScale(R(1), -31).Value },  // hex digits in either case
        { "2E-0000000000000000001", R(2, 10) },             // leading zeros in the exponent
        { "0.1", R(1, 10) },
        { "0.001", R(1, 1000) },
        { "1099511627776", R(int64_t { 1 } << 40) },
        { "1099511627777", R((int64_t { 1 } << 40) + 2) },  // 2^40 + 1 is a tie: away from 0
    };
    for (const Row& row : rows) {
        ParseResult r = ParseToken(row.Token);
        EXPECT_TRUE(r.Ok()) << row.Token;
        EXPECT_EQ(r.Value, row.Expected) << row.Token << " read as " << r.Value.ToDouble();
    }
    // $3F is 63, the largest exponent that may be written, so the exponent passes and only the
    // scaled value fails.
    EXPECT_EQ(ParseToken("1e$3F").Error, ParseError::OutOfRange) << "10^63 is beyond the Real";
}

TEST(RealParse, RefusesTokensOutsideTheSyntax)
{
    struct Row {
        const char* Token;
        ParseError Expected;
    };
    // The exponent limit holds for the value, not the notation: $40 is 64 and is refused like a
    // decimal 64. The exponent of twenty nines must also end as a range error, not wrap around to
    // some small number.
    const Row rows[] = {
        { "", ParseError::Syntax },
        { "+", ParseError::Syntax },
        { "-", ParseError::Syntax },
        { "E5", ParseError::Syntax },
        { "--5", ParseError::Syntax },
        { "+-5", ParseError::Syntax },
        { "1,5", ParseError::Syntax },
        { "12abc", ParseError::Syntax },
        { "1.5.5", ParseError::Syntax },
        { "0x10", ParseError::Syntax },
        { "1e", ParseError::Syntax },
        { "1e+", ParseError::Syntax },
        { "1e-", ParseError::Syntax },
        { "1e$", ParseError::Syntax },
        { "1e$G", ParseError::Syntax },
        { "1e5.", ParseError::Syntax },
        { "1e--5", ParseError::Syntax },
        { "5-", ParseError::Syntax },
        { " 1", ParseError::Syntax },
        { "1 ", ParseError::Syntax },
        { "1e64", ParseError::ExponentRange },
        { "1e-64", ParseError::ExponentRange },
        { "1e$40", ParseError::ExponentRange },
        { "1e99999999999999999999", ParseError::ExponentRange },
        { "1e64x", ParseError::Syntax },  // the syntax is judged first
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseToken(row.Token).Error, row.Expected) << '"' << row.Token << '"';
}

TEST(RealParse, AppliesTheRangeOfDigitsAndOfTheScaledValue)
{
    const std::string zeros38(38, '0');
    const std::string zeros39(39, '0');
    struct Row {
        std::string Token;
        ParseResult Expected;
    };
    const ParseResult tooLarge { Real {}, ParseError::OutOfRange };
    const ParseResult tooSmall { Real {}, ParseError::TooManyDecimals };
    // What decides is n, the exponent minus the fraction digits: "0.1e39" has the digits 01 and n
    // = 39 - 1 = 38, so it equals "1e38". A value too small for the Real but with n of at least
    // -74 is no error and reads as 0.
    const Row rows[] = {
        { "1e38", { StepScale(R(1), 38).Value } },
        { "0.1e39", { StepScale(R(1), 38).Value } },
        { "1.7e38", { StepScale(R(17), 37).Value } },
        { "2e38", tooLarge },
        { "1e39", tooLarge },
        { "-1e39", tooLarge },
        { "1" + zeros39, tooLarge },
        { "0.1" + zeros38, StepConvert("0.1" + zeros38) },
        { "0.1" + zeros39, tooLarge },  // the digits, not the value, are too large
        { "1e-38", { Div(Div(R(1), real::PowerOfTenTable()[9]).Value, R(100)).Value } },  // n < -36
        { "1e-39", { Real {} } },
        { "1e-63", { Real {} } },
        { "0.00000000001e-63", { Real {} } },  // n = -74
        { "0.000000000001e-63", tooSmall },    // n = -75
        { "0.0000000000001e-63", tooSmall },   // n = -76
        { "1.0000000000000e-63", tooSmall },
        { "0.0000000000000e-63", tooSmall },   // also when the digits are 0
    };
    for (const Row& row : rows) {
        ParseResult r = ParseToken(row.Token);
        EXPECT_EQ(r.Error, row.Expected.Error) << row.Token;
        // Refused tokens are compared as well: their Value must be zero.
        EXPECT_EQ(r.Value, row.Expected.Value) << row.Token;
    }
    // The rows above mostly repeat the conversion steps; these two compare with plain doubles,
    // within about 1e-11 of the value.
    EXPECT_NEAR(ParseToken("1e38").Value.ToDouble(), 1e38, 1e27);
    EXPECT_NEAR(ParseToken("0.1" + zeros38).Value.ToDouble(), 0.1, 1e-12);
}

TEST(RealParse, CountsOnlyTheFirst64BytesOfAToken)
{
    // The x is the 65th byte and is not looked at. Two lines below, the 5 is the 64th and still
    // counts.
    EXPECT_EQ(ParseToken(std::string(64, '0') + "x").Value, Real {});
    EXPECT_TRUE(ParseToken(std::string(64, '0') + "x").Ok());
    EXPECT_EQ(ParseToken(std::string(63, '0') + "5x").Value, R(5));
    EXPECT_EQ(ParseToken(std::string(63, '0') + "x").Error, ParseError::Syntax);
    // These 64 bytes are all read: the digits form 10^62 as a whole number, which is out of range
    // although the value is 1.
    EXPECT_EQ(ParseToken("1." + std::string(62, '0')).Error, ParseError::OutOfRange);
}

TEST(RealParse, ReadsRatioTexts)
{
    struct Row {
        std::string Text;
        std::optional<Real> Expected;  // nullopt: a syntax error
    };
    // An exponent may lack its digits only in the decimal form; after a $ at least one hex digit
    // is required, so "1e$" stays an error.
    const Row rows[] = {
        { "1e", R(1) },
        { "1e+", R(1) },
        { "1e-", R(1) },
        { "   2.5", R(5, 2) },
        { "-.5E1", R(-5) },
        { "3e$1", R(30) },
        { std::string("1.5\0junk", 8), R(3, 2) },  // the text ends at its terminating zero
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "1 ", std::nullopt },
        { "\t1", std::nullopt },  // only blanks are skipped
        { "1e$", std::nullopt },
        { "e", std::nullopt },
    };
    for (const Row& row : rows) {
        ParseResult r = ParseRatioText(row.Text);
        if (row.Expected) {
            EXPECT_TRUE(r.Ok()) << row.Text;
            EXPECT_EQ(r.Value, *row.Expected) << row.Text;
        } else {
            EXPECT_EQ(r.Error, ParseError::Syntax) << row.Text;
        }
    }
    EXPECT_EQ(ParseRatioText("1e64").Error, ParseError::ExponentRange);
    EXPECT_EQ(ParseRatioText("2e38").Error, ParseError::OutOfRange);
}

TEST(RealParse, PowerOfTenTableHoldsTheNearestReals)
{
    const auto& table = real::PowerOfTenTable();
    U128 exact = 1;
    for (size_t j = 0; j < table.size(); ++j) {
        const auto& b = table[j].ToBytes();
        ASSERT_FALSE(table[j].IsNegative());
        // A Real is its 40-bit mantissa times 2^s, with s the biased exponent in byte 0 minus 168.
        // For 10^0 the mantissa is 2^39 and s = 129 - 168 = -39.
        int s = b[0] - 168;
        U128 m = table[j].Mantissa40();
        if (s < 0) {
            EXPECT_EQ(m, exact << -s) << "10^" << 4 * j << " is exact";
        } else {
            // From 10^12 on, where s is 0, the entry is a whole number m * 2^s. It may miss the
            // exact power by at most half a unit of the last mantissa bit, and a tie must have
            // gone upwards.
            U128 value = m << s;
            U128 diff = value > exact ? value - exact : exact - value;
            U128 half = U128 { 1 } << s;  // compare 2 * diff with one unit
            EXPECT_TRUE(2 * diff < half || (2 * diff == half && value > exact)) << "10^" << 4 * j;
        }
        // After the last entry this wraps past 128 bits, which is defined for an unsigned type,
        // and the result is not read again.
        exact *= 10000;
    }
    // 10^16 is still exact: it is 5^16 * 2^16, and 5^16, about 1.5 * 10^11, fits in 40 bits.
    EXPECT_EQ(table[4], R(10000000000000000));
}

TEST(RealParse, ScaleByPowerOfTenBuildsThePowerStepByStep)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        Real x = Real::FromParts(rng() & 1, 1 + static_cast<int>(rng() % 255),
                                 (uint64_t { 1 } << 39) | (rng() & ((uint64_t { 1 } << 39) - 1)));
        for (int n = -38; n <= 38; ++n) {
            auto want = StepScale(x, n);
            auto got = real::ScaleByPowerOfTen(x, n);
            // The status is compared too, so the scaling must overflow for exactly the same x and
            // n as the steps do.
            ASSERT_EQ(got.Status, want.Status) << x.ToDouble() << " n=" << n;
            ASSERT_EQ(got.Value, want.Value) << x.ToDouble() << " n=" << n;
        }
    }
    EXPECT_EQ(real::ScaleByPowerOfTen(Real::Largest(), 1).Status, RealStatus::Overflow);
    // A result too small for the Real becomes 0, unlike one too large, which is an overflow.
    EXPECT_EQ(real::ScaleByPowerOfTen(Real::Smallest(), -1).Value, Real {});
    EXPECT_EQ(real::ScaleByPowerOfTen(R(1), 39).Status, RealStatus::Overflow);
    // An n outside -38..38 reports Overflow in both directions, even here where the result would
    // be tiny.
    EXPECT_EQ(real::ScaleByPowerOfTen(R(1), -39).Status, RealStatus::Overflow);
    EXPECT_EQ(real::ScaleByPowerOfTen(R(-3), 2).Value, R(-300));
}

// Tokens like those of real data files, and long mantissas past the exact 40-bit range,
// with exponents across the whole written range.
std::string RandomToken(std::mt19937_64& rng)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    std::string t;
    switch (pick(3)) {
    case 0: break;
    case 1: t += '-'; break;
    default: t += '+'; break;
    }
    // A quarter of the tokens get 13 to 52 digits, the others 1 to 14. With sign, point and
    // exponent the longest has 58 bytes, so the 64-byte cut, which StepConvert does not make,
    // plays no part.
    int digits = pick(4) == 0 ? 13 + pick(40) : 1 + pick(14);
    // 0 puts the point before the first digit, and point == digits puts it after the last.
    int point = pick(digits + 2) - 1;  // -1: no point
    for (int i = 0; i < digits; ++i) {
        if (i == point)
            t += '.';
        t += static_cast<char>('0' + (i == 0 && pick(3) == 0 ? 0 : pick(10)));
    }
    if (point == digits)
        t += '.';
    if (pick(3) == 0)
        t += 'e' + std::to_string(pick(127) - 63);
    return t;
}

TEST(RealParse, MatchesTheStepByStepConversionBitForBit)
{
    std::mt19937_64 rng(11);
    int valid = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string token = RandomToken(rng);
        ParseResult want = StepConvert(token);
        ParseResult got = ParseToken(token);
        ASSERT_EQ(got.Error, want.Error) << token;
        ASSERT_EQ(got.Value, want.Value) << token;
        valid += want.Ok();
    }
    // Keeps the comparison meaningful: if most tokens were refused, the test would compare little
    // more than error codes.
    EXPECT_GT(valid, 200000);
    // Boundaries of the exact integer accumulator.
    for (const char* token : { "1099511627775", "1099511627776", "1099511627777", "10995116277761",
                               "109951162777.61", "99999999999999999999", "0.00000000000000000000001",
                               "123456789012345678901234567890.5e-63",
                               // quotients that come out exact or nearly: 6563214.5, 38995.7551875
                               "65632145e-1", "389957551875e-4", "1020936130250e-3", "425861100e-2",
                               "12.5", "0.25", "-3.75", "1099511627776e-1",
                               // quotients a hair above a halfway point
                               "989843325131e-36", "318467507071e-11", "1003512364491e-21",
                               "102453314509e-33", "390821200245e-12", "636197442916e-12",
                               "212660087342e-27", "996000490605e-28" }) {
        ParseResult got = ParseToken(token);
        ParseResult want = StepConvert(token);
        ASSERT_TRUE(want.Ok()) << token;
        EXPECT_EQ(got.Value, want.Value) << token;
    }
}

// Digit runs are read eight bytes at a time, from the run's start or from the token's last
// eight bytes: every length of token and of run around those eight, the point anywhere,
// must read as the digits one by one do, and a byte that is no digit must end the run
// wherever it stands, whatever lies beyond the token's end.
TEST(RealParse, ReadsDigitRunsOfEveryLengthAsDigitByDigit)
{
    std::mt19937_64 rng(29);
    // Up to 26 digits covers runs that fill one, two and three groups of eight, and goes past the
    // 19 digits beyond which ScannedNumber::Whole wraps.
    for (size_t digits = 1; digits <= 26; ++digits) {
        // With point == digits the loop below ends before it writes a point, so each length is
        // also tried without one.
        for (size_t point = 0; point <= digits; ++point) {
            // The sign shifts the run by one byte, and the suffix decides whether the run ends at
            // the token's end or before it.
            for (const char* prefix : { "", "-" }) {
                for (const char* suffix : { "", "e-3", "e12" }) {
                    std::string token = prefix;
                    for (size_t i = 0; i < digits; ++i) {
                        if (i == point)
                            token += '.';
                        token += char('0' + rng() % 10);
                    }
                    token += suffix;
                    ParseResult want = StepConvert(token);
                    // Digits behind the token's end, in the same buffer, do not count.
                    const std::string buffer = token + "99999999";
                    // The view copies nothing, so the nines lie directly behind the token; reading
                    // one of them as a digit would change the value.
                    ParseResult got = ParseToken(std::string_view(buffer).substr(0, token.size()));
                    ASSERT_EQ(got.Error, want.Error) << token;
                    ASSERT_EQ(got.Value, want.Value) << token;
                }
            }
        }
    }
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes with a place in the syntax are left out, as they can leave a valid token: "7.7" is
        // a number. The zero byte stays in, since it does not end a token as it ends a ratio text.
        if (std::string_view("0123456789.eE+-$").find(char(byte)) != std::string_view::npos)
            continue;
        // Lengths below 8 are read byte by byte, 8 and 16 in whole groups, and the others end with
        // a partly filled group taken from the last eight bytes.
        for (size_t length = 1; length <= 18; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string token(length, '7');
                token[at] = char(byte);
                ASSERT_EQ(ParseToken(token).Error, ParseError::Syntax) << "byte " << byte << " at " << at << " of " << length;
            }
        }
    }
}

}  // namespace
