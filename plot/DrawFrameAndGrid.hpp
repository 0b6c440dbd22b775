#pragma once

#include "plot/PlotFrame.hpp"

namespace plot {

// Lays the plot frame into frame.AreaRect (margins of 12 % left, 7 % right, 3 % top and
// 10 % bottom, each rounded by itself), outlines it with the pen and brush selected on
// entry, then draws the dashed 5 x 5 grid and the six labels of each axis: X labels under
// the frame, shifted 15 units left; Y labels at the area's left edge. The inner grid lines
// sit at whole multiples of the truncated fifth of the frame, the label values at exact
// fifths of the bounds. Leaves the device context with the pen it had on entry.
void DrawFrameAndGrid(PlotFrame& frame);

}  // namespace plot
