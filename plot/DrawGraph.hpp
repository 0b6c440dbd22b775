#pragma once

#include "data/PlotRecord.hpp"
#include "platform/Types.hpp"

namespace plot {

// Draws the whole graph on `dc`: the frame, the dashed grid, the tick labels, then every
// data set (or only the selected one). The area is the window's client rectangle, or the
// fixed printer page area while record.Printing is set.
void DrawGraph(platform::HDC dc, const data::PlotRecord& record);

// The same drawing into a given area (used for picture files).
void DrawGraphInArea(platform::HDC dc, const data::PlotRecord& record, const platform::RECT& area);

}  // namespace plot
