#pragma once

#include "data/PlotRecord.hpp"
#include "platform/Types.hpp"

#include <cstdint>
#include <string_view>

namespace plot {

// How a drawing of the graph ended. Running out of memory stops it where it happened:
// what was drawn by then stays, the device context has its own pen again and every pen
// made is deleted; the record is never changed.
enum class DrawOutcome : uint8_t { Complete, OutOfMemory };

// What the user is told when a drawing ran out of memory.
inline constexpr std::string_view OutOfMemoryText =
    "Not enough memory to draw the whole graph: the picture is incomplete. Every data set is kept.";

// Draws the whole graph on `dc`: the frame, the dashed grid, the tick labels, then every
// data set (or only the selected one). The area is the window's client rectangle, or the
// fixed printer page area while record.Printing is set.
DrawOutcome DrawGraph(platform::HDC dc, const data::PlotRecord& record);

// The same drawing into a given area (used for picture files).
DrawOutcome DrawGraphInArea(platform::HDC dc, const data::PlotRecord& record, const platform::RECT& area);

}  // namespace plot
