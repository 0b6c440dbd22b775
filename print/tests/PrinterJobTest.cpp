/*
 * Checks the field splitter on its own and the calls on a closed job. NextField remembers its
 * position between calls, so each test begins with a text of its own, which replaces whatever an
 * earlier one left. The closed job is checked through the recorder, which must stay empty.
 */
#include "print/PrinterJob.hpp"

#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct FieldCase {
    const char* Entry;
    std::vector<std::string> Fields;  // the results of one call with the text, then with none
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << '"' << c.Entry << '"'; }

class NextFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(NextFieldTest, SplitsAtTheSeparatorInPlace)
{
    const FieldCase& c = GetParam();
    // A writable copy, since NextField puts terminators into the text and Entry points to a
    // literal.
    std::string buffer = c.Entry;
    std::vector<std::string> fields;
    fields.push_back(print::NextField(buffer.data(), ','));
    // The length of the expected list sets the number of calls, so its closing "" checks a call
    // made after the text has run out.
    for (std::size_t i = 1; i < c.Fields.size(); ++i)
        fields.push_back(print::NextField(nullptr, ','));
    EXPECT_EQ(fields, c.Fields);
}

// Two separators make three fields: ",," gives three empty ones, and the fourth "" comes from the
// exhausted position.
INSTANTIATE_TEST_SUITE_P(PrinterJob, NextFieldTest,
    testing::Values(
        FieldCase { "A,B,C", { "A", "B", "C", "" } },
        FieldCase { ",,", { "", "", "", "" } },
        FieldCase { "A,B", { "A", "B", "" } },
        FieldCase { "", { "", "" } },
        FieldCase { " PDF , CUPS ,port ", { " PDF ", " CUPS ", "port " } },
        FieldCase { "a,b,c,d", { "a", "b", "c", "d", "" } }),
    [](const testing::TestParamInfo<FieldCase>& info) { return "Entry" + std::to_string(info.index); });

TEST(PrinterJob, NextFieldWritesTerminatorsIntoTheText)
{
    char text[] = "A,B,C";
    const char* first = print::NextField(text, ',');
    const char* second = print::NextField(nullptr, ',');
    EXPECT_EQ(first, text);
    EXPECT_EQ(second, text + 2);
    EXPECT_EQ(text[1], '\0');
    EXPECT_EQ(text[3], '\0');  // the second field was ended too
}

TEST(PrinterJob, NextFieldWithANewTextForgetsTheOldPosition)
{
    char old[] = "x,y,z";
    print::NextField(old, ',');
    char fresh[] = "A";
    // "A" holds no comma, so this call clears the position that pointed at "y,z".
    EXPECT_STREQ(print::NextField(fresh, ','), "A");
    EXPECT_STREQ(print::NextField(nullptr, ','), "");
    EXPECT_STREQ(old + 2, "y,z");  // untouched by the later calls
}

TEST(PrinterJob, ClosedJobIgnoresNewPageAndEnd)
{
    platform::record::Reset();
    print::PrinterJob = {};
    print::NewPage();
    print::EndPrintJob();
    // Both functions return on JobOpen being false, before they reach the platform.
    EXPECT_TRUE(platform::record::Calls().empty());
    EXPECT_FALSE(print::PrinterJob.JobOpen);
}

}  // namespace
