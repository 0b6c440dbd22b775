#include "print/PrintCommand.hpp"

// Placeholder until printing lands.
namespace print {

void PrintCommand(data::PlotRecord&) {}

}  // namespace print
