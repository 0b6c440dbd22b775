#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "platform/Gdi.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace plot {

namespace {

struct DevicePoint {
    int X, Y;
};

DevicePoint Mapped(const PlotFrame& frame, const data::DataPoint& point) { return { frame.MapX(point.X), frame.MapY(point.Y) }; }

void LineToMapped(PlotFrame& frame, bool& firstPoint, DevicePoint p)
{
    if (firstPoint)
        platform::MoveTo(frame.DC, p.X, p.Y);
    else
        platform::LineTo(frame.DC, p.X, p.Y);
    firstPoint = false;
}

void MarkerAtMapped(PlotFrame& frame, bool& firstPoint, DevicePoint p)
{
    int hw = frame.MarkerHalfWidth;
    int hh = frame.MarkerHalfHeight;
    platform::Rectangle(frame.DC, p.X - hw, p.Y - hh, p.X + hw, p.Y + hh);
    firstPoint = false;
}

// Maps every point of the list. The mapping is pure arithmetic on values that nothing
// changes meanwhile, so a long list is shared out among a few threads; each point comes
// out the same as one by one.
std::vector<DevicePoint> MapAll(const PlotFrame& frame, const data::Points& points)
{
    constexpr std::size_t PointsPerThread = 1 << 16;
    constexpr unsigned MostThreads = 8;
    const std::size_t count = points.size();
    std::vector<DevicePoint> mapped(count);
    auto work = [&frame, &points, &mapped](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            mapped[i] = Mapped(frame, points[i]);
    };

    unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, MostThreads);
    std::size_t parts = std::min<std::size_t>(cores, count / PointsPerThread);
    std::size_t ownEnd = parts > 1 ? count / parts : count;  // this thread maps the first part
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < parts; ++part) {
        std::size_t begin = count * part / parts;
        std::size_t end = count * (part + 1) / parts;
        try {
            helpers.emplace_back(work, begin, end);
        } catch (const std::system_error&) {
            work(begin, count);  // no more threads to be had: this one maps the rest
            break;
        }
    }
    work(0, ownEnd);
    helpers.clear();  // joins them before the result leaves
    return mapped;
}

}  // namespace

void DrawLineToPoint(PlotFrame& frame, bool& firstPoint, const data::DataPoint& point)
{
    LineToMapped(frame, firstPoint, Mapped(frame, point));
}

void DrawPointMarker(PlotFrame& frame, bool& firstPoint, const data::DataPoint& point)
{
    MarkerAtMapped(frame, firstPoint, Mapped(frame, point));
}

void DrawDataSet(PlotFrame& frame, const data::DataSet& set)
{
    bool firstPoint = true;
    frame.Pen = CreateColorPen(platform::PS_SOLID, set.Attributes.ColorName);
    platform::HGDIOBJ previous = platform::SelectObject(frame.DC, frame.Pen);

    auto style = LineStyle(ColorTable::LookUpStyle(set.Attributes.StyleName));
    if (style != LineStyle::None) {
        // Both passes put each point at the same place: every point is mapped once.
        std::vector<DevicePoint> mapped = MapAll(frame, set.Points);
        if (style == LineStyle::Both || style == LineStyle::Line) {
            for (DevicePoint p : mapped)
                LineToMapped(frame, firstPoint, p);
        }
        if (style == LineStyle::Both || style == LineStyle::Points) {
            for (DevicePoint p : mapped)
                MarkerAtMapped(frame, firstPoint, p);
        }
    }

    platform::SelectObject(frame.DC, previous);
    platform::DeleteObject(frame.Pen);
    frame.Pen = nullptr;
}

}  // namespace plot
