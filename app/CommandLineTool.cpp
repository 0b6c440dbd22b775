/*
 * Turns the command line into a checked CommandLine and carries out the runs that need no window.
 * Parsing goes through the arguments from left to right, then checks what depends on several
 * options, and the first problem found ends it. An export guards its output, loads the data files
 * into one record, gives each data set its look, draws the record into a picture device and writes
 * it by deleting that device. Messages to standard error go through one function, which remembers
 * a line that was lost, so that the exit status can tell of it.
 */
#include "app/CommandLineTool.hpp"

#include "data/DataFile.hpp"
#include "data/DataFileLoader.hpp"
#include "data/PlotRecord.hpp"
#include "data/ReadProgress.hpp"
#include "platform/FileDC.hpp"
#include "platform/Headless.hpp"
#include "platform/PictureFile.hpp"
#include "platform/Printer.hpp"
#include "platform/Resources.hpp"
#include "plot/DrawGraph.hpp"
#include "resources/PlotraxResources.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <cstring>
#include <iostream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitBadArguments = 2;

// The limits, defaults, names and exit statuses in this text are written out by hand. The code
// takes them from CommandLine's defaults, LargestFileExtent, the string table and the Exit
// constants, so a change there has to be made here too.
constexpr std::string_view HelpText =
    "Usage: plotrax [--follow] [--colors cycle] [READING...]\n"
    "               [[--style STYLE] [--color NAME] FILE...]...\n"
    "       plotrax --export OUT [--format FORMAT] [--size WxH] [--scale F]\n"
    "               [--colors cycle] [READING...]\n"
    "               [[--style STYLE] [--color NAME] FILE...]...\n"
    "       plotrax --help\n"
    "       plotrax --version\n"
    "\n"
    "Without options Plotrax opens its window and loads the data files named, in order.\n"
    "A FILE named - is read from standard input, to its end; it can be given once\n"
    "(name a file called - as ./-).\n"
    "\n"
    "  --export OUT  Draw the graph into the picture file OUT instead of opening a window.\n"
    "                The data files are loaded in order, exactly as File Open loads them;\n"
    "                their messages go to standard error. The ending of OUT, or --format,\n"
    "                chooses the format: .png, .svg or .pdf. No display is needed. On\n"
    "                success the exit status is 0 and nothing is printed, but for a warning\n"
    "                when the bounds are too wide to get their margin. A file that cannot\n"
    "                be loaded whole or a picture that cannot be written gives a message on\n"
    "                standard error, no picture and exit status 1; bad arguments give exit\n"
    "                status 2, and so does a picture file that is one of the data files.\n"
    "                In an SVG the labels are text in the font family sans-serif and\n"
    "                the lines are vector shapes.\n"
    "                OUT - writes the picture to standard output, which then holds nothing\n"
    "                else; it must not be a terminal (exit status 2):\n"
    "                  plotrax --export - data.txt | xclip -selection clipboard -t image/png\n"
    "  --format FORMAT  png, svg or pdf: the picture's format, whatever the ending of OUT.\n"
    "                Default: the ending of OUT, and png for standard output:\n"
    "                  plotrax --export - --format svg data.txt > graph.svg\n"
    "  --size WxH    The size of the picture in units of 1/96 inch, each 1 to 32767:\n"
    "                pixels of a PNG at scale 1, px of an SVG, 0.75 pt of a PDF (so\n"
    "                800x600 is a page of 600x450 pt). All three formats give the same\n"
    "                physical size. Default: 800x600.\n"
    "  --scale F     Draw the picture with F times as many device pixels across and down\n"
    "                and a label font F times as large, for print or a HiDPI screen:\n"
    "                the layout and the physical size stay the same. F is a number\n"
    "                above 0 such as 2 or 1.5; each side times F must stay within\n"
    "                32767. Default: 1.\n"
    "  --follow      Follow the data files named as they are written (the window only):\n"
    "                what a file adds is read as it comes, up to its last separator, and\n"
    "                the graph is drawn again, at most ten times a second; a file cut\n"
    "                short, replaced or renamed over is read afresh; a file removed keeps\n"
    "                its points until it is back. The graph is always the one that\n"
    "                loading the files afresh would give. With - standard input is read\n"
    "                as it arrives: tail -f log | plotrax --follow -. New ends all\n"
    "                following; a data set deleted is no longer followed.\n"
    "  --style STYLE How the data files named after it are drawn, up to the next --style,\n"
    "                in the window and in a picture: LINE (the line through the points),\n"
    "                POINTS (a marker on every point) or BOTH. Default: BOTH, as File Open\n"
    "                gives.\n"
    "  --color NAME  The colour of the data files named after it, up to the next --color:\n"
    "                RED, MAGENTA, \"LT. BLUE\", BROWN, YELLOW, GREEN, AQUAMARINE, CYAN,\n"
    "                PURPLE or BLUE. Default: RED, as File Open gives. Attributes in the\n"
    "                Edit menu changes either afterwards. A --style or --color after the\n"
    "                last file applies to every file when it is the only one of its kind:\n"
    "                  plotrax a.txt --color BLUE b.txt c.txt --style LINE d.txt\n"
    "                draws a.txt red, the others blue, and d.txt without markers.\n"
    "  --colors cycle  Give each new data set with points the next colour, in the order\n"
    "                above (RED first, RED again after BLUE): the files named, and those\n"
    "                of File Open or dropped on the window. A file with a --color of its\n"
    "                own keeps it and takes no turn; New starts again at RED:\n"
    "                  plotrax --colors cycle first.txt second.txt third.txt\n"
    "  --help        Show this text and exit.\n"
    "  --version     Show the program's version and exit.\n"
    "\n"
    "Data files are plain text: numbers separated by blanks, tabs or line ends, paired\n"
    "in file order as X, Y. A byte 26 (Ctrl-Z) ends the data.\n"
    "\n"
    "READING options say how the files named and those of File Open are read:\n"
    "  --skip N      Leave out the first N lines of each file: --skip 1 for a title.\n"
    "  --comment CHARS\n"
    "                From any of these characters to the end of its line, text is no\n"
    "                data: --comment '#' for a logger's notes.\n"
    "  --separator CHARS\n"
    "                Read each file as a table: one point per line, from fields parted\n"
    "                by any of these characters (\\t for a tab), their blanks at both\n"
    "                ends trimmed; a field in double quotes may hold separators and \"\"\n"
    "                for a quote: --separator ','.\n"
    "  --columns X,Y Read each file as a table, X and Y from these columns counted\n"
    "                from 1 (default 1,2); X 0 is the row's number: --columns 3,5.\n"
    "                Without --separator, fields are parted by blanks. A row whose\n"
    "                chosen column is empty or missing is skipped, and the number of\n"
    "                rows skipped is told.\n"
    "A file named .csv or .tsv (in any case) is read as a table without options too:\n"
    "its separator is the first of tab, comma and semicolon found in its first line,\n"
    "and a first row whose chosen columns are not numbers is a header and skipped\n"
    "(--separator and --skip say otherwise): plotrax --export o.png log.csv\n";

// "WxH" with each side 1..LargestFileExtent.
bool ParseSize(std::string_view text, int& width, int& height)
{
    // Splits at the first x only. In "800x600x2" the second side is "600x2", where the number ends
    // before the text does, so the whole size is refused.
    std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return false;
    auto side = [](std::string_view digits, int& value) {
        // from_chars would take a minus sign, so the first character must be a digit. This also
        // refuses an empty side, as in "800x".
        if (digits.empty() || digits.front() < '0' || digits.front() > '9')
            return false;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Three ways to fail: a number too large for int, such as 99999999999, sets error;
        // trailing characters leave end short; and 0 or a side above the limit fails the range.
        // The width may already be stored when the height fails, so a caller must not use either
        // after false.
        return error == std::errc() && end == digits.data() + digits.size() && value >= 1
            && value <= platform::LargestFileExtent;
    };
    return side(text.substr(0, cross), width) && side(text.substr(cross + 1), height);
}

// Whether `name` is the text of one of the string table's entries first..first+count-1.
bool NameOfTable(std::string_view name, platform::UINT first, platform::UINT count)
{
    // The id range keeps other strings of the table from passing as a name. The comparison is
    // exact, so "RED" is found and "red" is not.
    for (const platform::StringEntry& entry : resources::PlotraxResources().Strings)
        if (entry.Id >= first && entry.Id < first + count && entry.Text == name)
            return true;
    return false;
}

// A number above 0 in plain decimals: "2", "1.5", ".5".
bool ParseScale(std::string_view text, double& scale)
{
    // Without a point, find gives npos and whole is the entire text. "1.5" splits into "1" and
    // "5", and ".5" into an empty whole and "5".
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // from_chars alone would also read "inf", "nan" and "-1", so both parts may hold digits only.
    // A lone "." fails because both parts are empty, and "1.2.3" because its fraction "2.3" holds
    // a point.
    if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction))
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale, std::chars_format::fixed);
    // "0" and "0.0" pass the digit check and are refused here by scale > 0; a value outside the
    // range of double sets error.
    return error == std::errc() && end == text.data() + text.size() && scale > 0;
}

// Whether `text` is a number written with an exponent, such as "1e-9" or "2E3".
bool HasExponent(std::string_view text)
{
    // A quick way out for plain decimals. Text such as "hello" gets past it, but then fails in
    // from_chars as no number.
    if (text.find_first_of("eE") == std::string_view::npos)
        return false;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
    // Only invalid_argument counts as no number: "1e999" is out of range for a double, yet it is
    // written with an exponent and is to get the message about exponents.
    return error != std::errc::invalid_argument && end == text.data() + text.size();
}

// The reader options, each of which may be given once.
struct ReaderGiven {
    bool Skip = false;
    bool Comment = false;
    bool Separator = false;
    bool Columns = false;
};

bool IsReaderOption(std::string_view name)
{
    // Must agree with the branches of ParseReaderOption, whose last branch takes any name it has
    // not matched as --columns. A name added only here would be read as a pair of columns.
    return name == "--skip" || name == "--comment" || name == "--separator" || name == "--columns";
}

// A whole number of decimal digits, 0 up to `most`.
template <typename Number>
bool ParseCount(std::string_view text, Number most, Number& value)
{
    // Digits only, so signs and blanks are refused before the conversion.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The value is stored before it is compared with most, so it may have changed when this gives
    // false. With most at the type's maximum the comparison always holds, and only the overflow
    // error limits the number.
    return error == std::errc() && end == text.data() + text.size() && value <= most;
}

// Reads one reader option's value into `options`: the problem, or empty when it is good.
std::string ParseReaderOption(std::string_view name, std::string_view value, data::ReaderOptions& options,
                              ReaderGiven& given)
{
    // Gives the flag's former state and sets it, so the first call for an option gives false and a
    // second one true.
    const auto twice = [&](bool& seen) {
        const bool was = seen;
        seen = true;
        return was;
    };
    if (name == "--skip") {
        if (twice(given.Skip))
            return "--skip given twice";
        // 0 is accepted. The limit is the whole range of 64 bits: 18446744073709551615 passes, and
        // one more overflows and is refused.
        if (!ParseCount(value, std::numeric_limits<std::uint64_t>::max(), options.SkipLines))
            return "--skip wants a number of lines, 0 or more, not " + std::string(value);
    } else if (name == "--comment") {
        if (twice(given.Comment))
            return "--comment given twice";
        // The cast matters where char is signed: bytes from 128 up, as in UTF-8 text, would be
        // negative there and be refused as control characters.
        if (value.empty() || std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; }))
            return "--comment wants the characters that start a comment, none of them a blank or a control "
                   "character, not \"" + std::string(value) + "\"";
        options.CommentChars = value;
    } else if (name == "--separator") {
        if (twice(given.Separator))
            return "--separator given twice";
        // A tab is hard to type: \t stands for it.
        std::string bytes;
        // Copies the value byte by byte, with the two characters \t becoming one tab: the four
        // characters ,\t; give three separators. A backslash before anything else, or at the end,
        // stays a backslash.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value.substr(i, 2) == "\\t") {
                bytes += '\t';
                // Steps over the t, which would otherwise become a separator of its own.
                ++i;
            } else {
                bytes += value[i];
            }
        }
        // These bytes already have a meaning in a table: line ends close a row, a double quote
        // encloses a field, and byte 26 ends the data. It is checked after \t is replaced, on the
        // bytes the reader will get.
        const auto unfit = [](char c) { return c == '\r' || c == '\n' || c == '"' || c == 26 || c == 0; };
        if (bytes.empty() || std::any_of(bytes.begin(), bytes.end(), unfit))
            return "--separator wants the characters between fields, none of them a line end or a double quote, "
                   "not \"" + std::string(value) + "\"";
        options.Separators = bytes;
        // Either of --separator and --columns alone turns on table reading, so the two may come in
        // any order and neither needs the other.
        options.Table = true;
    } else {
        if (twice(given.Columns))
            return "--columns given twice";
        // Only the first comma splits: "1,2,3" leaves "2,3" for Y, which is not all digits and is
        // refused.
        const std::size_t comma = value.find(',');
        int x = 0, y = 0;
        constexpr int most = 1000000;
        // Both columns may go up to most itself. ParseCount accepts 0, which X may have for the
        // row's number; Y may not, hence the separate test y < 1. "3,5" gives x = 3 and y = 5,
        // while "3,0" is refused.
        if (comma == std::string_view::npos || !ParseCount(value.substr(0, comma), most, x)
            || !ParseCount(value.substr(comma + 1), most, y) || y < 1)
            return "--columns wants X,Y: the columns of X and Y counted from 1, such as 1,3 (X may be 0, the "
                   "row's number), not " + std::string(value);
        // Stored only once both numbers are good, so a bad value leaves the columns in options as
        // they were.
        options.XColumn = x;
        options.YColumn = y;
        options.Table = true;
    }
    return {};
}

// One kind of look option, `--color` or `--style`, as the command line gives it: each one
// names the look of the files after it, up to the next one of its kind.
struct LookOption {
    // The member of FileLook that this option sets. It lets one piece of code serve both kinds,
    // ColorName for --color and StyleName for --style.
    std::string FileLook::*Field;
    const char* Name;
    int Count = 0;         // how many were given
    // Starts true so that the first option is not refused for following an unused one, and so that
    // a kind never given passes EndApplies.
    bool Applied = true;   // the last one given has a file after it

    // Takes one more: it is what the next files get. False when the one before it had no
    // file after it, so that it applies to no file.
    bool Given(FileLook& next, std::string_view value)
    {
        // In "--color RED --color BLUE a.txt" the second --color arrives while RED still waits for
        // a file, so it is refused.
        if (!Applied)
            return false;
        // The value stays in next for all later files until another option of the kind replaces
        // it; Applied tells only whether some file has had it yet.
        next.*Field = value;
        ++Count;
        Applied = false;
        return true;
    }

    // At the end of the line: the last one given, when no file follows it, applies to
    // every file if it is the only one of its kind. False when it applies to no file.
    bool EndApplies(const FileLook& next, std::vector<FileLook>& looks) const
    {
        if (Applied)
            return true;
        // With "--style LINE a.txt --style POINTS" the count is 2 and no file follows POINTS, so
        // the line is refused rather than a.txt changed from LINE to POINTS.
        if (Count > 1)
            return false;
        // With "a.txt b.txt --style LINE" both looks get LINE, and their other field is left
        // alone. When no file is named the loop has nothing to do and the option is still
        // accepted.
        for (FileLook& look : looks)
            look.*Field = next.*Field;
        return true;
    }
};

CommandLine Invalid(std::string problem)
{
    // Begins from a new CommandLine, so nothing read before the mistake, such as files or an
    // output, goes along with the problem.
    CommandLine line;
    line.What = CommandLine::Kind::Invalid;
    line.Problem = std::move(problem);
    return line;
}

// The tool's lines on standard error, each "plotrax: " and a text. A line that cannot be
// written (standard error closed, or a full disk) makes the run end with ExitFailed.
bool MessageLost = false;

void Say(std::string_view text)
{
    // The flush makes a failed write show in the test that follows, while this line can still be
    // blamed for it.
    std::cerr << "plotrax: " << text << '\n' << std::flush;
    if (!std::cerr) {
        MessageLost = true;
        // A stream in a failed state drops all further output. Clearing it gives later lines their
        // chance, and MessageLost keeps the failure for the exit status.
        std::cerr.clear();
    }
}

// The loader's messages, without a window to show them in.
class StandardErrorSink final : public data::MessageSink {
public:
    // Goes through Say so that a loader message that is lost counts towards the exit status as the
    // tool's own lines do.
    void Tell(std::string_view text) override { Say(text); }
};

// A path as the tool's lines show it, in the form the loader's messages use.
std::string Shown(std::string_view path) { return data::ShownPath(path); }

// The data file among `files` that is the picture file itself (the same file, by any name),
// if any: writing the picture would destroy it. Standard output counts only when it is a
// regular file: a pipe, a device such as /dev/null or a terminal holds no data to destroy,
// even when standard input is the same one.
const std::string* InputThatIsTheOutput(const CommandLine& line)
{
    // Compares files by device and inode rather than by name: stat follows links, so "a.txt",
    // "./a.txt", a symbolic link and a hard link to it all count as one file.
    struct stat output {};
    if (line.Output == StandardOutputPath) {
        if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode))
            return nullptr;
    } else if (::stat(line.Output.c_str(), &output) != 0) {
        return nullptr;  // not there yet: nothing to destroy
    }
    for (const std::string& file : line.Files) {
        // "-" is standard input, whatever file that is.
        struct stat input {};
        const int found = file == "-" ? ::fstat(STDIN_FILENO, &input) : ::stat(file.c_str(), &input);
        // A data file that cannot be examined is passed over here; loading it comes later and
        // tells what is wrong. The pointer given back points into line.Files and is good only as
        // long as line is.
        if (found == 0 && input.st_dev == output.st_dev && input.st_ino == output.st_ino)
            return &file;
    }
    return nullptr;
}

// Why the picture file of the last DeleteDC could not be written, for "could not write NAME: ".
std::string WriteFailure()
{
    // Reads what the platform noted about the last picture, so it has to be called right after the
    // DeleteDC that failed, before another picture is written. 0 means that there is no system
    // error to put into words.
    const int error = platform::LastFileDCError();
    if (error == 0)
        return "the picture could not be made";
    switch (platform::LastPictureWrite().What) {
    case platform::PictureWrite::ForeignLink:
        return "it is a link that another user made in a shared folder, and it is not followed";
    case platform::PictureWrite::Damaged:
        return std::string(std::strerror(error)) + "; the file is now damaged";
    // These two need no words beyond the system's own, which the last line gives. The switch has
    // no default, so a compiler can point out an outcome added later.
    case platform::PictureWrite::Written:
    case platform::PictureWrite::Failed:
        break;
    }
    return std::strerror(error);
}

// The order limits what a failure can do: the output is checked before anything is read, the
// picture device is made only after every file has loaded, and the picture is written only after
// it has been drawn. Gives the exit status, having told the reason for any failure itself.
// progress may be null.
int Export(const CommandLine& line, char* programName, TerminalProgress* progress)
{
    const bool toStandardOutput = line.Output == StandardOutputPath;
    const std::string target = toStandardOutput ? std::string("standard output") : Shown(line.Output);
    // F_GETFL changes nothing and fails on a closed descriptor, so it serves as a test. A closed
    // output counts as a failed run, a terminal as a bad argument.
    if (toStandardOutput) {
        // Checked before anything is opened, which could otherwise take a closed descriptor 1.
        if (::fcntl(STDOUT_FILENO, F_GETFL) < 0) {
            Say("could not write " + target + ": " + std::strerror(errno));
            return ExitFailed;
        }
        // A picture's bytes would only garble the terminal.
        if (::isatty(STDOUT_FILENO)) {
            Say("standard output is a terminal: send the picture to a file or a pipe, as in "
                "plotrax --export - data.txt > graph.png");
            return ExitBadArguments;
        }
    }
    // Has to come before the picture device is made. It stops "--export g.png g.png", and also
    // "--export - a.txt >> a.txt", where the shell has opened the data file as standard output.
    if (const std::string* file = InputThatIsTheOutput(line)) {
        Say((toStandardOutput ? target : "the picture file " + target) + " is the data file " + Shown(*file) +
            ": drawing it would write over its data");
        return ExitBadArguments;
    }
    platform::StartHeadless(programName);
    // The option checks read the string table directly; the platform is given the resources here,
    // before any file is loaded or drawn.
    platform::RegisterResources(resources::PlotraxResources());
    if (progress != nullptr)
        progress->StartExport();

    StandardErrorSink messages;
    data::PlotRecord record;
    record.Messages = &messages;
    record.ReaderOptions = line.Reader;
    ColorCycle colors(line.CycleColors);
    // All files go into the same record, one after another, so the picture shows them together.
    // The first one that fails ends the run, even when earlier ones were read well.
    for (std::size_t i = 0; i < line.Files.size(); ++i) {
        const std::string& file = line.Files[i];
        record.FilePathBuffer = file;
        // A margin that cannot be added is only a warning: the file's points are all there.
        if (data::OpenDataSet(record, true) != data::LoadResult::ReadWhole) {
            // Any result other than ReadWhole ends up here, so a file read only in part gives no
            // picture either.
            Say("could not load " + (file == data::StandardInputPath ? std::string("standard input") : Shown(file)) +
                "; no picture written");
            return ExitFailed;
        }
        // The set just loaded is the last one in the record. ParseCommandLine makes Looks as long
        // as Files; for a line with fewer looks an empty one stands in. colors is shared by all
        // rounds of the loop, so that the cycle moves on from file to file.
        GiveLook(record.DataSets.At(record.DataSets.Count() - 1), i < line.Looks.size() ? line.Looks[i] : FileLook(),
                 colors);
    }

    platform::HDC dc = toStandardOutput
        ? platform::CreateStandardOutputDC(line.Format, line.Width, line.Height, line.Scale)
        : platform::CreateFileDC(line.Output.c_str(), line.Width, line.Height, line.Scale, line.Format);
    if (dc == nullptr) {
        // The size and format were checked already: only memory can be missing.
        Say("not enough memory for a " + std::to_string(line.Width) + "x" + std::to_string(line.Height) +
            " picture; no picture written");
        return ExitFailed;
    }
    // The same drawing fills the scaled area; its layout comes from the area and the font.
    const platform::RECT area { 0, 0, platform::ScaledExtent(line.Width, line.Scale),
        platform::ScaledExtent(line.Height, line.Scale) };
    if (progress != nullptr)
        progress->Drawing();
    const plot::DrawOutcome outcome = plot::DrawGraphInArea(dc, record, area);
    // Ended before the messages below are written, as both the progress and the messages use
    // standard error.
    if (progress != nullptr)
        progress->EndExport();
    if (outcome == plot::DrawOutcome::OutOfMemory) {
        // DeleteDC would write the picture, so a drawing that was not finished is thrown away with
        // DiscardFileDC instead.
        platform::DiscardFileDC(dc);
        Say("not enough memory to draw the graph; no picture written");
        return ExitFailed;
    }
    // This is where the picture is written, so a full disk or a missing folder shows here and not
    // while drawing.
    if (!platform::DeleteDC(dc)) {
        Say("could not write " + target + ": " + WriteFailure());
        return ExitFailed;
    }
    // The picture may be written and still give status 1: a warning about the margin that could
    // not be shown would otherwise go unnoticed.
    return MessageLost ? ExitFailed : 0;
}

}  // namespace

// Works in three steps: a scan for help and version, a pass that reads options and files in order,
// and checks that need the whole line. Options may come in any order, so a rule that joins two of
// them has to wait for the last step.
CommandLine ParseCommandLine(int argc, char** argv)
{
    // --help or --version anywhere before `--` wins over everything else, even over
    // mistakes; the first of the two counts.
    for (int i = 1; i < argc; ++i) {
        // The scan does not tell options from their values, so "--export --help" shows the help
        // instead of taking --help as the picture's name.
        std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            CommandLine tool;
            tool.What = arg == "--version" ? CommandLine::Kind::Version : CommandLine::Kind::Help;
            return tool;
        }
    }

    CommandLine line;
    bool haveOutput = false;
    bool haveSize = false;
    bool haveScale = false;
    bool haveFormat = false;
    bool haveColors = false;
    // The scale as it was typed, for a message after the loop; the number in line.Scale might
    // print differently. It is a view into argv, which outlives this call.
    std::string_view scaleText;
    bool optionsEnded = false;
    bool haveStandardInput = false;
    ReaderGiven readerGiven;
    FileLook look;  // what the next file named gets
    LookOption colors { &FileLook::ColorName, "--color" };
    LookOption styles { &FileLook::StyleName, "--style" };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        // A lone "-" is a file although it starts like an option, and after "--" even "--size" is
        // a file name.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            if (arg == data::StandardInputPath) {
                // Standard input is read to its end, so a second data set from it would find
                // nothing left.
                if (haveStandardInput)
                    return Invalid("standard input (-) can be read only once");
                haveStandardInput = true;
            }
            line.Files.emplace_back(arg);
            // Pushed together with the file to keep Looks[i] belonging to Files[i]. The look is a
            // copy, so a later --style or --color does not reach back to this file.
            line.Looks.push_back(look);
            // One file uses up both a waiting colour and a waiting style, since its look holds the
            // two.
            colors.Applied = styles.Applied = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Compared with the whole argument, because this option takes no value: "--follow=yes"
        // goes on to the list below and is refused as unknown.
        if (arg == "--follow") {
            if (line.Follow)
                return Invalid("--follow given twice");
            line.Follow = true;
            continue;
        }
        // Splits "--size=800x600" at the first '=', and gives the whole argument when there is
        // none. Only the first one counts, so "--separator==" names '=' as the separator.
        std::string_view name = arg.substr(0, arg.find('='));
        // Each name let through here needs its own branch below, because the final else treats
        // whatever is left as --size.
        if (name != "--export" && name != "--size" && name != "--scale" && name != "--style" && name != "--color"
            && name != "--format" && name != "--colors" && !IsReaderOption(name))
            return Invalid("unknown option " + std::string(arg));
        std::string_view value;
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            // Takes the next argument whatever it looks like, which lets "--export -" work, and
            // moves i past it so that it is not read again as a file or an option.
            value = argv[++i];
        } else {
            return Invalid(std::string(name) + " needs a value");
        }
        if (IsReaderOption(name)) {
            std::string problem = ParseReaderOption(name, value, line.Reader, readerGiven);
            if (!problem.empty())
                return Invalid(std::move(problem));
        } else if (name == "--export") {
            if (haveOutput)
                return Invalid("--export given twice");
            line.Output = value;
            haveOutput = true;
        } else if (name == "--format") {
            if (haveFormat)
                return Invalid("--format given twice");
            line.Format = platform::PictureFormatNamed(value);
            if (line.Format == platform::PictureFormat::None)
                return Invalid("--format wants png, svg or pdf, not " + std::string(value));
            haveFormat = true;
        } else if (name == "--scale") {
            if (haveScale)
                return Invalid("--scale given twice");
            // Asked before ParseScale, which refuses an exponent as well but would answer with the
            // more general message.
            if (HasExponent(value))
                return Invalid("--scale wants a decimal number such as 1.5, without an exponent: " + std::string(value));
            if (!ParseScale(value, line.Scale))
                return Invalid("--scale wants a number above 0 such as 2 or 1.5, not " + std::string(value));
            scaleText = value;
            haveScale = true;
        } else if (name == "--style") {
            // Names are checked against the string table while parsing, so the looks passed on
            // hold either one of its names or nothing.
            if (!NameOfTable(value, resources::StringId::FirstStyleName, resources::StringId::StyleNameCount))
                return Invalid("--style wants LINE, POINTS or BOTH, not " + std::string(value));
            if (!styles.Given(look, value))
                return Invalid("--style applies to no file");
        } else if (name == "--color") {
            if (!NameOfTable(value, resources::StringId::FirstColorName, resources::StringId::ColorNameCount))
                return Invalid("--color wants one of the colour names of Attributes (see --help), not "
                               + std::string(value));
            if (!colors.Given(look, value))
                return Invalid("--color applies to no file");
        } else if (name == "--colors") {
            if (haveColors)
                return Invalid("--colors given twice");
            if (value != "cycle")
                return Invalid("--colors wants cycle, not " + std::string(value));
            line.CycleColors = true;
            haveColors = true;
        } else {
            if (haveSize)
                return Invalid("--size given twice");
            if (!ParseSize(value, line.Width, line.Height))
                return Invalid("--size wants WIDTHxHEIGHT, each 1 to 32767, not " + std::string(value));
            haveSize = true;
        }
    }
    // Waits until after the loop because the two options may come in either order.
    for (const char c : line.Reader.CommentChars)
        if (line.Reader.Separators.find(c) != std::string::npos)
            return Invalid("--comment and --separator both name the character " + std::string(1, c) +
                           ": it cannot start a comment and part fields");
    // Only now is it known that no more files come. This may still change the looks of files
    // already in the line.
    for (LookOption* option : { &colors, &styles }) {
        if (!option->EndApplies(look, line.Looks))
            return Invalid(std::string(option->Name) + " applies to no file");
    }
    // When several of the three are given, the message names the first in this fixed order, not
    // the first typed.
    if (!haveOutput && (haveSize || haveScale || haveFormat))
        return Invalid(std::string(haveSize ? "--size" : haveScale ? "--scale" : "--format") + " needs --export OUT");
    // 800x600 at scale 50 would be 40000x30000, and 40000 is above 32767. The sides alone passed
    // ParseSize, so it is the scale that the message blames.
    if (!platform::FileExtentsFit(line.Width, line.Height, line.Scale))
        return Invalid("--scale " + std::string(scaleText) + " does not fit the " + std::to_string(line.Width) + "x"
            + std::to_string(line.Height) + " picture: each side times the scale must come to 1 to 32767");
    if (haveOutput && line.Follow)
        return Invalid("--follow needs the window: a picture is drawn once, not with --export");
    if (haveOutput) {
        // A format given with --format wins over the ending: "--export a.svg --format png" writes
        // a PNG into a.svg.
        if (!haveFormat)
            line.Format = line.Output == StandardOutputPath ? platform::PictureFormat::Png
                                                             : platform::PictureFormatOf(line.Output);
        if (line.Format == platform::PictureFormat::None)
            return Invalid("the picture file " + line.Output
                           + " must end in .png, .svg or .pdf, or --format must name its format");
        // Set last, so a line is an Export only after passing all the checks; until then it is a
        // Window line, which is also what remains without --export.
        line.What = CommandLine::Kind::Export;
    }
    return line;
}

std::optional<int> RunCommandLineTool(int argc, char** argv)
{
    // Before the window system opens anything, in both modes.
    data::HoldStandardInput();
    // The parsed line stays local to this function: a caller that gets nullopt learns only that
    // the window is wanted.
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.What) {
    case CommandLine::Kind::Window:
        return std::nullopt;
    case CommandLine::Kind::Help:
        std::cout << HelpText << std::flush;
        // The flush before this test brings out a write that failed, as on a full disk, so that
        // help or version text that was lost gives status 1.
        return std::cout ? 0 : ExitFailed;
    case CommandLine::Kind::Version:
        std::cout << "plotrax " PLOTRAX_VERSION "\n" << std::flush;
        return std::cout ? 0 : ExitFailed;
    case CommandLine::Kind::Invalid:
        Say(Shown(line.Problem));  // the arguments it quotes shown as paths are
        std::cerr << "Try 'plotrax --help'.\n" << std::flush;
        // The hint above is written without Say, so its failure shows in the stream itself. The
        // line before it went through Say, which clears the stream, so MessageLost has to be asked
        // too.
        return std::cerr && !MessageLost ? ExitBadArguments : ExitFailed;
    case CommandLine::Kind::Export:
        break;
    }
    // An array that can be written to, because Export wants a char* and not a constant; it is used
    // when argv holds no program name.
    static char fallbackName[] = "plotrax";
    std::optional<TerminalProgress> progress;
    // Progress is shown only on a terminal, so that standard error sent to a file or a pipe holds
    // just the messages.
    if (TerminalProgress::IsTerminal(STDERR_FILENO)) {
        progress.emplace(stderr);
        data::SetReadProgress(&*progress);
    }
    const int code = Export(line, argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, progress ? &*progress : nullptr);
    // The reader holds a pointer to the local progress object, so it is taken back before that
    // object ends with this function.
    data::SetReadProgress(nullptr);
    // Only a success is turned into ExitFailed; a 2 from Export stays 2 even when its message was
    // lost.
    return code == 0 && MessageLost ? ExitFailed : code;
}

}  // namespace app
