/*
 * Drives data::OpenDataSet and the readers and message builders around it with fixture files,
 * temporary files and special paths, and checks what each load leaves behind. Window calls go to a
 * recorder instead of a screen: a test resets the plot record, puts a path in FilePathBuffer,
 * loads it, then reads message boxes and repaints back from the recorded calls and bounds, points
 * and flags from the plot record. Most expectations stand in tables whose rows each start from a
 * new SetUp, because loads add up: data sets, bounds and DataLoaded carry over from one load to
 * the next. The tests towards the end skip the plot record and call ReadDataFile, ReadOpenDataFile
 * or the message functions directly.
 */
#include "data/DataFileLoader.hpp"

#include "data/DataFile.hpp"
#include "data/DataFileReader.hpp"
#include "data/SelectionCommands.hpp"

#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace record = platform::record;
using real::Real;

// PLOTRAX_FIXTURES is a string literal set by the build, so it has to become a std::string before
// anything can be appended to it.
std::string Fixture(const std::string& name) { return std::string(PLOTRAX_FIXTURES) + "/" + name; }

// The least a window needs in order to exist here: painting draws nothing and each message gets
// the platform's default handling, so the recorded calls come from the loader and not from a
// handler.
class NoHandler : public platform::WindowHandler {
public:
    void Paint(platform::HDC) override {}
    platform::LRESULT HandleMessage(platform::HWND w, platform::UINT m, platform::WPARAM wp, platform::LPARAM lp) override
    {
        return platform::DefWindowProc(w, m, wp, lp);
    }
};

// Expected bounds as plain doubles, in the member order of data::WorldBounds: the X pair runs low
// to high but the Y pair high to low. The points 1 2 and 3 4 are therefore written 0.8, 3.2, 4.2,
// 1.8, and a row with its last two numbers swapped would still compile.
struct Bounds {
    double XMin, XMax, YMax, YMin;
};

// A folder of its own for files made by a test.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, and the real folder
        // name is in `pattern` only after the call.
        std::string pattern = (fs::temp_directory_path() / "plotrax-loader-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        Path = pattern;
    }
    ~TempFolder() { fs::remove_all(Path); }
    // Writes the bytes unchanged and returns the full path. `name` may itself contain folders,
    // which are created first. The stream is a temporary that closes at the end of its statement,
    // so the bytes are in the file by the time the path is handed back.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const fs::path file = Path / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    fs::path Path;
};

// The plot record, its window and the helpers that read results back. A test body runs between
// SetUp and TearDown, and googletest makes a new object for each test, so nothing stored in Record
// passes from one test to the next.
class DataFileLoader : public ::testing::Test {
protected:
    // Brings back the state before any load: no data sets, reset bounds, DataLoaded false, nothing
    // selected. ReaderOptions and HeldSkippedRows are left as they are, so a test that changes
    // them has to set them again for each row or put them back itself.
    void SetUp() override
    {
        // Also called by the table tests before each row: a fresh record and window.
        record::Reset();
        Record.DataSets.ReleaseAll();
        data::ResetWorldBounds(Record.WorldBounds);
        Record.DataLoaded = false;
        Record.SelectedIndex = -1;
        Record.Window = platform::CreateWindow({ "Plotrax", 0, 20, 20, 350, 350 }, Handler);
        // Comes last so that the calls made while creating the window are not counted as the
        // loader's; tests compare whole call lists and exact repaint counts.
        record::ClearCalls();
    }
    void TearDown() override
    {
        // Checked after every test, so a fault noted by the recorder fails a test whose own
        // expectations all held.
        EXPECT_EQ(record::FaultCount(), 0);
        record::Reset();
    }

    // Open, after the file dialog gave `path`.
    // True when the file was read whole.
    bool Open(const std::string& path)
    {
        // Stands in for the dialog: the loader takes its path from this buffer, and the `true`
        // below says that the dialog was accepted. A false return covers a file read in part, one
        // not opened and one not read at all, so tests that must tell these apart call OpenDataSet
        // themselves.
        Record.FilePathBuffer = path;
        return data::OpenDataSet(Record, true) == data::LoadResult::ReadWhole;
    }

    // The texts of the message boxes since the last ClearCalls, oldest first. Title and icon are
    // checked on the way for each box, so a test only compares the texts.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const record::Call& call : record::CallsNamed({ "MessageBox" })) {
            EXPECT_EQ(call.Texts.at(1), "Error!");
            EXPECT_EQ(call.Args.at(1), int64_t(platform::MB_ICONEXCLAMATION));
            texts.push_back(call.Text());
        }
        return texts;
    }

    // The number of repaints asked for since the last ClearCalls. Each must name the record's own
    // window with the same two arguments, so a repaint of another window fails here instead of
    // being counted quietly.
    std::size_t Repaints() const
    {
        const int64_t window = record::Id(Record.Window);
        const std::vector<record::Call> calls = record::CallsNamed({ "InvalidateRect" });
        for (const record::Call& call : calls)
            EXPECT_EQ(call.Args, (std::vector<int64_t> { window, 1, 1 }));
        return calls.size();
    }

    // Compares to within 1e-9, enough to absorb rounding to 40 significant bits for values of the
    // size used with it, which stay below 11. For bounds near 1e38 this tolerance is far too fine,
    // and the test that needs those compares by itself.
    void ExpectBounds(const Bounds& b) const
    {
        const data::WorldBounds& w = Record.WorldBounds;
        EXPECT_NEAR(w.XMin.ToDouble(), b.XMin, 1e-9);
        EXPECT_NEAR(w.XMax.ToDouble(), b.XMax, 1e-9);
        EXPECT_NEAR(w.YMax.ToDouble(), b.YMax, 1e-9);
        EXPECT_NEAR(w.YMin.ToDouble(), b.YMin, 1e-9);
    }

    // The points of the data set at `position`, in file order, as doubles so that they can be
    // compared with literals. Equality is exact, so expected values should be ones that binary
    // holds exactly, such as 2.25 or -0.75, and not 0.1.
    std::vector<std::pair<double, double>> PointsOf(std::size_t position) const
    {
        std::vector<std::pair<double, double>> points;
        for (const data::DataPoint& p : Record.DataSets.At(position).Points)
            points.emplace_back(p.X.ToDouble(), p.Y.ToDouble());
        return points;
    }

    // Declared before Record and so destroyed after it, since the window kept in Record was
    // created with this handler.
    NoHandler Handler;
    data::PlotRecord Record;
};

// Each load widens the bounds as the last one left them, padding included, and then pads again.
// With 1 2 and 3 4 the X range is 2 and the margin 0.2, giving 0.8 to 3.2. A second file inside
// that widens nothing, yet the range is now 2.4 and the margin 0.24, giving 0.56 to 3.44.
TEST_F(DataFileLoader, BoundsAfterFirstAndSecondLoads)
{
    struct Row {
        std::vector<const char*> Files;
        Bounds After;
    };
    // In the last row the empty file pads the reset range 0 to 1 into -0.1 to 1.1 and counts as
    // loaded. The point 5 7 then stretches X to -0.1 to 5, and a tenth of 5.1 on each side gives
    // -0.61 to 5.51. Had the point replaced the bounds, the result would be 5 and 5, as in the row
    // with that file alone.
    const Row rows[] = {
        { { "two_lines.txt" }, { 0.8, 3.2, 4.2, 1.8 } },
        { { "two_lines.txt", "second_inside.txt" }, { 0.56, 3.44, 4.44, 1.56 } },
        { { "two_lines.txt", "second_wider.txt" }, { -0.12, 10.92, 5.12, -5.92 } },
        { { "single_pair.txt" }, { 5, 5, 7, 7 } },
        { { "negative_values.txt" }, { -3.2, -0.8, -1.8, -4.2 } },
        { { "empty.txt" }, { -0.1, 1.1, 1.1, -0.1 } },
        // After an empty first file the next file's first point widens, not replaces.
        { { "empty.txt", "single_pair.txt" }, { -0.61, 5.51, 7.71, -0.81 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Files.back());
        SetUp();
        for (const char* file : row.Files)
            EXPECT_TRUE(Open(Fixture(file))) << file;
        ExpectBounds(row.After);
        EXPECT_TRUE(Record.DataLoaded);
        // One repaint for each file, not one for the whole row.
        EXPECT_EQ(Repaints(), row.Files.size());
        EXPECT_TRUE(Messages().empty());
        ASSERT_EQ(Record.DataSets.Count(), row.Files.size());
        const data::DataSetAttributes& last = Record.DataSets.At(row.Files.size() - 1).Attributes;
        EXPECT_EQ(last.FilePath, Fixture(row.Files.back()));
        EXPECT_EQ(last.ColorName, "RED");
        EXPECT_EQ(last.StyleName, "BOTH");
    }
}

TEST_F(DataFileLoader, ASinglePairGivesExactZeroWidthRanges)
{
    Open(Fixture("single_pair.txt"));
    // Compared without a tolerance: the range 5 - 5 is 0, so the margin is 0 as well and both
    // steps must give back the very value that was read.
    EXPECT_EQ(Record.WorldBounds, (data::WorldBounds { Real::FromInt(5), Real::FromInt(5), Real::FromInt(7), Real::FromInt(7) }));
}

TEST_F(DataFileLoader, PaddingGivesTheExactlyRoundedBounds)
{
    using Bytes = std::array<uint8_t, 6>;
    // XMin, XMax, YMax, YMin as Real bytes. Derived once with exact rational arithmetic
    // (Python's fractions): c = 1/10 and each of the six padding steps rounded to 40
    // significant bits, halfway cases away from zero, then encoded as exponent byte (bias
    // 129) and the 39 fraction bits, least significant byte first.
    struct Row {
        std::vector<const char*> Files;
        std::array<Bytes, 4> After;
    };
    const Row rows[] = {
        // 1 2 / 3 4: about 0.8, 3.2, 4.2, 1.8
        { { "two_lines.txt" },
          { { { 0x80, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C },
              { 0x82, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C },
              { 0x83, 0x66, 0x66, 0x66, 0x66, 0x06 },
              { 0x81, 0x66, 0x66, 0x66, 0x66, 0x66 } } } },
        // then 2 3, inside: about 0.56, 3.44, 4.44, 1.56
        { { "two_lines.txt", "second_inside.txt" },
          { { { 0x80, 0xC3, 0xF5, 0x28, 0x5C, 0x0F },
              { 0x82, 0x90, 0xC2, 0xF5, 0x28, 0x5C },
              { 0x83, 0x47, 0xE1, 0x7A, 0x14, 0x0E },
              { 0x81, 0xE1, 0x7A, 0x14, 0xAE, 0x47 } } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Files.back());
        SetUp();
        for (const char* file : row.Files)
            Open(Fixture(file));
        const data::WorldBounds& w = Record.WorldBounds;
        // Whole encodings are compared, so an error in the last bit or a different order of
        // rounding shows here, while the 1e-9 of ExpectBounds would let it pass.
        EXPECT_EQ(w.XMin.ToBytes(), row.After[0]);
        EXPECT_EQ(w.XMax.ToBytes(), row.After[1]);
        EXPECT_EQ(w.YMax.ToBytes(), row.After[2]);
        EXPECT_EQ(w.YMin.ToBytes(), row.After[3]);
    }
}

// Line breaks do not pair values: six values on one line make three points, and CR, LF and CR LF
// endings give the same result. A last value without a partner is dropped with no message, as are
// the data after a Ctrl-Z and the rest of an overlong token.
TEST_F(DataFileLoader, PointsOfEachFileLayout)
{
    using P = std::vector<std::pair<double, double>>;
    const std::pair<const char*, P> rows[] = {
        { "two_lines.txt", { { 1, 2 }, { 3, 4 } } },
        { "crlf_line_endings.txt", { { 1, 2 }, { 3, 4 } } },
        { "cr_line_endings.txt", { { 1, 2 }, { 3, 4 } } },
        { "tabs_and_blank_lines.txt", { { 1, 2 }, { 3, 4 } } },
        { "six_values_one_line.txt", { { 1, 2 }, { 3, 4 }, { 5, 6 } } },
        { "lone_last_value.txt", { { 1, 2 } } },
        { "ctrl_z_ends_data.txt", { { 1, 2 } } },
        { "long_token_rest_dropped.txt", { { 0, 5 } } },
        { "empty.txt", {} },
    };
    for (const auto& [file, points] : rows) {
        SCOPED_TRACE(file);
        SetUp();
        Open(Fixture(file));
        ASSERT_EQ(Record.DataSets.Count(), 1u);
        EXPECT_EQ(PointsOf(0), points);
        EXPECT_TRUE(Messages().empty());
    }
}

// A bad token stops the reading but does not undo it. The pairs before it stay, the file counts as
// loaded and is repainted, and a single message names the line, the token and how many points were
// kept.
TEST_F(DataFileLoader, BadFilesGetOneMessageAndKeepThePairsBefore)
{
    struct Row {
        const char* File;
        std::string Message;  // after "Line N of file <path>: "
        std::string Line;
        std::size_t Points;
    };
    const Row rows[] = {
        { "header_line.txt", "\"x\" is not a number. No points were loaded from it.", "1", 0 },
        { "trailing_text.txt", "\"6abc\" is not a number. The 2 points before it were loaded.", "3", 2 },
        { "comma_between_values.txt", "\"1,5\" is not a number. No points were loaded from it.", "1", 0 },
        { "exponent_out_of_range.txt",
          "\"1e64\" has an exponent outside -63 to 63. The 1 point before it was loaded.", "2", 1 },
        { "value_out_of_range.txt",
          "\"1e39\" is out of the range of numbers: both its value and its digits without the decimal point must "
          "stay below about 1.7E+38. No points were loaded from it.",
          "1", 0 },
        { "decimals_too_small.txt",
          "\"1.0000000000000e-63\" has too many decimals for so small an exponent. The 1 point before it was loaded.",
          "1", 1 },
        { "unprintable_token.txt", "\"\\x7F\xC3\xA9\" is not a number. The 1 point before it was loaded.", "2", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.File);
        SetUp();
        EXPECT_FALSE(Open(Fixture(row.File)));
        EXPECT_EQ(Messages(), (std::vector<std::string> { "Line " + row.Line + " of file " + Fixture(row.File) + ": " +
                                                          row.Message }));
        ASSERT_EQ(Record.DataSets.Count(), 1u);
        EXPECT_EQ(Record.DataSets.At(0).Points.size(), row.Points);
        // The points kept are loaded like any others.
        EXPECT_TRUE(Record.DataLoaded);
        EXPECT_EQ(Repaints(), 1u);
    }
}

// Files as people have them, each with the options a user would give (none for .csv and
// .tsv names), against the points and the messages they must give.
TEST_F(DataFileLoader, RealWorldFiles)
{
    using P = std::vector<std::pair<double, double>>;
    using O = data::ReaderOptions;
    struct Row {
        const char* File;
        O Options;
        P Points;
        std::string Message;  // after "... file <path>", or empty
    };
    const O byName {};
    // Where the first column given is 0, the X values expected are the row numbers 1, 2, 3. A row
    // skipped for its empty column still uses up its number: the last missing_field.csv row with
    // options expects 2 8 as its only point, after one skipped row.
    const Row rows[] = {
        { "header.csv", byName, { { 0, 1.5 }, { 0.5, 2.25 }, { 1, -0.75 } }, "" },
        { "header.csv", O::TableOf(",", 1, 2, 1), { { 0, 1.5 }, { 0.5, 2.25 }, { 1, -0.75 } }, "" },
        { "readings.tsv", byName, { { 0, 10 }, { 1, 12.5 }, { 2, 11 } }, "" },
        { "quoted_fields.csv", O::TableOf("", 1, 3), { { 0, 1.5 }, { 1, 2 } }, "" },
        { "logger_comments.txt", O::PlainFormat(0, "#"), { { 0, 1.5 }, { 1, 2.5 }, { 2, 3.5 } }, "" },
        { "six_columns.txt", O::TableOf("", 3, 5), { { 0.5, -1.5 }, { 1, -2.5 }, { 1.5, -3.5 } }, "" },
        { "six_columns.txt", O::TableOf("", 0, 2), { { 1, 100 }, { 2, 200 }, { 3, 300 } }, "" },
        { "text_column.csv", O::TableOf("", 1, 3), { { 1, 0.25 }, { 2, 0.5 }, { 3, 0.75 } }, "" },
        { "missing_field.csv", byName, { { 1, 2 }, { 4, 8 } },
          "2 rows of file $ were skipped: their chosen column is empty or missing." },
        { "missing_field.csv", O::TableOf(",", 0, 2, 3), { { 2, 8 } },
          "1 row of file $ was skipped: its chosen column is empty or missing." },
        { "bad_number.csv", byName, { { 0, 1 }, { 1, 2 } },
          "Line 4 of file $: \"n/a\" is not a number. The 2 points before it were loaded." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.File);
        SetUp();
        // Set after SetUp and for each row, the default options included, because SetUp leaves the
        // options of the row before in place.
        Record.ReaderOptions = row.Options;
        const bool whole = Open(Fixture(row.File));
        ASSERT_EQ(Record.DataSets.Count(), 1u);
        EXPECT_EQ(PointsOf(0), row.Points);
        std::vector<std::string> expected;
        if (!row.Message.empty()) {
            std::string text = row.Message;
            // The $ marks where the path goes, as the fixture folder is known only to the build.
            // Each message that is not empty must contain one: without it, find returns npos and
            // replace throws std::out_of_range.
            text.replace(text.find('$'), 1, Fixture(row.File));
            expected.push_back(text);
        }
        EXPECT_EQ(Messages(), expected);
        // Skipped rows bring a message but still count as read whole. Only the messages that begin
        // with "Line", those for a bad token, go with a file read in part.
        EXPECT_EQ(whole, !row.Message.starts_with("Line"));
    }
}

// Several files loaded as one (the command line's): their skipped rows are told once.
TEST_F(DataFileLoader, SkippedRowsOfSeveralFilesAreToldOnce)
{
    std::vector<data::SkippedRowsNote> held;
    // While this points to a list, OpenDataSet adds its notes there and shows no box. The list is
    // a local of this test, so the pointer is cleared again once the three loads are done.
    Record.HeldSkippedRows = &held;
    Open(Fixture("missing_field.csv"));
    Open(Fixture("header.csv"));
    Open(Fixture("missing_field.csv"));
    Record.HeldSkippedRows = nullptr;
    EXPECT_EQ(Messages(), std::vector<std::string> {});
    // Three files were loaded but only two had rows to skip, so header.csv leaves no note with a
    // count of zero.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].Path, Fixture("missing_field.csv"));
    EXPECT_EQ(held[1].Rows, 2u);
    data::TellSkippedRows(Record, held);
    EXPECT_EQ(Messages(), std::vector<std::string> { data::SkippedRowsMessage(held) });

    EXPECT_EQ(data::SkippedRowsMessage({ { "a.csv", 3 }, { "b\x01.csv", 1 } }),
              "Rows whose chosen column is empty or missing were skipped: 3 in a.csv, 1 in b\\x01.csv.");
    // Each entry such as "1 in /data/run/channel.csv, " takes 28 bytes, so 40 of them would need
    // about 1100. The text must stay within the limit by ending the list early and counting the
    // files it leaves out.
    std::vector<data::SkippedRowsNote> many(40, { "/data/run/channel.csv", 1 });
    const std::string text = data::SkippedRowsMessage(many);
    EXPECT_LE(text.size(), data::ErrorTextLimit);
    EXPECT_TRUE(text.ends_with(" further files.")) << text;
}

TEST_F(DataFileLoader, TheKeptPointsSetTheBounds)
{
    Open(Fixture("trailing_text.txt"));
    // The same numbers as for two_lines.txt: the two pairs before the bad token are widened in and
    // padded just as if the file had ended there.
    ExpectBounds({ 0.8, 3.2, 4.2, 1.8 });
}

// The drawing trusts a data set's extent to hold every point: the plain read's set knows
// the extent of the points it kept; a set read by another reader (a followed file's, whose
// points change later) claims none.
TEST_F(DataFileLoader, ADataSetKnowsTheExtentOfItsPointsOnlyWhenNothingChangesThem)
{
    Open(Fixture("trailing_text.txt"));
    Open(Fixture("single_pair.txt"));
    Record.FilePathBuffer = Fixture("trailing_text.txt");
    // Passes a reader of its own, which here does the same work as the plain one. The points come
    // out alike, so a missing extent on the third set can only be due to the way it was read.
    ASSERT_EQ(data::OpenDataSet(Record, true, [](const std::string& path, data::Points& points) {
        return data::ReadDataFile(path, points);
    }), data::LoadResult::ReadInPart);
    ASSERT_EQ(Record.DataSets.Count(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        const data::DataSet& set = Record.DataSets.At(i);
        // Worked out again from the points themselves, so the stored extent is checked against a
        // second pass over what the set really holds.
        data::Extent extent;
        data::WidenExtent(extent, set.Points);
        ASSERT_FALSE(extent.Empty);
        EXPECT_EQ(set.PointsExtent, extent) << i;
        EXPECT_EQ(set.BlockExtents, data::ExtentsOfBlocks(set.Points, data::DataSet::ExtentBlockPoints)) << i;
    }
    EXPECT_FALSE(Record.DataSets.At(2).PointsExtent.has_value());
    EXPECT_TRUE(Record.DataSets.At(2).BlockExtents.empty());
}

// The answer is "not found" for whatever is not a readable regular file, whether it is missing, a
// folder, a device or a pipe. The list still grows by an empty data set that keeps the path.
TEST_F(DataFileLoader, AFileThatCannotBeOpenedChangesNothingButTheList)
{
    const TempFolder folder;
    const std::string pipe = (folder.Path / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    // A pipe without a writer would keep a plain open, or its first read, waiting for ever.
    const std::string rows[] = { Fixture("no_such_file.txt"), PLOTRAX_FIXTURES, "/dev/zero", pipe, "" };
    for (const std::string& path : rows) {
        SCOPED_TRACE(path);
        SetUp();
        Open(Fixture("two_lines.txt"));
        const data::WorldBounds before = Record.WorldBounds;
        // Clears away the repaint of the good load before, so that the count of 0 below speaks of
        // the failed one alone.
        record::ClearCalls();
        EXPECT_FALSE(Open(path));
        EXPECT_EQ(Messages(), (std::vector<std::string> { "File " + path + " not found" }));
        EXPECT_EQ(Repaints(), 0u);
        EXPECT_EQ(Record.WorldBounds, before);
        ASSERT_EQ(Record.DataSets.Count(), 2u);
        EXPECT_TRUE(Record.DataSets.At(1).Points.empty());
        EXPECT_EQ(Record.DataSets.At(1).Attributes.FilePath, path);
    }
}

// The middle is what gives way, so both the start of the path and its file name stay readable, and
// so do the closing words that say what happened. The data set keeps all 319 characters of the
// path; only the message is cut.
TEST_F(DataFileLoader, ALongMissingPathIsShortenedInItsMiddleSoNotFoundShows)
{
    const std::string head = "/home/ann/" + std::string(150, 'a');
    const std::string tail = std::string(150, 'z') + "/run3.txt";
    const std::string path = head + tail;
    EXPECT_FALSE(Open(path));
    const std::vector<std::string> texts = Messages();
    ASSERT_EQ(texts.size(), 1u);
    const std::string& text = texts[0];
    EXPECT_LE(text.size(), data::ErrorTextLimit);
    EXPECT_EQ(text.rfind("File /home/ann/aaa", 0), 0u) << text;
    EXPECT_NE(text.find("aaa...zzz"), std::string::npos) << text;
    const std::string end = "zzz/run3.txt not found";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    EXPECT_EQ(Record.DataSets.At(0).Attributes.FilePath, path);
}

// Both cuts of the shortened path fall inside a two-byte character unless they step to
// its edge: the head keeps the character before, the tail starts with the one after.
TEST_F(DataFileLoader, ALongMissingPathIsShortenedBetweenCharacters)
{
    // One slash and 150 two-byte characters, 301 bytes in all. The odd first byte puts every
    // character at an odd offset, so a cut counted in bytes alone can land in the middle of one.
    std::string path = "/";
    for (int i = 0; i < 150; ++i)
        path += "\xc3\xa9";
    EXPECT_FALSE(Open(path));
    const std::vector<std::string> texts = Messages();
    ASSERT_EQ(texts.size(), 1u);
    // The expected path keeps 1 + 58 * 2 = 117 bytes in front and 59 * 2 = 118 behind the dots,
    // 238 bytes with them and 253 for the whole message.
    std::string head, tail;
    for (int i = 0; i < 58; ++i)
        head += "\xc3\xa9";
    for (int i = 0; i < 59; ++i)
        tail += "\xc3\xa9";
    EXPECT_EQ(texts[0], "File /" + head + "..." + tail + " not found");
}

// Unlike an empty file, a missing one leaves DataLoaded false and the bounds unpadded, so the
// first point of the next file still replaces the bounds instead of widening them.
TEST_F(DataFileLoader, AMissingFirstFileLeavesDataLoadedFalse)
{
    Open(Fixture("no_such_file.txt"));
    EXPECT_FALSE(Record.DataLoaded);
    EXPECT_EQ(Record.WorldBounds, data::WorldBounds {});
}

// With the dialog cancelled, the path buffer is not opened but still names the empty data set that
// is appended. The result counts as ReadWhole, since nothing went wrong, and not one window call
// is made.
TEST_F(DataFileLoader, CancelAppendsAnEmptyDataSetAndNothingElse)
{
    Open(Fixture("two_lines.txt"));
    const data::WorldBounds before = Record.WorldBounds;
    record::ClearCalls();
    Record.FilePathBuffer = "*.*";
    EXPECT_EQ(data::OpenDataSet(Record, false), data::LoadResult::ReadWhole);
    EXPECT_TRUE(record::Calls().empty());
    EXPECT_EQ(Record.WorldBounds, before);
    ASSERT_EQ(Record.DataSets.Count(), 2u);
    EXPECT_TRUE(Record.DataSets.At(1).Points.empty());
    EXPECT_EQ(Record.DataSets.At(1).Attributes.FilePath, "*.*");
}

TEST_F(DataFileLoader, LoadingLeavesTheSelectionAlone)
{
    Open(Fixture("two_lines.txt"));
    Open(Fixture("single_pair.txt"));
    // Set by hand to something other than the newest set, so a load that moved the selection to
    // the set it appends would show.
    Record.SelectedIndex = 0;
    Open(Fixture("second_wider.txt"));
    EXPECT_EQ(Record.SelectedIndex, 0);
    EXPECT_EQ(Record.DataSets.Count(), 3u);
}

TEST_F(DataFileLoader, BoundsThatWouldLeaveTheRangeKeepTheirPointsAndSaySo)
{
    struct Row {
        const char* File;
        std::string Message;
        Bounds After;
    };
    // In the first row X runs from -1.7e38 to 1.7e38, so the range of 3.4e38 is itself too large.
    // In the second the range of 1.6e38 fits, but a tenth of it below the low end gives -1.76e38,
    // which does not. The axes are judged apart: Y, with 0 to 1, is padded to -0.1 to 1.1 in both
    // rows.
    const Row rows[] = {
        { "span_beyond_range.txt",
          "The values loaded with file " + Fixture("span_beyond_range.txt") +
              " span more than the range of numbers (about 1.7E+38) on the X axis: it is shown without a margin "
              "and its points cannot be spread out along it.",
          { -1.7e38, 1.7e38, 1.1, -0.1 } },
        { "margin_beyond_range.txt",
          "With file " + Fixture("margin_beyond_range.txt") +
              " the X axis would reach beyond the range of numbers (about 1.7E+38): it is shown without a margin.",
          { -1.6e38, 0, 1.1, -0.1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.File);
        SetUp();
        EXPECT_TRUE(Open(Fixture(row.File))) << "every point was read: only a warning";
        EXPECT_EQ(Messages(), std::vector<std::string> { row.Message });
        // The repaint comes after the box: one during it drew the bounds before the data set
        // was appended, and the picture would stay so.
        const std::vector<record::Call>& calls = record::Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().Name, "InvalidateRect");
        EXPECT_EQ(Repaints(), 1u);
        const data::WorldBounds& w = Record.WorldBounds;
        // Just below 2^127 (about 1.7e38), neighbouring values of 40 significant bits lie 2^87 or
        // about 1.5e26 apart. Rounding can therefore be off by some 0.8e26, and 1e26 is about the
        // smallest tolerance that still passes.
        EXPECT_NEAR(w.XMin.ToDouble(), row.After.XMin, 1e26);
        EXPECT_NEAR(w.XMax.ToDouble(), row.After.XMax, 1e26);
        EXPECT_NEAR(w.YMax.ToDouble(), row.After.YMax, 1e-9);
        EXPECT_NEAR(w.YMin.ToDouble(), row.After.YMin, 1e-9);
        EXPECT_EQ(Record.DataSets.At(0).Points.size(), 2u);
        EXPECT_TRUE(Record.DataLoaded);
    }
}

TEST_F(DataFileLoader, AnAxisThatCannotBePaddedIsToldOnceUntilTheBoundsAreReset)
{
    // Each load pads both axes by a fifth of their width: after some 470 files of 1 2, 3 4
    // neither axis has room for its margin.
    std::size_t whole = 0;
    // Adds each true as 1, so 500 means that every load counted as whole, including those whose
    // axes could no longer be padded.
    for (int i = 0; i < 500; ++i)
        whole += Open(Fixture("two_lines.txt"));
    EXPECT_EQ(whole, 500u);
    const std::vector<std::string> told = Messages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the X and Y axes would reach beyond the range of numbers"), std::string::npos) << told[0];

    // Still told once after New, when the bounds start afresh; an axis not told before is.
    const TempFolder folder;
    const std::string wideY = folder.Write("wide_y.txt", "0 -1.6e38\n1 0\n");
    // Each row lists the files to load and the axes that must be told, in order. In the second row
    // the first file uses up the X axis and the second the Y axis. X still has no room at that
    // second load, but its message must name Y alone, and the third file adds nothing.
    const std::pair<std::vector<std::string>, std::vector<std::string>> rows[] = {
        { { Fixture("margin_beyond_range.txt"), Fixture("two_lines.txt"), Fixture("margin_beyond_range.txt") },
          { "X axis" } },
        { { Fixture("margin_beyond_range.txt"), wideY, Fixture("two_lines.txt") }, { "X axis", "Y axis" } },
    };
    for (const auto& [files, axes] : rows) {
        // Starts each row afresh by the command a user would give rather than by SetUp, because it
        // is this command that must let an axis be told again.
        data::NewCommand(Record, [] {});
        record::ClearCalls();
        for (const std::string& file : files)
            EXPECT_TRUE(Open(file)) << file;
        const std::vector<std::string> texts = Messages();
        ASSERT_EQ(texts.size(), axes.size());
        for (std::size_t i = 0; i < axes.size(); ++i)
            EXPECT_NE(texts[i].find(" the " + axes[i] + " would reach"), std::string::npos) << texts[i];
    }
}

TEST_F(DataFileLoader, PathsInMessagesShowControlBytesEscaped)
{
    // Well-formed UTF-8 is shown as it is unless it encodes a control character, as C2 9B does;
    // incomplete and overlong sequences are escaped byte by byte. The literal with 9b is split in
    // two because a hex escape takes in all the hex digits that follow, and the 2 after it would
    // become part of it.
    const std::pair<std::string, std::string> rows[] = {
        { "esc2\x1b[2J.txt", "esc2\\x1B[2J.txt" },
        { "inv\xff\xfe.txt", "inv\\xFF\\xFE.txt" },
        { "typed\\xFF.txt", "typed\\xFF.txt" },  // as typed: shown alike, kept apart by the data set
        { "csi\xc2\x9b" "2J \x7f", "csi\\xC2\\x9B2J \\x7F" },
        { "caf\xc3\xa9 \xe2\x82\xac.txt", "caf\xc3\xa9 \xe2\x82\xac.txt" },  // well-formed UTF-8 stays
        { "half\xe2\x82.txt", "half\\xE2\\x82.txt" },
        { "overlong\xc0\xaf", "overlong\\xC0\\xAF" },
    };
    for (const auto& [path, shown] : rows) {
        SCOPED_TRACE(shown);
        record::ClearCalls();
        EXPECT_FALSE(Open(path));
        EXPECT_EQ(Messages(), (std::vector<std::string> { "File " + shown + " not found" }));
        // SetUp is not called between these rows, so the list keeps growing and the set of this
        // row is the last one.
        EXPECT_EQ(Record.DataSets.At(Record.DataSets.Count() - 1).Attributes.FilePath, path) << "kept as it is";
    }
    // Shortened between escapes, never inside one.
    const std::string text = data::PaddingMessage(std::string(100, '\x01') + std::string(100, '\x02'),
                                                  data::PadOutcome { data::AxisPadding::NoRoom });
    // Each of the 200 control bytes takes four characters once escaped, 800 in all, so the length
    // has to be limited after escaping and not before.
    EXPECT_LE(text.size(), data::ErrorTextLimit);
    EXPECT_NE(text.find("\\x01...\\x02"), std::string::npos) << text;
}

TEST_F(DataFileLoader, ThePathIsUsedWholeAndInItsCase)
{
    const TempFolder folder;
    folder.Write("data.txt", "1 1\n");  // what a lower-cased path would open instead
    const std::string path = folder.Write(std::string(60, 'D') + "/Plotrax Loader Test/Data.TXT", "1 2\n3 4\n");
    // The part below the temporary folder has 89 characters by itself, so this holds wherever that
    // folder is.
    ASSERT_GT(path.size(), 79u);
    Open(path);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(PointsOf(0), (std::vector<std::pair<double, double>> { { 1, 2 }, { 3, 4 } }));
    EXPECT_EQ(Record.DataSets.At(0).Attributes.FilePath, path);
}

TEST_F(DataFileLoader, LoadsEveryPointOfALongFileInLittleMemory)
{
    // Beyond one read block and beyond the old ceiling of 16380 points. The point list is
    // sized from the first block: the second file's first block is far denser than the rest.
    std::string even;
    for (int i = 0; i < 40000; ++i)
        even += std::to_string(i) + " " + std::to_string(-i) + "\n";
    // The first 300000 lines take 4 bytes a point and the other 100000 take 35, about 4.7 million
    // bytes together. Sized by the density of the start alone, the list would get room for nearly
    // 1.2 million points instead of 400000.
    std::string denseFirst;
    for (int i = 0; i < 300000; ++i)
        denseFirst += "1 2\n";
    for (int i = 0; i < 100000; ++i)
        denseFirst += "123456.789012345 -98765.4321098765\n";
    const std::pair<std::string, std::size_t> rows[] = { { even, 40000 }, { denseFirst, 400000 } };

    const TempFolder folder;
    for (const auto& [bytes, count] : rows) {
        SCOPED_TRACE(count);
        SetUp();
        ASSERT_GT(bytes.size(), data::DataFileBlockBytes / 4);
        Open(folder.Write("long.txt", bytes));
        EXPECT_TRUE(Messages().empty());
        ASSERT_EQ(Record.DataSets.Count(), 1u);
        const data::Points& points = Record.DataSets.At(0).Points;
        ASSERT_EQ(points.size(), count);
        EXPECT_EQ(points.back(), rows[0].second == count
                                     ? (data::DataPoint { Real::FromInt(39999), Real::FromInt(-39999) })
                                     : (data::DataPoint { real::ParseToken("123456.789012345").Value,
                                                          real::ParseToken("-98765.4321098765").Value }));
        // Counts the spare capacity too: the list may hold at most 16 bytes for each point that
        // was really read, so room reserved on a wrong guess has to be given back.
        EXPECT_LE(points.capacity() * sizeof(data::DataPoint), points.size() * 16);
    }
}

// Opening some special files does something by itself, so nothing but a regular file is
// opened at all: the kernel tells a watcher of each open.
TEST_F(DataFileLoader, OnlyRegularFilesAreOpened)
{
    const TempFolder folder;
    const std::string pipe = (folder.Path / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    const std::string link = (folder.Path / "link.txt").string();
    ASSERT_EQ(::symlink(pipe.c_str(), link.c_str()), 0) << std::strerror(errno);
    const std::string regular = folder.Write("regular.txt", "1 2\n");
    // The link leads to the pipe. Both the watch and the reader follow it, so the row shows that
    // the kind of file is judged at the link's target and not by its name ending in .txt.
    const std::pair<std::string, bool> rows[] = {
        { pipe, false }, { link, false }, { folder.Path.string(), false }, { regular, true } };
    for (const auto& [path, opens] : rows) {
        SCOPED_TRACE(path);
        // Non-blocking, because in three of the four rows no event is expected and a plain read
        // would wait for one without end. With nothing to report, read returns -1, which the test
        // below takes as no open.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0) << std::strerror(errno);
        // The watch must be in place before ReadDataFile runs, since only opens after this point
        // are reported. Asking for a file's status does not count as an open, so the reader may
        // look at the kind of file first.
        ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0) << std::strerror(errno);
        data::Points points;
        EXPECT_EQ(data::ReadDataFile(path, points).Opened, opens);
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        EXPECT_EQ(got > 0, opens) << "an open was seen";
        ::close(watch);
    }
}

// The file is read as it was when it was opened: what is added meanwhile is left out, and
// a file cut short meanwhile says so and keeps the points before the cut.
TEST(DataFile, ReadsTheSizeSeenAtOpen)
{
    const TempFolder folder;
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += std::to_string(i) + " " + std::to_string(i % 10) + "\n";
    ASSERT_GT(bytes.size(), 2 * data::DataFileBlockBytes);
    const std::string path = folder.Write("growing.txt", bytes);
    struct Row {
        const char* Name;
        std::size_t SizeAfterOpen;
        data::ReadProblem Problem;
        std::size_t Points;
    };
    // Cut inside the 100000th line ("99999 9"), so its cut token is left out with it.
    const std::size_t cut = bytes.find("\n99999 9\n") + 4;
    const Row rows[] = {
        { "Grown", bytes.size() * 3, data::ReadProblem::None, 300000 },
        { "CutShort", cut, data::ReadProblem::Truncated, 99999 },
        { "Emptied", 0, data::ReadProblem::Truncated, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Written anew for each row, since the row before left the file longer or shorter.
        std::ofstream(path, std::ios::binary) << bytes;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat atOpen {};
        // The size is taken before the file is changed and handed to the reader below. The
        // descriptor stays on the same file, so it sees the change while the size given still
        // tells of the state at opening.
        ASSERT_EQ(::fstat(fd, &atOpen), 0);
        if (row.SizeAfterOpen > bytes.size()) {
            std::ofstream grow(path, std::ios::binary | std::ios::app);
            for (std::size_t added = bytes.size(); added < row.SizeAfterOpen; added += bytes.size())
                grow << bytes;
        } else {
            ASSERT_EQ(::truncate(path.c_str(), off_t(row.SizeAfterOpen)), 0);
        }
        data::Points points;
        const data::ReadOutcome outcome = data::ReadOpenDataFile(fd, std::uint64_t(atOpen.st_size), points);
        ::close(fd);
        EXPECT_EQ(outcome.Problem, row.Problem);
        ASSERT_EQ(points.size(), row.Points);
        if (row.Points > 0) {
            // Point n is n and its last digit, so the last of 99999 points must be 99998 8. A
            // wrong point at the cut would show here even if the count were right.
            EXPECT_EQ(points.back(), (data::DataPoint { Real::FromInt(int(row.Points) - 1),
                                                        Real::FromInt(int(row.Points - 1) % 10) }));
        }
        // BytesRead is where the file really ended and BytesAtOpen where it should have; the
        // message gives both, so they must not be mixed up.
        if (row.Problem == data::ReadProblem::Truncated) {
            EXPECT_EQ(outcome.BytesRead, row.SizeAfterOpen);
            EXPECT_EQ(outcome.BytesAtOpen, bytes.size());
            EXPECT_EQ(data::ReadProblemMessage("f.txt", outcome, row.Points),
                      "Reading file f.txt ended after " + std::to_string(row.SizeAfterOpen) + " of its " +
                          std::to_string(bytes.size()) + " bytes: it was cut short while it was read." +
                          (row.Points ? " The 99999 points read so far were loaded." : " No points were loaded from it."));
        }
    }
}

// A file of several large blocks: each is read while the one before is parsed, on the
// reader's threads, and what comes of it is what one thread reading the same bytes in order
// gives, the bad token in the last block and its line included.
TEST(DataFile, ReadsManyLargeBlocksAsInOrder)
{
    const TempFolder folder;
    std::string bytes;
    // Every seventh pair is split over two lines with a CR LF between its values, so line counts
    // and pair counts drift apart. A reader that works on blocks separately has to carry a half
    // pair and the line number across each border correctly.
    for (int i = 0; bytes.size() < 2 * data::DataFileLargeBlockBytes + data::DataFileBlockBytes; ++i)
        bytes += std::to_string(i % 1000) + (i % 7 == 0 ? "\r\n" : " ") + std::to_string(i % 13 - 6) + "\n";
    const std::size_t whole = bytes.size();
    // The bad token x8 comes after a 7 that already waits for its partner, so that 7 must not
    // become a point. Taking the bytes up to `whole` gives the same file without this ending.
    bytes += "5 6\n7 x8 9\n";
    for (const std::size_t size : { whole, bytes.size() }) {
        SCOPED_TRACE(size);
        const std::string path = folder.Write("large.txt", bytes.substr(0, size));
        data::Points inOrder;
        data::DataFileReader reader(inOrder);
        // One thread fed all the bytes at once gives the result to measure by. Finish is called
        // only when Feed returns true, as a bad token has already settled the outcome.
        reader.SetThreads(1);
        if (reader.Feed(std::string_view(bytes).substr(0, size)))
            reader.Finish();
        data::Points points;
        const data::DataFileResult result = data::ReadDataFile(path, points);
        EXPECT_TRUE(result.Opened);
        // Compares the whole outcome and not just the kind of problem, so the line and the text of
        // the token must agree with those of the single thread.
        EXPECT_EQ(result.Outcome, reader.Outcome());
        EXPECT_EQ(result.Outcome.Problem, size == whole ? data::ReadProblem::None : data::ReadProblem::BadToken);
        EXPECT_TRUE(points == inOrder) << points.size() << " points against " << inOrder.size();
    }
}

// The kernel's attribute files claim a size of a whole page and hold a few bytes: that is
// their end, not a cut.
TEST_F(DataFileLoader, AFileHoldingLessThanItsSizeSaysIsReadWhole)
{
    const char* attribute = "/sys/class/net/lo/mtu";
    struct stat status {};
    // Depends on the system the test runs on: without this file, or where it claims another size,
    // the case cannot be set up and the test is skipped rather than failed.
    if (::stat(attribute, &status) != 0 || status.st_size != 4096)
        GTEST_SKIP() << attribute << " is not a kernel attribute of a page's size here";
    // The file holds a single number. A value without a partner makes no point and no complaint,
    // so the load still counts as whole.
    EXPECT_TRUE(Open(attribute));
    EXPECT_EQ(Messages(), std::vector<std::string> {});
}

TEST_F(DataFileLoader, AReadErrorNamesTheSystemsReason)
{
    // Opening works; reading at offset 0 of the own address space fails with EIO.
    EXPECT_FALSE(Open("/proc/self/mem"));
    EXPECT_EQ(Messages(), (std::vector<std::string> { "Reading file /proc/self/mem failed: " +
                                                      std::string(std::strerror(EIO)) +
                                                      ". No points were loaded from it." }));
    // A read error comes after a successful open, so the file counts as loaded and is repainted
    // although it gave no points. That differs from a file that could not be opened.
    EXPECT_TRUE(Record.DataLoaded);
    EXPECT_EQ(Repaints(), 1u);
}

TEST_F(DataFileLoader, TheExampleFilesLoadWhole)
{
    const std::pair<const char*, std::size_t> rows[] = {
        { "smooth_curve.txt", 81 }, { "noisy_measurement.txt", 60 }, { "zigzag.txt", 24 } };
    // All three go into one record, so the data sets lie in the order of the rows and the index
    // below serves for both.
    for (const auto& [file, points] : rows)
        Open(std::string(PLOTRAX_EXAMPLES) + "/" + file);
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(Record.DataSets.Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Record.DataSets.At(i).Points.size(), rows[i].second) << rows[i].first;
}

TEST_F(DataFileLoader, AFullListGetsAMessageAndNothingIsRead)
{
    // Fills the list directly with empty sets, which leaves DataLoaded and the bounds as SetUp
    // made them; any change seen below comes from OpenDataSet.
    for (std::size_t i = 0; i < data::DataSets::MaxEntries; ++i)
        ASSERT_TRUE(Record.DataSets.Append(std::make_unique<data::DataSet>(data::Points {}, "RED", "BOTH", "*.*")));
    // A full list is reported before the dialog's answer matters: accepted or cancelled, the
    // result is NotRead with the same message, because a cancel would need room for its empty set
    // as well.
    for (bool accepted : { true, false }) {
        record::ClearCalls();
        Record.FilePathBuffer = Fixture("two_lines.txt");
        EXPECT_EQ(data::OpenDataSet(Record, accepted), data::LoadResult::NotRead);
        EXPECT_EQ(Messages(), (std::vector<std::string> {
                                  "There are already 16380 data sets, the most there can be: no further one is added." }));
        EXPECT_EQ(Repaints(), 0u);
        EXPECT_EQ(Record.DataSets.Count(), data::DataSets::MaxEntries);
        EXPECT_FALSE(Record.DataLoaded);
        EXPECT_EQ(Record.WorldBounds, data::WorldBounds {});
    }
}

TEST(DataFileMessages, ALongPathIsShortenedInItsMiddleSoTheReasonShows)
{
    const std::string path = "/home/ann/" + std::string(300, 'd') + "/run3.txt";
    data::ReadOutcome outcome;
    outcome.Problem = data::ReadProblem::BadToken;
    outcome.TokenError = real::ParseError::Syntax;
    outcome.Line = 12;
    outcome.Token = "abc";
    outcome.TokenLength = 3;
    const std::string text = data::ReadProblemMessage(path, outcome, 11);
    EXPECT_LE(text.size(), data::ErrorTextLimit);
    EXPECT_EQ(text.rfind("Line 12 of file /home/ann/ddd", 0), 0u) << text;
    EXPECT_NE(text.find("ddd...ddd"), std::string::npos) << text;
    const std::string end = "ddd/run3.txt: \"abc\" is not a number. The 11 points before it were loaded.";
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
}

TEST(DataFileMessages, StandardInputIsNamedAsSuch)
{
    data::ReadOutcome token;
    token.Problem = data::ReadProblem::BadToken;
    token.TokenError = real::ParseError::Syntax;
    token.Line = 3;
    token.Token = "x";
    token.TokenLength = 1;
    data::ReadOutcome failed;
    failed.Problem = data::ReadProblem::ReadFailed;
    failed.SystemError = EBADF;
    // Without a number of points the message ends after the problem and says nothing of what was
    // loaded.
    EXPECT_EQ(data::ReadProblemMessage("-", token, std::nullopt), "Line 3 of standard input: \"x\" is not a number.");
    EXPECT_EQ(data::ReadProblemMessage("-", failed, std::nullopt), "Reading standard input failed: Bad file descriptor.");
    // Only the bare "-" stands for standard input. A file of that name can still be given as ./-
    // and is then named as a file.
    EXPECT_EQ(data::ReadProblemMessage("./-", failed, std::nullopt), "Reading file ./- failed: Bad file descriptor.");
    EXPECT_EQ(data::PaddingMessage("-", { data::AxisPadding::NoRoom, data::AxisPadding::Padded }),
        "With standard input the X axis would reach beyond the range of numbers (about 1.7E+38): it is shown without a margin.");
}

TEST(DataFileMessages, TokensShowUnprintableBytesAndAreCut)
{
    // What is shown holds at most 32 bytes before the dots, counted after escaping. With 31
    // letters in front, an escape of four characters or a two-byte letter no longer fits and is
    // left out whole; with 30, the two-byte letter fits exactly and no dots are needed. E2 80 AE
    // is well-formed but reverses the direction of text, so it is escaped like a control
    // character.
    const std::pair<std::string, std::string> rows[] = {
        { "12abc", "12abc" },
        { "\x7f\xff", "\\x7F\\xFF" },
        { "\\xFF", "\\xFF" },  // typed: shown as the byte above is
        { "a\"b\\c", "a\"b\\c" },
        { "1.5\xe2\x80\xae", "1.5\\xE2\\x80\\xAE" },
        { std::string(31, 'a') + "\x01", std::string(31, 'a') + "..." },  // an escape is not cut
        { std::string(40, 'a'), std::string(32, 'a') + "..." },
        { std::string(30, 'a') + "\xc3\xa9", std::string(30, 'a') + "\xc3\xa9" },
        { std::string(31, 'a') + "\xc3\xa9", std::string(31, 'a') + "..." },  // a character is not cut
    };
    for (const auto& [token, shown] : rows)
        EXPECT_EQ(data::ShownToken(token, token.size()), shown);
    // The second argument is the token's full length, which may exceed the text kept of it. Here 4
    // of 100 bytes are at hand, so the dots appear although the text itself is short.
    EXPECT_EQ(data::ShownToken("1234", 100), "1234...");
}

}  // namespace
