#pragma once

#include "app/PlotWindow.hpp"
#include "app/TerminalProgress.hpp"
#include "data/ReaderOptions.hpp"
#include "platform/FileDC.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The picture file's name that stands for standard output.
inline constexpr std::string_view StandardOutputPath = "-";

// What the command line asks for. `--export`, `--help` and `--version` make a tool run; a
// command line with none of them starts the window, which opens the files named. Both
// read the options the same way: an option that is not known (or `--size`, `--scale` or
// `--format` without `--export`) is Invalid, and `--` ends the options, so that every
// argument after it is a file. A file "-" is standard input, which can be named once.
// `--style` and `--color` apply to the files after them, up to the next of their kind;
// one that no file follows applies to every file when it is the only one of its kind,
// and is Invalid otherwise.
struct CommandLine {
    enum class Kind { Window, Help, Version, Export, Invalid };
    Kind What = Kind::Window;
    std::string Output;              // --export OUT: the picture file, or "-" for standard output
    platform::PictureFormat Format = platform::PictureFormat::None;  // Export: --format, else
                                     // the ending of OUT; PNG for standard output
    int Width = 800;                 // --size WxH, picture units of 1/96 inch, 1..32767 each
    int Height = 600;
    double Scale = 1;                // --scale F: device units per picture unit, above 0; the
                                     // scaled sides stay within 1..32767
    std::vector<std::string> Files;  // the data files, in the order given; "-" at most once
    std::vector<FileLook> Looks;     // Looks[i] for Files[i]: names of the string table or empty
    bool CycleColors = false;        // --colors cycle
    data::ReaderOptions Reader;      // --skip, --comment, --separator, --columns: for every file
                                     // named and every file of File Open
    bool Follow = false;             // --follow: the window follows the files as they grow
    std::string Problem;             // Invalid: what is wrong, for standard error
};

// argv[0] is the program; the rest are read as above.
CommandLine ParseCommandLine(int argc, char** argv);

// Handles the command lines that need no window (`--export`, `--help`, `--version`): gives the exit
// code then (0 done, 1 a file could not be loaded or the picture not written, 2 bad
// arguments), or nullopt when the program should start its window as usual.
std::optional<int> RunCommandLineTool(int argc, char** argv);

}  // namespace app
