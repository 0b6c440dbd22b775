#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "plot/PenSelection.hpp"
#include "platform/Gdi.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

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

// The points of a pass are mapped this many at a time into one buffer, then drawn, so the
// drawing needs no memory that grows with the data set: 64 KiB, which stays in the cache
// between the mapping and the drawing.
constexpr std::size_t MapChunk = std::size_t(1) << 13;

// One pass over all points, chunk by chunk: `step` for each mapped point in list order.
template <typename Step>
void Pass(PlotFrame& frame, const PointMapper& mapper, const data::Points& points, bool& firstPoint, std::vector<DevicePoint>& mapped, Step step)
{
    for (std::size_t start = 0; start < points.size(); start += MapChunk) {
        const std::size_t count = std::min(MapChunk, points.size() - start);
        mapper.MapPoints(points.data() + start, count, mapped.data());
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
    if (style == LineStyle::None || set.Points.empty())
        return;
    const PointMapper mapper(frame);
    platform::BeforeDrawAllocation();
    std::vector<DevicePoint> mapped(std::min(MapChunk, set.Points.size()));
    if (style == LineStyle::Both || style == LineStyle::Line)
        Pass(frame, mapper, set.Points, firstPoint, mapped, DrawLineToPoint);
    if (style == LineStyle::Both || style == LineStyle::Points)
        Pass(frame, mapper, set.Points, firstPoint, mapped, DrawPointMarker);
}

}  // namespace plot
