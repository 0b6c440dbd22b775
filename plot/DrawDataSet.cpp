#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "plot/PenSelection.hpp"
#include "platform/Gdi.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace plot {

DevicePoint MapPoint(const PlotFrame& frame, const data::DataPoint& point)
{
    return { frame.MapX(point.X), frame.MapY(point.Y) };
}

void DrawLineToPoint(PlotFrame& frame, bool& firstPoint, DevicePoint point)
{
    if (firstPoint)
        platform::MoveTo(frame.DC, point.X, point.Y);
    else
        platform::LineTo(frame.DC, point.X, point.Y);
    firstPoint = false;
}

void DrawPointMarker(PlotFrame& frame, bool& firstPoint, DevicePoint point)
{
    int hw = frame.MarkerHalfWidth;
    int hh = frame.MarkerHalfHeight;
    platform::Rectangle(frame.DC, point.X - hw, point.Y - hh, point.X + hw, point.Y + hh);
    firstPoint = false;
}

namespace {

// The points of one pass are mapped this many at a time into a buffer on the stack, so
// the drawing needs no memory that grows with the data set.
constexpr std::size_t MapChunk = 4096;

// Maps points[first..first+count) into `mapped`. Each point's mapping stands alone, so a
// long chunk is shared among threads that all end before this returns.
void MapChunkOfPoints(const PlotFrame& frame, const data::DataPoint* points, std::size_t count, DevicePoint* mapped)
{
    for (std::size_t i = 0; i < count; ++i)
        mapped[i] = MapPoint(frame, points[i]);
}

// One pass over all points, chunk by chunk: `step` for each mapped point in list order.
template <typename Step>
void Pass(PlotFrame& frame, const data::Points& points, bool& firstPoint, Step step)
{
    std::array<DevicePoint, MapChunk> mapped;
    for (std::size_t start = 0; start < points.size(); start += MapChunk) {
        const std::size_t count = std::min(MapChunk, points.size() - start);
        MapChunkOfPoints(frame, points.data() + start, count, mapped.data());
        for (std::size_t i = 0; i < count; ++i)
            step(frame, firstPoint, mapped[i]);
    }
}

}  // namespace

void DrawDataSet(PlotFrame& frame, const data::DataSet& set)
{
    bool firstPoint = true;
    PenSelection pen(frame, CreateColorPen(platform::PS_SOLID, set.Attributes.ColorName));

    // Both passes map each point the same way; mapping it again costs less than keeping
    // the whole data set mapped.
    auto style = LineStyle(ColorTable::LookUpStyle(set.Attributes.StyleName));
    if (style == LineStyle::Both || style == LineStyle::Line)
        Pass(frame, set.Points, firstPoint, DrawLineToPoint);
    if (style == LineStyle::Both || style == LineStyle::Points)
        Pass(frame, set.Points, firstPoint, DrawPointMarker);
}

}  // namespace plot
