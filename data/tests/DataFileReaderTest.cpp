/*
 * Feeds literal and generated bytes to the data file reader and checks both the points it yields
 * and the outcome it reports. Small cases carry their expected points and are read whole and cut
 * at every offset. Large generated cases are read once in order on one thread, and that result is
 * what reads on several threads and in other blocks have to equal. ReadWith holds the order of
 * calls the reader needs: Feed until a block returns false, Finish only if none did, then Outcome.
 * The last tests watch the process itself, counting its threads and limiting its address space.
 */
#include "data/DataFileReader.hpp"
#include "data/tests/ThreadCount.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using data::ReadProblem;
using real::ParseError;

// Expected points as whole numbers, which Expected turns into Reals with FromInt before they are
// compared.
struct Pair {
    int64_t X;
    int64_t Y;
};

// The defaults describe a read without a problem, so such a case gives only its name, bytes and
// points. TokenError, Line and Token count only when Problem is BadToken.
struct ReadCase {
    const char* Name;
    std::string Bytes;
    std::vector<Pair> Points;
    ReadProblem Problem = ReadProblem::None;
    ParseError TokenError = ParseError::None;
    uint64_t Line = 0;
    std::string Token = {};
};

// Builds tokens around the 64 byte limit. After 64 zeros an "a" is the 65th byte and is dropped,
// so the token reads as 0; after 63 zeros an "x" is the 64th byte and makes the token bad.
std::string Zeros(std::size_t n) { return std::string(n, '0'); }

// Every byte 0..32 but 26.
std::string Separators()
{
    // Byte 26 is left out because it ends the data instead of separating tokens. Byte 0 is
    // appended as a char, so the string holds it like the others and is not cut short there.
    std::string bytes;
    for (int c = 0; c <= 32; ++c)
        if (c != 26)
            bytes += char(c);
    return bytes;
}

const std::vector<ReadCase>& Cases()
{
    static const std::vector<ReadCase> cases = {
        { "TwoLines", "1 2\n3 4\n", { { 1, 2 }, { 3, 4 } } },
        { "SixValuesOnOneLine", "1 2 3 4 5 6", { { 1, 2 }, { 3, 4 }, { 5, 6 } } },
        { "PairSplitOverLines", "1\n2\n3\n4\n", { { 1, 2 }, { 3, 4 } } },
        { "TabsAndBlankLines", "\t1\t2\n\n\n\t3   4\n\n", { { 1, 2 }, { 3, 4 } } },
        { "CarriageReturnsAlone", "1 2\r3 4\r", { { 1, 2 }, { 3, 4 } } },
        { "CrLf", "1 2\r\n3 4\r\n", { { 1, 2 }, { 3, 4 } } },
        { "EveryControlByteSeparates", "1" + Separators() + "2" + Separators() + "3" + Separators() + "4",
          { { 1, 2 }, { 3, 4 } } },
        { "DeleteIsATokenByte", "1\x7f" "2 3", {}, ReadProblem::BadToken, ParseError::Syntax, 1, "1\x7f" "2" },
        { "LoneLastValue", "1 2 3", { { 1, 2 } } },
        { "LoneLastValueWithLineEnd", "1 2 3\n", { { 1, 2 } } },
        { "LoneLastValueWithBlanks", "1 2 3   ", { { 1, 2 } } },
        { "CtrlZEndsTheData", "1 2\n\x1a" "3 4\n", { { 1, 2 } } },
        { "CtrlZEndsAToken", "1 2\x1a" "3", { { 1, 2 } } },
        { "CtrlZHidesABadToken", "1 2\n\x1a abc", { { 1, 2 } } },
        { "Empty", "", {} },
        { "SeparatorsOnly", " \t\r\n\n ", {} },
        { "CtrlZFirst", "\x1a" "1 2", {} },
        { "SixtyFourZerosThenALetter", Zeros(64) + "a 5", { { 0, 5 } } },
        { "LongTokenRestDropped", "7 " + Zeros(63) + "1" + std::string(500, 'x') + " 8", { { 7, 1 } } },
        { "SixtyFourthByteCounts", Zeros(63) + "x 5", {}, ReadProblem::BadToken, ParseError::Syntax, 1,
          Zeros(63) + "x" },
        { "FirstSixtyFourBytesTooManyDigits", "1." + Zeros(62) + " 5", {}, ReadProblem::BadToken,
          ParseError::OutOfRange, 1, "1." + Zeros(62) },
        { "HeaderLine", "x y\n1 2\n", {}, ReadProblem::BadToken, ParseError::Syntax, 1, "x" },
        { "TrailingTextKeepsPairsBefore", "1 2\n3 4\n5 6abc\n7 8\n", { { 1, 2 }, { 3, 4 } }, ReadProblem::BadToken,
          ParseError::Syntax, 3, "6abc" },
        { "CommaBetweenValues", "1,5 2", {}, ReadProblem::BadToken, ParseError::Syntax, 1, "1,5" },
        { "ExponentTooLarge", "1 2\r\n3 1e64", { { 1, 2 } }, ReadProblem::BadToken, ParseError::ExponentRange, 2,
          "1e64" },
        { "ValueTooLarge", "1e39 2", {}, ReadProblem::BadToken, ParseError::OutOfRange, 1, "1e39" },
        { "HighBytesAreTokenBytes", "1\xa0" "2 3", {}, ReadProblem::BadToken, ParseError::Syntax, 1, "1\xa0" "2" },
        // CR LF is one line end; CR alone and LF alone are one each.
        { "LineCountsEveryKindOfLineEnd", "1 2\r\n\r\n\n\r?", { { 1, 2 } }, ReadProblem::BadToken, ParseError::Syntax,
          5, "?" },
        { "LineEndsInsideSeparatorRuns", "1\n\n 2\r\r 3 \n\r 4 z", { { 1, 2 }, { 3, 4 } }, ReadProblem::BadToken,
          ParseError::Syntax, 7, "z" },
    };
    return cases;
}

std::vector<data::DataPoint> Expected(const ReadCase& c)
{
    std::vector<data::DataPoint> points;
    for (const Pair& p : c.Points)
        points.push_back({ real::Real::FromInt(p.X), real::Real::FromInt(p.Y) });
    return points;
}

// Points are compared for failing cases too, since the pairs completed before a bad token must be
// kept. `how` tells in the trace which way of cutting the bytes failed.
void ExpectCase(const ReadCase& c, const data::ReadOutcome& outcome, const data::Points& points, const std::string& how)
{
    SCOPED_TRACE(std::string(c.Name) + " " + how);
    EXPECT_EQ(points, Expected(c));
    EXPECT_EQ(outcome.Problem, c.Problem);
    // Without a bad token the case states no line or token, so there is nothing to compare them
    // with.
    if (c.Problem == ReadProblem::BadToken) {
        EXPECT_EQ(outcome.TokenError, c.TokenError);
        EXPECT_EQ(outcome.Line, c.Line);
        EXPECT_EQ(outcome.Token, c.Token);
    }
}

TEST(DataFileReader, ReadsEachCaseFromOneBlock)
{
    for (const ReadCase& c : Cases()) {
        data::Points points;
        const data::ReadOutcome outcome = data::ReadDataBytes(c.Bytes, points);
        ExpectCase(c, outcome, points, "whole");
    }
}

// Reads `bytes` in the blocks that `cuts` end, on `threads` threads (0: as many as the
// reader takes by itself).
data::ReadOutcome ReadWith(const std::string& bytes, const data::ReaderOptions& options, unsigned threads,
                           const std::vector<std::size_t>& cuts, data::Points& points)
{
    data::DataFileReader reader(points, options);
    // 0 skips the call and leaves the reader with its own choice of threads.
    if (threads != 0)
        reader.SetThreads(threads);
    // Cuts are offsets into `bytes`, not lengths, and must not decrease or pass the end: `cut -
    // from` is unsigned and would wrap. Cuts { 5, 6 } on 10 bytes give blocks of 5, 1 and 4 bytes.
    // A repeated cut, or a first cut of 0, gives an empty block.
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        // False means that the reader has stopped, at a bad token for instance. Its outcome then
        // stands, and neither the remaining blocks nor Finish are given to it.
        if (!reader.Feed(std::string_view(bytes).substr(from, cut - from)))
            return reader.Outcome();
        from = cut;
    }
    // The last block runs from the last cut to the end and may be empty. Finish then tells the
    // reader that no byte follows, which completes a token that touches the end, such as the 6 in
    // "1 2 3 4 5 6".
    if (reader.Feed(std::string_view(bytes).substr(from)))
        reader.Finish();
    return reader.Outcome();
}

// The file arrives in blocks: a token, a CR LF or a byte 26 may be cut anywhere.
data::ReadOutcome ReadInBlocks(const std::string& bytes, const std::vector<std::size_t>& cuts, data::Points& points)
{
    return ReadWith(bytes, {}, 0, cuts, points);
}

TEST(DataFileReader, ReadsTheSameWhereverTheBlocksEnd)
{
    for (const ReadCase& c : Cases()) {
        // Both ends are included, so the first block is empty once and the last block is empty
        // once; neither may change the result.
        for (std::size_t cut = 0; cut <= c.Bytes.size(); ++cut) {
            data::Points points;
            const data::ReadOutcome outcome = ReadInBlocks(c.Bytes, { cut }, points);
            ExpectCase(c, outcome, points, "cut at " + std::to_string(cut));
        }
        // The cuts 0, 1, 2 up to the size give an empty block, then one block for each byte, then
        // an empty last one. State that spans several blocks, such as a long token, is carried
        // over each of them.
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 0; cut <= c.Bytes.size(); ++cut)
            everyByte.push_back(cut);
        data::Points points;
        const data::ReadOutcome outcome = ReadInBlocks(c.Bytes, everyByte, points);
        ExpectCase(c, outcome, points, "byte by byte");
    }
}

TEST(DataFileReader, KeepsTheWholeLengthOfALongBadToken)
{
    data::Points points;
    // The reported text stops at 64 bytes while TokenLength counts all 100, so a message can tell
    // that the token was longer than what it shows.
    const data::ReadOutcome outcome = data::ReadDataBytes("1 2 " + std::string(100, 'q') + "\n", points);
    EXPECT_EQ(outcome.Problem, ReadProblem::BadToken);
    EXPECT_EQ(outcome.Token, std::string(64, 'q'));
    EXPECT_EQ(outcome.TokenLength, 100u);
    EXPECT_EQ(points.size(), 1u);
}

TEST(DataFileReader, StopsReadingAtTheFirstBadToken)
{
    data::Points points;
    data::DataFileReader reader(points);
    // The numbers after "bad" in the same block are not read either. A stopped reader stays
    // stopped: the next Feed returns false again, and neither it nor Finish adds a point to the
    // pair 1 2.
    EXPECT_FALSE(reader.Feed("1 2 bad 3 4 "));
    EXPECT_FALSE(reader.Feed("5 6 "));
    reader.Finish();
    EXPECT_EQ(points.size(), 1u);
    EXPECT_EQ(reader.Outcome().Token, "bad");
}


// Tables and the options of the plain format: each case against the points it must give
// (as the numbers' texts) and what it reports, read whole and byte by byte.
struct TableCase {
    const char* Name;
    data::ReaderOptions Options;
    std::string Bytes;
    // Texts instead of integers, so that values such as 1.5 can be given; Parsed turns them into
    // Reals.
    std::vector<std::pair<std::string, std::string>> Points;
    // Rows left out because a chosen field is empty or missing. They are counted and are not a
    // problem: "1,2\n3\n5,6\n,7\n" gives two points and two skipped rows.
    std::uint64_t Skipped = 0;
    ReadProblem Problem = ReadProblem::None;
    // Compared for every table case, so it must stay 0 where no bad token is expected.
    std::uint64_t Line = 0;
    std::string Token = {};
};

// Table options with the settings used most here as defaults: comma, x from column 1, y from
// column 2. Columns count from 1, and column 0 stands for the number of the row.
data::ReaderOptions Csv(std::string separators = ",", int x = 1, int y = 2, std::uint64_t skip = 0,
                        std::string comment = "")
{
    return data::ReaderOptions::TableOf(separators, x, y, skip, comment);
}

const std::vector<TableCase>& TableCases()
{
    using O = data::ReaderOptions;
    static const std::vector<TableCase> cases = {
        { "CsvNameSkipsItsHeader", data::ForFile({}, "a.CSV"), "time,value\n0,1.5\n1,-3\n", { { "0", "1.5" }, { "1", "-3" } } },
        { "CsvNameWithoutHeader", data::ForFile({}, "a.csv"), "\n\n1,2\n3,4", { { "1", "2" }, { "3", "4" } } },
        { "CsvNameOneColumnHeader", data::ForFile({}, "a.csv"), "readings\n1,2\n", { { "1", "2" } } },
        { "CsvNameOnlyTheFirstRowIsAHeader", data::ForFile({}, "a.csv"), "t,v\nunit,volt\n1,2\n", {}, 0,
          ReadProblem::BadToken, 2, "unit" },
        { "TsvName", data::ForFile({}, "b.tsv"), "t\tv\n1\t2\n3\t4\n", { { "1", "2" }, { "3", "4" } } },
        { "SemicolonName", data::ForFile({}, "c.csv"), "t;v\n1;2\n", { { "1", "2" } } },
        { "TabBeforeComma", data::ForFile({}, "d.tsv"), "t\tv,w\n1\t2,5\n", {}, 0, ReadProblem::BadToken, 2, "2,5" },
        { "CsvNameWithComments", data::ForFile(O::PlainFormat(0, "#"), "x.csv"),
          "# made by logger, v2\nt;v # names\n1;2 # first\n", { { "1", "2" } } },
        { "CsvNameWithColumns", data::ForFile(O::TableOf("", 0, 3), "x.csv"),
          "time,name,value\n0,pump,1\n0,valve,2\n", { { "1", "1" }, { "2", "2" } } },
        { "CsvNameWithSkipHasNoHeader", data::ForFile(O::PlainFormat(1), "x.csv"), "title\nt,v\n1,2\n", {}, 0,
          ReadProblem::BadToken, 2, "t" },
        { "HeaderWithOptions", Csv(",", 1, 2, 1), "time,value\n0,1\n", { { "0", "1" } } },
        { "HeaderWithSeparatorOnly", Csv(","), "time,value\n0,1\n", {}, 0, ReadProblem::BadToken, 1, "time" },
        { "QuotedFields", Csv(","), "\"1\",\"2\"\n\"3\", \"4\" \n", { { "1", "2" }, { "3", "4" } } },
        { "QuotesHoldSeparatorsAndQuotes", Csv(",", 1, 3), "1,\"a,b\",2\n3,\"say \"\"hi\"\", then\",4\n",
          { { "1", "2" }, { "3", "4" } } },
        { "AnUnclosedQuoteEndsWithItsLine", Csv(","), "\"1,2\n3,4\n", { { "3", "4" } }, 1 },
        { "CommentLinesAndCommentsAfterNumbers", Csv(",", 1, 2, 0, "#"),
          "# logger v2\n1,2 # first\n  # indented\n3,4#\n\"#5\",6\n", { { "1", "2" }, { "3", "4" } }, 0,
          ReadProblem::BadToken, 5, "#5" },
        { "ColumnsThreeAndFiveOfSix", O::TableOf("", 3, 5),
          "1 2 3 4 5 6\n7\t8 9 10 11 12\n", { { "3", "5" }, { "9", "11" } } },
        { "ColumnZeroCountsEveryRow", Csv(",", 0, 2, 1), "name,v\na,10\nb,\n\nc,30\n",
          { { "1", "10" }, { "3", "30" } }, 1 },
        { "AMissingField", Csv(","), "1,2\n3\n5,6\n,7\n", { { "1", "2" }, { "5", "6" } }, 2 },
        { "TextInAColumnNotChosen", Csv(",", 1, 3), "1,abc,2\n3,\xff,4\n", { { "1", "2" }, { "3", "4" } } },
        { "CrLf", Csv(","), "1,2\r\n3,4\r\n\r\n", { { "1", "2" }, { "3", "4" } } },
        { "CrAlone", Csv(","), "1,2\r3,4\rx,5", { { "1", "2" }, { "3", "4" } }, 0, ReadProblem::BadToken, 3, "x" },
        { "ABadNumberInAChosenColumn", Csv(","), "1,2\n3,x4\n", { { "1", "2" } }, 0, ReadProblem::BadToken, 2, "x4" },
        { "TheLeftmostBadNumberIsTold", Csv(",", 3, 1), "a,2,b\n", {}, 0, ReadProblem::BadToken, 1, "a" },
        { "BlanksAtTheEndsAreTrimmed", Csv(","), " 1 ,\t2 \t\n", { { "1", "2" } } },
        { "BlanksInsideAFieldAreKept", Csv(","), "1 2,3\n", {}, 0, ReadProblem::BadToken, 1, "1 2" },
        { "CtrlZEndsTheLastRow", Csv(","), "1,2\n3,4\x1a" "5,6\n", { { "1", "2" }, { "3", "4" } } },
        { "AQuotedEmptyFieldIsEmpty", Csv(","), "\"\",2\n1,2\n", { { "1", "2" } }, 1 },
        { "BlankAsSeparator", Csv(" "), "1  2\n1 2\n", { { "1", "2" } }, 1 },
        { "TheSameColumnTwice", O::TableOf("", 2, 2), "a 5\n", { { "5", "5" } } },
        { "PlainSkipsLines", O::PlainFormat(2), "title\r\nx y\r\n1 2\r\n3\r\n4", { { "1", "2" }, { "3", "4" } } },
        { "PlainSkipsMoreLinesThanThereAre", O::PlainFormat(9), "1 2\n", {} },
        { "PlainLineNumbersCountSkippedLines", O::PlainFormat(1), "x y\n1 2\nz\n", { { "1", "2" } }, 0,
          ReadProblem::BadToken, 3, "z" },
        { "PlainComments", O::PlainFormat(0, "#;"), "1 2 # 9 9\n3\n; 8 8\n4#5\n", { { "1", "2" }, { "3", "4" } } },
    };
    return cases;
}

// The texts must be valid numbers, because only the value of each parse is taken and its error is
// not looked at.
data::Points Parsed(const std::vector<std::pair<std::string, std::string>>& texts)
{
    data::Points points;
    for (const auto& [x, y] : texts)
        points.push_back({ real::ParseToken(x).Value, real::ParseToken(y).Value });
    return points;
}

TEST(DataFileReader, ReadsTablesAndOptions)
{
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.Name);
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 0; cut <= c.Bytes.size(); ++cut)
            everyByte.push_back(cut);
        // One thread is asked for, so both passes check the reading in order. With no cuts,
        // ReadWith hands over all bytes in a single Feed.
        for (const bool byteByByte : { false, true }) {
            data::Points points;
            const data::ReadOutcome outcome = ReadWith(c.Bytes, c.Options, 1, byteByByte ? everyByte : std::vector<std::size_t> {}, points);
            EXPECT_EQ(points, Parsed(c.Points));
            EXPECT_EQ(outcome.SkippedRows, c.Skipped);
            EXPECT_EQ(outcome.Problem, c.Problem);
            EXPECT_EQ(outcome.Line, c.Line);
            EXPECT_EQ(outcome.Token, c.Token);
        }
    }
}

// Files big enough to be read in pieces, each with what a piece boundary may cut: a
// number, a CR LF, a pair spread over two lines, a byte 26, a bad token in every piece.
struct BigCase {
    std::string Name;
    std::string Bytes;
    // The default is the plain format without skipped lines or comments.
    data::ReaderOptions Options = {};
};

// Tests below pick cases by index: 0, 5, 6, 8 and 10. A new case belongs at the end, or those
// indices have to move with it. All cases draw from one random sequence, so a change to an early
// one also changes the bytes of those after it.
std::vector<BigCase> BigCases()
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Mixes the forms a number can take, so that a cut may fall beside a sign, a point or an
    // exponent. About a third are negative, half have a fraction and a fifth have an exponent from
    // -10 to 9, as in "-482.17e-3".
    const auto number = [&] {
        std::uniform_int_distribution<int> digits(0, 99999);
        std::string text = std::to_string(digits(random));
        if (random() % 3 == 0)
            text = "-" + text;
        if (random() % 2 == 0)
            text += "." + std::to_string(digits(random));
        if (random() % 5 == 0)
            text += "e" + std::to_string(int(random() % 20) - 10);
        return text;
    };
    const std::string endings[] = { "\n", "\r\n", "\r", "\n\n", " \t\r\n" };
    // Adds whole lines until the text has at least `bytes` bytes, so it may run a little over but
    // never ends inside a line.
    const auto lines = [&](std::size_t bytes, int valuesPerLine, bool mixedEndings) {
        std::string text;
        while (text.size() < bytes) {
            for (int v = 0; v < valuesPerLine; ++v)
                text += (v ? " " : "") + number();
            text += mixedEndings ? endings[random() % 5] : "\n";
        }
        return text;
    };
    std::vector<BigCase> cases;
    // With three times ParallelBytes, even a third of a case built to this size, as the tests
    // below feed it, has at least ParallelBytes bytes.
    constexpr std::size_t size = 3 * data::DataFileReader::ParallelBytes;
    cases.push_back({ "PairsOnLines", lines(size, 2, false) });
    // With one value on a line, whether a number is an x or a y depends on how many numbers come
    // before it in the whole file, which a piece cannot tell from its own bytes.
    cases.push_back({ "OneValuePerLineOddCount", lines(size, 1, true) + "7\n" });
    // Three values on a line make every second line end fall inside a pair: the third value of one
    // line is the x for the first value of the next.
    cases.push_back({ "ThreeValuesPerLine", lines(size, 3, true) });
    cases.push_back({ "CarriageReturnsOnly", [&] {
                         std::string text = lines(size, 2, false);
                         std::replace(text.begin(), text.end(), '\n', '\r');
                         return text;
                     }() });
    // Without any line end, a piece has only blanks between numbers to begin or end at.
    cases.push_back({ "NoLineEnds", [&] {
                         std::string text = lines(size, 2, false);
                         std::replace(text.begin(), text.end(), '\n', ' ');
                         return text;
                     }() });
    {
        // The insertion starts a line, after complete pairs. The 12 is therefore an x whose y
        // never comes and gives no point, and "bad" lies behind byte 26, so it must not be
        // reported.
        std::string text = lines(size, 2, true);
        text.insert(text.find('\n', text.size() * 3 / 5) + 1, "12 \x1a 99 bad\n");
        cases.push_back({ "CtrlZInsideAPiece", text });
    }
    {
        // Each stretch of numbers is about half of MinPieceBytes long, which puts bad tokens close
        // together. They are numbered so that the outcome shows which one was reported: it must be
        // the first in the file, oops0, whichever thread meets its own first.
        std::string text;
        for (int piece = 0; piece < 40; ++piece)
            text += lines(data::DataFileReader::MinPieceBytes / 2, 2, true) + "1 2 oops" + std::to_string(piece) + "\n";
        cases.push_back({ "ABadTokenInEveryPiece", text });
    }
    // The two opening lines are skipped by count. About a quarter of the rows carry a note with
    // the numbers 1 2 and are followed by a line with only a comment, so a piece that began inside
    // a comment and took it for data would add points.
    cases.push_back({ "CommentsAndSkippedLines", [&] {
                         std::string text = "x y\n# a header of two lines\n";
                         while (text.size() < size)
                             text += number() + " " + number() + (random() % 4 ? "\n" : " # note 1 2\n# only a comment\n");
                         return text;
                     }(), data::ReaderOptions::PlainFormat(2, "#") });
    const auto table = [&](char separator, bool gaps) {
        std::string text = "time,value,flag\n";
        // Places 4 and 10 are the two commas of "time,value,flag".
        text[4] = text[10] = separator;
        for (int row = 0; text.size() < size; ++row) {
            // With gaps, rows 5, 102, 199 and so on have an empty second field and must be counted
            // as skipped.
            const bool gap = gaps && row % 97 == 5;
            // The last field is quoted and holds the separator, as in "a,b", so splitting at every
            // separator would give a field too many.
            text += number() + separator + (gap ? "" : number()) + separator + "\"a" + separator + "b\"\r\n";
            if (gaps && row % 101 == 0)
                text += "\r\n";
        }
        return text;
    };
    cases.push_back({ "CsvByName", table(',', true), data::ForFile({}, "f.csv") });
    // Here x is the row number, so each piece depends on how many rows come before it. Rows with a
    // gap use up a number and blank lines do not.
    cases.push_back({ "TsvRowNumbers", table('\t', true),
                      data::ReaderOptions::TableOf("\t", 0, 2, 1) });
    {
        std::string text = table(';', false);
        // Adds a row near the middle whose second column, a chosen one, is "x". The rows after it
        // must not reach the points, even if another thread has already read them.
        text.insert(text.find('\n', text.size() / 2) + 1, "1;x;\n");
        cases.push_back({ "TableWithABadNumber", text,
                          data::ReaderOptions::TableOf(";", 1, 2, 1) });
    }
    cases.push_back({ "BlankSeparatedColumns", lines(size, 6, true),
                      data::ReaderOptions::TableOf("", 3, 5, 0, "#") });
    return cases;
}

// The reader in pieces on several threads gives exactly what it gives in order on one,
// wherever the blocks end.
TEST(DataFileReader, ReadsPiecesOnThreadsAsInOrder)
{
    for (const BigCase& c : BigCases()) {
        SCOPED_TRACE(c.Name);
        data::Points inOrder;
        // The reference result: the whole text in one block on one thread.
        const data::ReadOutcome expected = ReadWith(c.Bytes, c.Options, 1, {}, inOrder);
        // Guards against a comparison of two nearly empty lists, which would pass without showing
        // anything.
        ASSERT_GT(inOrder.size(), 10u);
        if (c.Name.starts_with("ABadToken") || c.Name == "TableWithABadNumber") {
            EXPECT_EQ(expected.Problem, ReadProblem::BadToken);
        }
        if (c.Name.starts_with("CtrlZ")) {
            EXPECT_LT(inOrder.size() * 2, c.Bytes.size() / 8);
        }
        const std::size_t third = c.Bytes.size() / 3;
        // The lists give one block, two blocks, a block of a single byte in the middle, three
        // blocks at uneven places, and tiny blocks before large ones.
        std::vector<std::vector<std::size_t>> blockings = {
            {}, { third }, { third, third + 1 }, { third - 7, 2 * third + 3 }, { 1, 2, 3, third * 2 } };
        // Blocks that end inside a number, inside a CR LF and at a byte 26, where there are.
        const std::size_t digits = c.Bytes.find_first_of("0123456789", third);
        // Cuts between two digits of the same number, and only if the digit found has another one
        // after it.
        if (digits != std::string::npos && digits + 1 < c.Bytes.size() && std::isdigit(c.Bytes[digits + 1]))
            blockings.push_back({ digits + 1 });
        // Cuts between the CR and the LF, which must still count as one line end.
        if (const std::size_t crlf = c.Bytes.find("\r\n", third); crlf != std::string::npos)
            blockings.push_back({ crlf + 1 });
        // Makes byte 26 a block of its own, with the data before it and the ignored bytes after it
        // in other blocks.
        if (const std::size_t end = c.Bytes.find('\x1a'); end != std::string::npos)
            blockings.push_back({ end, end + 1 });
        for (const unsigned threads : { 2u, 3u, 15u }) {
            for (const std::vector<std::size_t>& cuts : blockings) {
                SCOPED_TRACE("threads " + std::to_string(threads) + ", blocks " + std::to_string(cuts.size() + 1));
                data::Points points;
                // The whole outcome is compared, not only its problem, so the threads must agree
                // with the reading in order on everything it reports.
                EXPECT_EQ(ReadWith(c.Bytes, c.Options, threads, cuts, points), expected);
                EXPECT_EQ(points, inOrder);
            }
        }
    }
}

// When the system starts no thread, or only some, the calling thread reads what is left.
TEST(DataFileReader, ReadsThePiecesOfThreadsThatCannotStart)
{
    const std::vector<BigCase> cases = BigCases();
    for (const BigCase& c : { cases[0], cases[6], cases[8] }) {
        SCOPED_TRACE(c.Name);
        data::Points inOrder;
        const data::ReadOutcome expected = ReadWith(c.Bytes, c.Options, 1, {}, inOrder);
        // Of the 15 threads asked for, none, one or three may start.
        for (const int started : { 0, 1, 3 }) {
            // The limit is not tied to one reader, so it is set back with -1 straight after the
            // read and before the checks; otherwise it would also hold for later reads.
            data::LimitReaderThreads(started);
            data::Points points;
            const data::ReadOutcome outcome = ReadWith(c.Bytes, c.Options, 15, {}, points);
            data::LimitReaderThreads(-1);
            EXPECT_EQ(outcome, expected) << started;
            EXPECT_EQ(points, inOrder) << started;
        }
    }
}

using test::ThreadsNow;
using test::ThreadsSettled;

// A read that stops in its bytes (a bad token, a byte 26) ends its threads at once, though
// the reader is kept, as a followed file's is: they would otherwise wait for a block that
// never comes.
TEST(DataFileReader, AReadStoppedInItsBytesEndsItsThreads)
{
    const std::vector<BigCase> cases = BigCases();
    // Taken before any reader exists here, so that threads the process already has are not counted
    // as the reader's.
    const std::size_t before = ThreadsNow();
    for (const BigCase& c : { cases[5], cases[10] }) {
        SCOPED_TRACE(c.Name);
        data::Points points;
        data::DataFileReader reader(points, c.Options);
        reader.SetThreads(4, 4096);
        // A first block read on the threads, then one whose stop is in its pieces.
        const std::string_view bytes(c.Bytes);
        // The first block ends just after a line end, about a third into the bytes. Byte 26 lies
        // near three fifths and the bad number near the middle, so both stops fall in the second
        // block and the first Feed succeeds.
        const std::size_t third = c.Bytes.find('\n', bytes.size() / 3) + 1;
        ASSERT_TRUE(reader.Feed(bytes.substr(0, third)));
        // The threads outlive the Feed that used them and wait for the next block.
        EXPECT_GT(ThreadsNow(), before);
        EXPECT_FALSE(reader.Feed(bytes.substr(third)));
        // Works as an exclusive or: case 5 stops at byte 26 and must not report a bad token, while
        // case 10 must.
        EXPECT_NE(reader.Outcome().Problem == ReadProblem::BadToken, c.Name == cases[5].Name);
        // The reader is still in scope, so it is the stop that ended the threads and not the
        // reader's destructor.
        EXPECT_EQ(ThreadsSettled(before), before);
    }
    // The stop in a large block's last line, which is read in order.
    data::Points points;
    data::DataFileReader reader(points);
    reader.SetThreads(4, 4096);
    // Ends at the last line end, so the pairs are complete and the next block starts with an x.
    ASSERT_TRUE(reader.Feed(std::string_view(cases[0].Bytes).substr(0, cases[0].Bytes.rfind('\n') + 1)));
    EXPECT_GT(ThreadsNow(), before);
    EXPECT_FALSE(reader.Feed(std::string(64 * 4096, '\n') + "1 2 3 x y"));
    EXPECT_EQ(reader.Outcome().Token, "x");
    EXPECT_EQ(ThreadsSettled(before), before);
}

// Under a limit on the address space (ulimit -v), a file that fits when read on one thread
// fits when read on several: their heaps' reserves must not take the point list's room.
// The sanitizers reserve far more address space than any such limit allows.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(DataFileReader, ThreadsLeaveRoomUnderALimitOnTheAddressSpace)
{
    // Built before the page count is taken, so the limit set below already allows for the text
    // itself.
    std::string bytes;
    constexpr int count = 2'000'000;
    for (int i = 0; i < count; ++i)
        bytes += std::to_string(i) + " " + std::to_string(i % 1000) + "\n";
    // The first figure in statm is the size of the process's address space in pages.
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    ASSERT_GT(pages, 0u);
    // The limit is set in a child process, so the test program and the tests after this one keep
    // their address space.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit is what the process already uses, with pages taken as 4096 bytes, plus 320 MiB
        // (320 << 20 bytes) for the read.
        const rlimit limit { rlim_t(pages * 4096 + (std::uint64_t(320) << 20)), RLIM_INFINITY };
        // Exit code 2 tells a limit that could not be set from a read that failed, which gives 1.
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        // The child leaves through _exit, so it neither runs the exit handlers inherited from the
        // test program nor returns into the test framework.
        data::Points points;
        const data::ReadOutcome outcome = data::ReadDataBytes(bytes, points);
        ::_exit(outcome.Problem == ReadProblem::None && points.size() == std::size_t(count) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails if a signal ended the child, in which case there is no exit code to look at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
