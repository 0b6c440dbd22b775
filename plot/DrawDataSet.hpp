#pragma once

#include "data/DataSet.hpp"
#include "plot/PlotFrame.hpp"

namespace plot {

// Draws one data set into the laid-out frame: a solid pen in its colour, then by its
// style the line through the points in list order ("LINE"), a white-filled marker on
// every point ("POINTS"), or the line and then the markers over it ("BOTH"). An unknown
// style draws nothing. The pen is created, selected, restored and deleted in every case.
void DrawDataSet(PlotFrame& frame, const data::DataSet& set);

// The line pass's step for one point: MoveTo the mapped point while firstPoint is set,
// LineTo it afterwards; clears firstPoint.
void DrawLineToPoint(PlotFrame& frame, bool& firstPoint, const data::DataPoint& point);

// The marker pass's step for one point: Rectangle around the mapped point, half sizes of
// 1 % of the drawing area (not of the frame); clears firstPoint.
void DrawPointMarker(PlotFrame& frame, bool& firstPoint, const data::DataPoint& point);

}  // namespace plot
