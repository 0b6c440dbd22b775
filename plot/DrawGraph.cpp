/*
 * Carries one drawing of the graph from choosing its area to the last data set, and turns running
 * out of memory into a return value. A PlotFrame that lives only for the call hands the layout and
 * scales from step to step.
 */
#include "plot/DrawGraph.hpp"

#include "plot/DrawDataSet.hpp"
#include "plot/DrawFrameAndGrid.hpp"
#include "plot/PlotFrame.hpp"
#include "platform/Window.hpp"

#include <new>

namespace plot {

namespace {

// The page area on the printer, in printer device units whatever its resolution.
constexpr platform::RECT PrinterArea { 0, 140, 2300, 2450 };

void DrawSteps(platform::HDC dc, const data::PlotRecord& record, const platform::RECT& area)
{
    PlotFrame frame(record, dc, area);
    DrawFrameAndGrid(frame);
    // Reads the FrameRect that DrawFrameAndGrid has just set; run earlier, it would scale the data
    // to the whole area, margins included.
    frame.ComputeScales();

    const data::DataSets& sets = record.DataSets;
    // An index outside the list, other than -1, leaves the frame and grid without data.
    if (record.SelectedIndex == -1) {
        for (const auto& set : sets)
            DrawDataSet(frame, *set);
    } else if (record.SelectedIndex >= 0 && std::size_t(record.SelectedIndex) < sets.Count()) {
        DrawDataSet(frame, sets.At(std::size_t(record.SelectedIndex)));
    }
}

}  // namespace

DrawOutcome DrawGraph(platform::HDC dc, const data::PlotRecord& record)
{
    platform::RECT area = PrinterArea;
    if (!record.Printing)
        platform::GetClientRect(record.Window, area);
    return DrawGraphInArea(dc, record, area);
}

DrawOutcome DrawGraphInArea(platform::HDC dc, const data::PlotRecord& record, const platform::RECT& area)
{
    try {
        DrawSteps(dc, record, area);
    } catch (const std::bad_alloc&) {
        return DrawOutcome::OutOfMemory;
    }
    return DrawOutcome::Complete;
}

}  // namespace plot
