/*
 * Checks the text of axis labels against a table of values and at both ends of the range of Real.
 * Tokens go through the parser first, so a label belongs to the Real the parser gives and not to
 * the decimal text. Strings are compared whole, leading blanks included.
 */
#include "plot/FormatAxisValue.hpp"

#include "real/RealParse.hpp"

#include <gtest/gtest.h>

#include <string>

using plot::FormatAxisValue;
using real::Real;

namespace {

// An EXPECT is used because ASSERT needs a void function; a token that fails is reported and its
// Value still returned.
Real Read(const std::string& token)
{
    real::ParseResult r = real::ParseToken(token);
    EXPECT_TRUE(r.Ok()) << token;
    return r.Value;
}

TEST(FormatAxisValue, LabelsValuesReadFromDataFiles)
{
    // Neighbouring rows pin the changes of form: 0.00099999 takes an exponent and 0.001 does not,
    // 10000000 is still written out and 10000000.5 is not. The blank matters too, as 9999999.7
    // gives "10000000" but 10000000 gives " 10000000".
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

TEST(FormatAxisValue, LabelsTheEndsOfTheRange)
{
    // The blank stands where the minus goes, so a value and its negative give labels of equal
    // length.
    EXPECT_EQ(FormatAxisValue(Real::Smallest()), " 2.9E-39");
    EXPECT_EQ(FormatAxisValue(Real::Largest()), " 1.7E+38");
    EXPECT_EQ(FormatAxisValue(-Real::Smallest()), "-2.9E-39");
    EXPECT_EQ(FormatAxisValue(-Real::Largest()), "-1.7E+38");
}

}  // namespace
