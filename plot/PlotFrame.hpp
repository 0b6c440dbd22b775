#pragma once

#include "data/DataSet.hpp"
#include "data/PlotRecord.hpp"
#include "platform/Types.hpp"
#include "real/Real.hpp"

namespace plot {

// The state of one drawing of the graph: the drawing area, the plot frame laid into it,
// the two scales that map the world bounds onto the frame, and the pen of the step under
// way. DrawGraph builds it and drops it when it returns; it owns neither the record nor
// the device context, and nothing of it outlives the call.
struct PlotFrame {
    // How the values of one axis reach the frame.
    enum class AxisMapping : uint8_t {
        Scaled,  // edge + (v - min) * scale
        Halved,  // the bounds' range exceeds the largest Real: edge + (v/2 - min/2) * scale,
                 // with the scale per half unit, so no difference overflows
        Middle,  // a zero-width axis, or one whose scale would overflow: every value maps
                 // to the middle of the frame on that axis
    };

    PlotFrame(const data::PlotRecord& window, platform::HDC dc, const platform::RECT& area);

    // Sets XScale and YScale (and how each axis maps) from FrameRect and the world bounds.
    // Runs once the frame, grid and labels are drawn.
    void ComputeScales();

    // The device coordinate of a data value: x = nearest(FrameRect.left + (X - XMin) *
    // XScale), y = nearest(FrameRect.bottom - (Y - YMin) * YScale), in Reals in that
    // order. Clamped to -32768..32767 (signed 16-bit device units), never wrapped; a step
    // that overflows the Real's range clamps to the side it overflowed towards.
    int MapX(real::Real x) const;
    int MapY(real::Real y) const;

    // nearest(percent / 100 x extent): the margins and marker sizes, e.g. 7 % of 350 is
    // 24.5, which gives 25.
    static int PercentOf(int percent, int extent);

    const data::PlotRecord& Window;
    platform::HDC DC;
    platform::RECT AreaRect;   // device units
    platform::RECT FrameRect;  // device units; set by DrawFrameAndGrid
    real::Real XScale;         // device units per unit of X (0 unless XMapping is Scaled or Halved)
    real::Real YScale;         // device units per unit of Y
    AxisMapping XMapping = AxisMapping::Scaled;
    AxisMapping YMapping = AxisMapping::Scaled;
    platform::HPEN Pen = nullptr;  // the grid pen, then each data set's pen in turn
    real::Real LeftEdge;           // FrameRect.left and .bottom as Reals, set with the scales
    real::Real BottomEdge;

    // Half the width and height of a point marker: nearest(0.01 x the area's width and
    // height), device units.
    int MarkerHalfWidth = 0;
    int MarkerHalfHeight = 0;
};

}  // namespace plot
