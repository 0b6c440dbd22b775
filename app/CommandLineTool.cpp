#include "app/CommandLineTool.hpp"

// Placeholder until picture export lands: every command line starts the window.
namespace app {

std::optional<int> RunCommandLineTool(int, char**) { return std::nullopt; }

}  // namespace app
