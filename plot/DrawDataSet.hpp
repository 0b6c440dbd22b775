#pragma once

#include "data/DataSet.hpp"
#include "plot/PlotFrame.hpp"
#include "plot/PointMapper.hpp"

#include <cstddef>

namespace plot {

// Draws one data set into the laid-out frame: a solid pen in its colour, then by its
// style the line through the points in list order ("LINE"), a white-filled marker on
// every point ("POINTS"), or the line and then the markers over it ("BOTH"). An unknown
// style draws nothing. The pen is created, selected, restored and deleted in every case.
void DrawDataSet(PlotFrame& frame, const data::DataSet& set);

// A data point mapped the slow, obvious way: PlotFrame::MapX and MapY, in Reals alone.
// The drawing gives the same points through a PointMapper.
DevicePoint MapPoint(const PlotFrame& frame, const data::DataPoint& point);

// The line pass's step for `times` consecutive points mapped to one device point: MoveTo
// it while firstPoint is set, LineTo it afterwards, once for each point; clears firstPoint.
void DrawLineToPoint(PlotFrame& frame, bool& firstPoint, DevicePoint point, std::size_t times);

// The marker pass's step for `times` consecutive points mapped to one device point: a
// Rectangle around it for each, half sizes of 1 % of the drawing area (not of the frame);
// clears firstPoint.
void DrawPointMarker(PlotFrame& frame, bool& firstPoint, DevicePoint point, std::size_t times);

}  // namespace plot
