#include "plot/DrawGraph.hpp"

// Placeholder until the drawing lands.
namespace plot {

void DrawGraph(platform::HDC, const data::PlotRecord&) {}
void DrawGraphInArea(platform::HDC, const data::PlotRecord&, const platform::RECT&) {}

}  // namespace plot
