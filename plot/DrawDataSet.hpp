#pragma once

#include "data/DataSet.hpp"
#include "plot/PlotFrame.hpp"
#include "plot/PointMapper.hpp"

namespace plot {

// Draws one data set into the laid-out frame: a solid pen in its colour, then by its
// style the line through the points in list order ("LINE"), a white-filled marker on
// every point ("POINTS"), or the line and then the markers over it ("BOTH"). An unknown
// style draws nothing. The pen is created, selected, restored and deleted in every case.
void DrawDataSet(PlotFrame& frame, const data::DataSet& set);

// A data point mapped the slow, obvious way: PlotFrame::MapX and MapY, in Reals alone.
// The drawing gives the same points through a PointMapper.
DevicePoint MapPoint(const PlotFrame& frame, const data::DataPoint& point);

// The line pass's step for one mapped point: MoveTo it while firstPoint is set, LineTo it
// afterwards; clears firstPoint.
void DrawLineToPoint(PlotFrame& frame, bool& firstPoint, DevicePoint point);

// The marker pass's step for one mapped point: Rectangle around it, half sizes of 1 % of
// the drawing area (not of the frame); clears firstPoint.
void DrawPointMarker(PlotFrame& frame, bool& firstPoint, DevicePoint point);

}  // namespace plot
