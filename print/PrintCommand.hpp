#pragma once

#include "data/PlotRecord.hpp"

namespace print {

// Command 103: the graph on one page of the default printer, or the failure box.
void PrintCommand(data::PlotRecord& record);

}  // namespace print
