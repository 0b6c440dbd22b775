// The one command-line reader behind both the window and the export tool.

#include "app/CommandLineTool.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::CommandLine;
using app::ParseCommandLine;

// Runs the parser on an argument list shaped like that of main: a program name in front and a null
// pointer behind that the count leaves out. The pointers are taken only after the insert, which
// may move the strings. These strings die when the function returns, so the CommandLine must hold
// copies of whatever it keeps.
CommandLine Parse(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "plotrax");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return ParseCommandLine(int(arguments.size()), argv.data());
}

TEST(CommandLine, WindowGetsTheFilesInOrder)
{
    // A lone - counts as a file, not an option. The first -- ends the options and is dropped;
    // everything after it is a file, even a second -- or a mistyped option. So --follow after --
    // names a file and leaves Follow false.
    const struct {
        std::vector<std::string> Arguments;
        std::vector<std::string> Files;
        // The default lets rows that do not ask for following leave it out.
        bool Follow = false;
    } cases[] = {
        { {}, {} },
        { { "a.txt", "dir/b.txt" }, { "a.txt", "dir/b.txt" } },
        { { "-", "a.txt" }, { "-", "a.txt" } },
        { { "a.txt", "--", "-dash.txt", "--", "--help", "--sise" }, { "a.txt", "-dash.txt", "--", "--help", "--sise" } },
        { { "a.txt", "--follow", "-" }, { "a.txt", "-" }, true },
        { { "--", "--follow" }, { "--follow" }, false },
    };
    for (const auto& c : cases) {
        CommandLine line = Parse(c.Arguments);
        EXPECT_EQ(line.What, CommandLine::Kind::Window) << line.Problem;
        EXPECT_EQ(line.Files, c.Files);
        EXPECT_EQ(line.Follow, c.Follow);
    }
}

TEST(CommandLine, ExportGetsItsPictureSizeAndFiles)
{
    // Mixes both ways of giving a value, --size=... and --scale 1.25, takes a capital X in the
    // size, and puts files before, between and after the options to show that their order
    // survives.
    CommandLine line = Parse({ "a.txt", "--size=320X200", "--export", "out.svg", "--scale", "1.25", "-", "--", "--b.txt" });
    // Stops here if the kind is wrong, as the fields below mean something only for an export.
    ASSERT_EQ(line.What, CommandLine::Kind::Export) << line.Problem;
    EXPECT_EQ(line.Output, "out.svg");
    EXPECT_EQ(line.Width, 320);
    EXPECT_EQ(line.Height, 200);
    EXPECT_EQ(line.Scale, 1.25);
    EXPECT_EQ(line.Files, (std::vector<std::string> { "a.txt", "-", "--b.txt" }));

    // The limits apply to the scaled picture, and these two touch both ends: 2 * 0.5 = 1 and 2 *
    // 16383.5 = 32767 pixels a side. A scale without a leading digit is accepted.
    for (const char* scale : { "--scale=.5", "--scale=16383.5" }) {
        CommandLine scaled = Parse({ "--export", "out.png", "--size", "2x2", scale });
        EXPECT_EQ(scaled.What, CommandLine::Kind::Export) << scale << ": " << scaled.Problem;
    }

    // With only --export given, the size is 800x600, the scale 1 and the file list empty, and the
    // ending is accepted in capitals.
    CommandLine plain = Parse({ "--export=out.PDF" });
    ASSERT_EQ(plain.What, CommandLine::Kind::Export) << plain.Problem;
    EXPECT_EQ(plain.Output, "out.PDF");
    EXPECT_EQ(plain.Width, 800);
    EXPECT_EQ(plain.Height, 600);
    EXPECT_EQ(plain.Scale, 1);
    EXPECT_TRUE(plain.Files.empty());
}

// Each file with the names it gets, "path COLOR STYLE", "-" for a name not given.
std::vector<std::string> LooksOf(const CommandLine& line)
{
    // Files and Looks are parallel lists, so entry i of one belongs to entry i of the other.
    std::vector<std::string> looks;
    // Does not stop the function when the lengths differ, so the loop below checks both sizes
    // before it indexes.
    EXPECT_EQ(line.Looks.size(), line.Files.size());
    for (std::size_t i = 0; i < line.Files.size() && i < line.Looks.size(); ++i) {
        const auto name = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
        looks.push_back(line.Files[i] + " " + name(line.Looks[i].ColorName) + " " + name(line.Looks[i].StyleName));
    }
    return looks;
}

// The colour and style are names of the string table, matched whole and case by case,
// and reach the files after them up to the next of their kind, in both modes; one after
// the last file reaches every file when it is the only one of its kind. Without them the
// files get what File Open gives.
TEST(CommandLine, StyleAndColourNameTheLookOfTheFilesAfterThem)
{
    // Colour and style are followed separately. In the row with CYAN, RED and BLUE, each colour
    // holds until the next one, POINTS starts after - has passed, and the last --color comes after
    // --, so it is a file and gets BLUE POINTS. In the row ending with GREEN, the single colour
    // reaches back to a.txt, while LINE, which has a file after it, covers b.txt alone.
    const struct {
        std::vector<std::string> Arguments;
        std::vector<std::string> Looks;
    } cases[] = {
        { { "a.txt" }, { "a.txt - -" } },
        { { "--style", "LINE", "a.txt" }, { "a.txt - LINE" } },
        { { "--color=LT. BLUE", "--style=POINTS", "a.txt" }, { "a.txt LT. BLUE POINTS" } },
        { { "--export", "o.png", "--color", "AQUAMARINE", "--style", "BOTH", "a.txt" }, { "a.txt AQUAMARINE BOTH" } },
        { { "a.txt", "--color", "BLUE", "b.txt", "c.txt", "--style", "LINE", "d.txt" },
            { "a.txt - -", "b.txt BLUE -", "c.txt BLUE -", "d.txt BLUE LINE" } },
        { { "--color", "CYAN", "a.txt", "--color", "RED", "-", "--style", "POINTS", "--color", "BLUE", "--", "--color" },
            { "a.txt CYAN -", "- RED -", "--color BLUE POINTS" } },
        // The only one of its kind, after the last file: every file, also the ones before
        // another option's first.
        { { "a.txt", "b.txt", "--color", "BLUE" }, { "a.txt BLUE -", "b.txt BLUE -" } },
        { { "a.txt", "--style", "LINE", "b.txt", "--color", "GREEN" }, { "a.txt GREEN -", "b.txt GREEN LINE" } },
        { { "--export", "o.svg", "a.txt", "--style=POINTS", "--color=PURPLE" }, { "a.txt PURPLE POINTS" } },
        { { "--color", "BLUE" }, {} },
    };
    for (const auto& c : cases) {
        CommandLine line = Parse(c.Arguments);
        // The last argument labels the row in a failure, which works because no row has an empty
        // argument list.
        SCOPED_TRACE(c.Arguments.back());
        EXPECT_NE(line.What, CommandLine::Kind::Invalid) << line.Problem;
        EXPECT_EQ(LooksOf(line), c.Looks);
        // Naming a colour must not switch on cycling; only --colors does that.
        EXPECT_FALSE(line.CycleColors);
    }
    EXPECT_TRUE(Parse({ "--colors", "cycle", "a.txt" }).CycleColors);
    EXPECT_TRUE(Parse({ "--export", "o.png", "--colors=cycle" }).CycleColors);
}

// The format of a picture comes from --format, else from the ending of its name; standard
// output is a PNG unless --format names another.
TEST(CommandLine, FormatNamesThePictureFormat)
{
    using platform::PictureFormat;
    // In the row --format=PDF --export=- - the first - is standard output and the second a file to
    // read, and --format may come before --export. The name graph has no ending and is accepted
    // only because --format decides, and for graph.png the option outranks the ending.
    const struct {
        std::vector<std::string> Arguments;
        PictureFormat Format;
    } cases[] = {
        { { "--export", "out.svg" }, PictureFormat::Svg },
        { { "--export", "out.PDF" }, PictureFormat::Pdf },
        { { "--export", "-" }, PictureFormat::Png },
        { { "--export", "-", "--format", "svg" }, PictureFormat::Svg },
        { { "--format=PDF", "--export=-", "-" }, PictureFormat::Pdf },
        { { "--export", "graph", "--format", "svg" }, PictureFormat::Svg },
        { { "--export", "graph.png", "--format", "pdf" }, PictureFormat::Pdf },
    };
    for (const auto& c : cases) {
        CommandLine line = Parse(c.Arguments);
        // Safe to index, since each row has at least two arguments.
        SCOPED_TRACE(c.Arguments[1]);
        ASSERT_EQ(line.What, CommandLine::Kind::Export) << line.Problem;
        EXPECT_EQ(line.Format, c.Format);
    }
}

// The reader options reach both modes; --separator and --columns make the files tables.
TEST(CommandLine, ReaderOptionsSayHowTheFilesAreRead)
{
    using O = data::ReaderOptions;
    // PlainFormat rows leave the file in the plain format with lines to skip and comment
    // characters; TableOf rows expect a table, even where only the columns are given and the
    // separator stays empty. The argument \t is two characters, a backslash and a t, and must
    // arrive as one tab. 18446744073709551615 is 2^64 - 1, the largest count accepted.
    const struct {
        std::vector<std::string> Arguments;
        O Reader;
    } cases[] = {
        { { "a.txt" }, O {} },
        { { "--skip", "3", "a.txt" }, O::PlainFormat(3) },
        { { "--skip=0", "--comment", "#%", "a.txt" }, O::PlainFormat(0, "#%") },
        { { "--separator", ",", "a.txt" }, O::TableOf(",") },
        { { "--separator=\\t;", "a.txt" }, O::TableOf("\t;") },
        { { "--columns", "0,7", "a.txt" }, O::TableOf("", 0, 7) },
        { { "--export", "o.png", "--columns=3,5", "--separator", " ", "--skip", "18446744073709551615", "a.txt" },
          O::TableOf(" ", 3, 5, 18446744073709551615u) },
    };
    for (const auto& c : cases) {
        CommandLine line = Parse(c.Arguments);
        SCOPED_TRACE(c.Arguments.front());
        EXPECT_NE(line.What, CommandLine::Kind::Invalid) << line.Problem;
        // Compares the whole set of options, so a setting that no argument touched must still have
        // its default.
        EXPECT_EQ(line.Reader, c.Reader);
        EXPECT_EQ(line.Files, std::vector<std::string> { "a.txt" });
    }
}

TEST(CommandLine, HelpOrVersionWinsBeforeTheEndOfTheOptions)
{
    // The first of the two requests on the line decides, so --version --help asks for the version.
    // Either one also beats mistakes that stand before it, such as --frobnicate, which means that
    // a parser must look for them before it reports a problem. After -- they are ordinary file
    // names.
    const struct {
        std::vector<std::string> Arguments;
        CommandLine::Kind What;
    } cases[] = {
        { { "a.txt", "--frobnicate", "-h" }, CommandLine::Kind::Help },
        { { "--export", "out.png", "--help" }, CommandLine::Kind::Help },
        { { "--sise", "2x2", "--version" }, CommandLine::Kind::Version },
        { { "--version", "--help" }, CommandLine::Kind::Version },
        { { "-h", "--version" }, CommandLine::Kind::Help },
        { { "--", "--version" }, CommandLine::Kind::Window },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.Arguments).What, c.What) << c.Arguments.front() << " ... " << c.Arguments.back();
}

// A mistyped option is the same mistake whether or not the line asks for a picture.
TEST(CommandLine, RefusesTheSameMistakesInBothModes)
{
    // Some rows fix which complaint comes first: a bare --size lacks a value before it lacks
    // --export. Others mark a limit: 32768 pixels is one too many, and 18446744073709551616 is
    // 2^64, one above the largest count of lines. The message about exponents appears only for a
    // complete one such as 1e2 or .5E+1, while e and 1e get the general text. A - after -- is
    // still standard input, so it counts toward the single read.
    const struct {
        std::vector<std::string> Arguments;
        // Only a part of the message. Rows that stop after wants check which option is blamed, not
        // the exact wording, while longer ones fix the advice given to the user.
        const char* Says;
    } cases[] = {
        { { "--sise", "2x2" }, "unknown option --sise" },
        { { "--export", "out.png", "--sise", "2x2" }, "unknown option --sise" },
        { { "a.txt", "-x" }, "unknown option -x" },
        { { "--export", "out.png", "-x" }, "unknown option -x" },
        { { "--size", "2x2", "a.txt" }, "--size needs --export" },
        { { "--size" }, "--size needs a value" },
        { { "--export" }, "--export needs a value" },
        { { "--export", "out.bmp" }, "must end in .png, .svg or .pdf, or --format must name its format" },
        { { "--export", "out" }, ".png, .svg or .pdf" },
        { { "--format", "svg", "a.txt" }, "--format needs --export" },
        { { "--export", "-", "--format", "jpeg" }, "--format wants png, svg or pdf, not jpeg" },
        { { "--export", "-", "--format", ".svg" }, "--format wants" },
        { { "--export", "-", "--format", "svg", "--format=svg" }, "--format given twice" },
        { { "--colors", "all", "a.txt" }, "--colors wants cycle, not all" },
        { { "--colors", "cycle", "--colors", "cycle" }, "--colors given twice" },
        { { "--export", "a.png", "--export=b.png" }, "--export given twice" },
        { { "--export", "a.png", "--size", "1x1", "--size=2x2" }, "--size given twice" },
        { { "--export", "a.png", "--size", "1x32768" }, "--size wants" },
        { { "--export", "a.png", "--size", "+1x1" }, "--size wants" },
        { { "--export", "a.png", "--size", "x1" }, "--size wants" },
        { { "--scale", "2", "a.txt" }, "--scale needs --export" },
        { { "--export", "a.png", "--scale", "2", "--scale=2" }, "--scale given twice" },
        { { "--export", "a.png", "--scale", "0" }, "--scale wants a number above 0" },
        { { "--export", "a.png", "--scale", "-1" }, "--scale wants" },
        { { "--export", "a.png", "--scale", "." }, "--scale wants" },
        { { "--export", "a.png", "--scale", "1e2" }, "--scale wants a decimal number such as 1.5, without an exponent: 1e2" },
        { { "--export", "a.png", "--scale", "1e-9" }, "--scale wants a decimal number such as 1.5, without an exponent: 1e-9" },
        { { "--export", "a.png", "--scale", ".5E+1" }, "without an exponent: .5E+1" },
        { { "--export", "a.png", "--scale", "e" }, "--scale wants a number above 0 such as 2 or 1.5, not e" },
        { { "--export", "a.png", "--scale", "1e" }, "--scale wants a number above 0 such as 2 or 1.5, not 1e" },
        { { "--export", "a.png", "--scale", "inf" }, "--scale wants" },
        { { "--export", "a.png", "--scale", "1,5" }, "--scale wants" },
        { { "--export", "a.png", "--size", "16384x2", "--scale", "2" }, "--scale 2 does not fit the 16384x2 picture" },
        { { "--export", "a.png", "--scale", "0.0001" }, "--scale 0.0001 does not fit the 800x600 picture" },
        { { "-", "a.txt", "-" }, "standard input (-) can be read only once" },
        { { "--export", "a.png", "-", "--", "-" }, "standard input (-) can be read only once" },
        { { "--style", "line" }, "--style wants LINE, POINTS or BOTH, not line" },
        { { "--export", "a.png", "--style=DOTS" }, "--style wants" },
        { { "--color", "LT." }, "--color wants" },
        { { "--export", "a.png", "--color", "red" }, "--color wants" },
        // One that no file follows, when another of its kind is given too.
        { { "--style", "LINE", "--style=BOTH" }, "--style applies to no file" },
        { { "--color", "RED", "--color", "RED" }, "--color applies to no file" },
        { { "--color", "RED", "a.txt", "--color", "BLUE" }, "--color applies to no file" },
        { { "--style", "LINE", "a.txt", "--export", "a.png", "--style", "POINTS" }, "--style applies to no file" },
        { { "--color", "RED", "--color", "BLUE", "a.txt" }, "--color applies to no file" },
        { { "--color", "RED", "--style", "LINE", "--color", "BLUE", "a.txt" }, "--color applies to no file" },
        { { "--color" }, "--color needs a value" },
        { { "--follow", "a.txt", "--follow" }, "--follow given twice" },
        { { "--export", "a.png", "--follow", "a.txt" }, "--follow needs the window" },
        { { "--skip", "-1" }, "--skip wants a number of lines, 0 or more, not -1" },
        { { "--export", "a.png", "--skip", "x" }, "--skip wants" },
        { { "--skip", "1", "--skip=2" }, "--skip given twice" },
        { { "--skip", "18446744073709551616" }, "--skip wants" },
        { { "--skip" }, "--skip needs a value" },
        { { "--comment", "" }, "--comment wants" },
        { { "--comment", "# " }, "--comment wants" },
        { { "--separator", "" }, "--separator wants" },
        { { "--separator", "\"" }, "--separator wants" },
        { { "--comment", "#,", "--separator", ";," }, "--comment and --separator both name the character ," },
        { { "--columns", "0,0" }, "--columns wants X,Y" },
        { { "--columns", "1" }, "--columns wants" },
        { { "--columns", "x,y" }, "--columns wants" },
        { { "--columns", "-1,2" }, "--columns wants" },
        { { "--columns", "1,-2" }, "--columns wants" },
        { { "--columns", "1,2,3" }, "--columns wants" },
        { { "--export", "a.png", "--columns", " 1,2" }, "--columns wants" },
        { { "--columns", "1,2", "--columns=1,3" }, "--columns given twice" },
    };
    // A name that no file follows is refused as soon as another of its kind is present, even if
    // that one repeats the same value, because the user's intention is then unclear. A single
    // trailing name is accepted, as the look test shows.
    for (const auto& c : cases) {
        CommandLine line = Parse(c.Arguments);
        // The expected text labels the row, so a failure shows which mistake was not caught.
        SCOPED_TRACE(c.Says);
        // Does not stop at a mismatch, so the message is still compared and printed and the
        // remaining rows run.
        EXPECT_EQ(line.What, CommandLine::Kind::Invalid);
        EXPECT_NE(line.Problem.find(c.Says), std::string::npos) << line.Problem;
    }
}

}  // namespace
