#pragma once

#include "app/PlotWindow.hpp"
#include "app/TerminalProgress.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// What the command line asks for. `--export`, `--help` and `--version` make a tool run; a
// command line with none of them starts the window, which opens the files named. Both
// read the options the same way: an option that is not known (or `--size` or `--scale`
// without `--export`) is Invalid, and `--` ends the options, so that every argument after
// it is a file. A file "-" is standard input, which can be named once.
struct CommandLine {
    enum class Kind { Window, Help, Version, Export, Invalid };
    Kind What = Kind::Window;
    std::string Output;              // --export OUT: the picture file; its ending picks the format
    int Width = 800;                 // --size WxH, picture units of 1/96 inch, 1..32767 each
    int Height = 600;
    double Scale = 1;                // --scale F: device units per picture unit, above 0; the
                                     // scaled sides stay within 1..32767
    std::vector<std::string> Files;  // the data files, in the order given; "-" at most once
    FileLook Look;                   // --style STYLE, --color NAME: names of the string table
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
