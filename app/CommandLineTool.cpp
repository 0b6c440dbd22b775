#include "app/CommandLineTool.hpp"

#include "data/DataFileLoader.hpp"
#include "data/PlotRecord.hpp"
#include "data/ReadProgress.hpp"
#include "platform/FileDC.hpp"
#include "platform/Headless.hpp"
#include "platform/Printer.hpp"
#include "platform/Resources.hpp"
#include "plot/ColorTable.hpp"
#include "plot/DrawGraph.hpp"
#include "resources/PlotraxResources.hpp"

#include <charconv>
#include <iostream>
#include <string_view>

#include <unistd.h>

namespace app {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitBadArguments = 2;

constexpr std::string_view HelpText =
    "Usage: plotrax [--style STYLE] [--color NAME] [FILE...]\n"
    "       plotrax --export OUT [--size WxH] [--style STYLE] [--color NAME] [FILE...]\n"
    "       plotrax --help\n"
    "\n"
    "Without options Plotrax opens its window and loads the data files named, in order.\n"
    "\n"
    "  --export OUT  Draw the graph into the picture file OUT instead of opening a window.\n"
    "                The data files are loaded in order, exactly as File Open loads them;\n"
    "                their messages go to standard error. The ending of OUT chooses the\n"
    "                format: .png, .svg or .pdf. No display is needed. On success nothing\n"
    "                is printed and the exit status is 0. A file that cannot be loaded or\n"
    "                a picture that cannot be written gives a message on standard error,\n"
    "                no picture and exit status 1; bad arguments give exit status 2.\n"
    "                In an SVG the labels are text and the lines are vector shapes.\n"
    "  --size WxH    The drawing area of the picture in device units (pixels for PNG,\n"
    "                points for PDF), each 1 to 32767. Default: 800x600.\n"
    "  --style STYLE How the data files named are drawn, in the window and in a picture:\n"
    "                LINE (the line through the points), POINTS (a marker on every\n"
    "                point) or BOTH. Default: BOTH, as File Open gives.\n"
    "  --color NAME  Their colour: RED, MAGENTA, \"LT. BLUE\", BROWN, YELLOW, GREEN,\n"
    "                AQUAMARINE, CYAN, PURPLE or BLUE. Default: RED, as File Open gives.\n"
    "                Attributes in the Edit menu changes either afterwards.\n"
    "  --help        Show this text and exit.\n"
    "\n"
    "Data files are plain text: numbers separated by blanks, tabs or line ends, paired\n"
    "in file order as X, Y. A byte 26 (Ctrl-Z) ends the data.\n";

bool HasPictureEnding(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string ending(name.substr(name.size() - 4));
    for (char& c : ending) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return ending == ".png" || ending == ".svg" || ending == ".pdf";
}

// "WxH" with each side 1..32767.
bool ParseSize(std::string_view text, int& width, int& height)
{
    std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return false;
    auto side = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.front() < '0' || digits.front() > '9')
            return false;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= 32767;
    };
    return side(text.substr(0, cross), width) && side(text.substr(cross + 1), height);
}

// Whether `name` is the text of one of the string table's entries first..first+count-1.
bool NameOfTable(std::string_view name, platform::UINT first, platform::UINT count)
{
    for (const platform::StringEntry& entry : resources::PlotraxResources().Strings)
        if (entry.Id >= first && entry.Id < first + count && entry.Text == name)
            return true;
    return false;
}

CommandLine Invalid(std::string problem)
{
    CommandLine line;
    line.What = CommandLine::Kind::Invalid;
    line.Problem = std::move(problem);
    return line;
}

int Export(const CommandLine& line, char* programName, TerminalProgress* progress)
{
    platform::StartHeadless(programName);
    platform::RegisterResources(resources::PlotraxResources());
    if (progress != nullptr)
        progress->StartExport();

    data::PlotRecord record;
    for (const std::string& file : line.Files) {
        record.FilePathBuffer = file;
        // Without a window the loader's messages go to standard error.
        if (!data::OpenDataSet(record, true)) {
            std::cerr << "plotrax: could not load " << file << "; no picture written\n";
            return ExitFailed;
        }
        GiveLook(record.DataSets.At(record.DataSets.Count() - 1), line.Look);
    }

    platform::HDC dc = platform::CreateFileDC(line.Output.c_str(), line.Width, line.Height);
    if (dc == nullptr) {
        std::cerr << "plotrax: could not make a " << line.Width << "x" << line.Height << " picture for "
                  << line.Output << "\n";
        return ExitFailed;
    }
    if (progress != nullptr)
        progress->Drawing();
    const plot::DrawOutcome outcome = plot::DrawGraphInArea(dc, record, platform::RECT { 0, 0, line.Width, line.Height });
    if (progress != nullptr)
        progress->EndExport();
    if (outcome == plot::DrawOutcome::OutOfMemory) {
        platform::DiscardFileDC(dc);
        std::cerr << "plotrax: " << plot::OutOfMemoryText << " No picture written.\n";
        return ExitFailed;
    }
    if (!platform::DeleteDC(dc)) {
        std::cerr << "plotrax: could not write " << line.Output << "\n";
        return ExitFailed;
    }
    return 0;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv)
{
    // --help anywhere before `--` wins over everything else, even over mistakes.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            CommandLine help;
            help.What = CommandLine::Kind::Help;
            return help;
        }
    }

    CommandLine line;
    bool haveOutput = false;
    bool haveSize = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            line.Files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg.substr(0, arg.find('='));
        if (name != "--export" && name != "--size" && name != "--style" && name != "--color")
            return Invalid("unknown option " + std::string(arg));
        std::string_view value;
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return Invalid(std::string(name) + " needs a value");
        }
        if (name == "--export") {
            if (haveOutput)
                return Invalid("--export given twice");
            if (!HasPictureEnding(value))
                return Invalid("the picture file " + std::string(value) + " must end in .png, .svg or .pdf");
            line.Output = value;
            haveOutput = true;
        } else if (name == "--style") {
            if (!line.Look.StyleName.empty())
                return Invalid("--style given twice");
            if (!NameOfTable(value, plot::ColorTable::FirstStyleId, plot::ColorTable::StyleCount))
                return Invalid("--style wants LINE, POINTS or BOTH, not " + std::string(value));
            line.Look.StyleName = value;
        } else if (name == "--color") {
            if (!line.Look.ColorName.empty())
                return Invalid("--color given twice");
            if (!NameOfTable(value, plot::ColorTable::FirstColorId, plot::ColorTable::ColorCount))
                return Invalid("--color wants one of the colour names of Attributes (see --help), not "
                               + std::string(value));
            line.Look.ColorName = value;
        } else {
            if (haveSize)
                return Invalid("--size given twice");
            if (!ParseSize(value, line.Width, line.Height))
                return Invalid("--size wants WIDTHxHEIGHT, each 1 to 32767, not " + std::string(value));
            haveSize = true;
        }
    }
    if (haveOutput)
        line.What = CommandLine::Kind::Export;
    else if (haveSize)
        return Invalid("--size needs --export OUT");
    return line;
}

std::optional<int> RunCommandLineTool(int argc, char** argv)
{
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.What) {
    case CommandLine::Kind::Window:
        return std::nullopt;
    case CommandLine::Kind::Help:
        std::cout << HelpText;
        return 0;
    case CommandLine::Kind::Invalid:
        std::cerr << "plotrax: " << line.Problem << "\nTry 'plotrax --help'.\n";
        return ExitBadArguments;
    case CommandLine::Kind::Export:
        break;
    }
    static char fallbackName[] = "plotrax";
    std::optional<TerminalProgress> progress;
    if (TerminalProgress::IsTerminal(STDERR_FILENO)) {
        progress.emplace(stderr);
        data::SetReadProgress(&*progress);
    }
    const int code = Export(line, argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, progress ? &*progress : nullptr);
    data::SetReadProgress(nullptr);
    return code;
}

}  // namespace app
