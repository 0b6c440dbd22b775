#pragma once

#include <optional>

namespace app {

// Handles the command lines that need no window (`--export`, `--help`): gives the exit
// code then, or nullopt when the program should start its window as usual.
std::optional<int> RunCommandLineTool(int argc, char** argv);

}  // namespace app
