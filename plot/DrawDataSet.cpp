#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "plot/PenSelection.hpp"
#include "platform/Gdi.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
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

// The points of a pass are mapped this many at a time into one buffer, so the drawing
// needs no memory that grows with the data set: 1 MiB.
constexpr std::size_t MapChunk = std::size_t(1) << 17;
// Below this many points a chunk is mapped on the drawing thread alone.
constexpr std::size_t SharedChunk = std::size_t(1) << 14;

void MapRun(const PlotFrame& frame, const data::DataPoint* points, std::size_t count, DevicePoint* mapped)
{
    for (std::size_t i = 0; i < count; ++i)
        mapped[i] = MapPoint(frame, points[i]);
}

// Maps count points into `mapped`. Each point's mapping stands alone, so a long chunk is
// shared among threads, all of which end before this returns; where no thread can be
// started, the drawing thread maps what is left.
void MapChunkOfPoints(const PlotFrame& frame, const data::DataPoint* points, std::size_t count, DevicePoint* mapped)
{
    const std::size_t threads = count < SharedChunk ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    const std::size_t share = (count + threads - 1) / threads;
    std::vector<std::thread> helpers;
    std::size_t handedOut = share;  // the drawing thread keeps the first share
    try {
        helpers.reserve(threads - 1);
        for (; handedOut < count; handedOut += share) {
            const std::size_t n = std::min(share, count - handedOut);
            helpers.emplace_back(MapRun, std::cref(frame), points + handedOut, n, mapped + handedOut);
        }
    } catch (const std::exception&) {
        // Not enough memory or threads: what was not handed out is mapped here.
        MapRun(frame, points + handedOut, count - std::min(handedOut, count), mapped + handedOut);
    }
    MapRun(frame, points, std::min(share, count), mapped);
    for (std::thread& helper : helpers)
        helper.join();
}

// One pass over all points, chunk by chunk: `step` for each mapped point in list order.
template <typename Step>
void Pass(PlotFrame& frame, const data::Points& points, bool& firstPoint, std::vector<DevicePoint>& mapped, Step step)
{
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
    if (style == LineStyle::None || set.Points.empty())
        return;
    platform::BeforeDrawAllocation();
    std::vector<DevicePoint> mapped(std::min(MapChunk, set.Points.size()));
    if (style == LineStyle::Both || style == LineStyle::Line)
        Pass(frame, set.Points, firstPoint, mapped, DrawLineToPoint);
    if (style == LineStyle::Both || style == LineStyle::Points)
        Pass(frame, set.Points, firstPoint, mapped, DrawPointMarker);
}

}  // namespace plot
