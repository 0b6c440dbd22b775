#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "platform/Gdi.hpp"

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

void DrawDataSet(PlotFrame& frame, const data::DataSet& set)
{
    bool firstPoint = true;
    frame.Pen = CreateColorPen(platform::PS_SOLID, set.Attributes.ColorName);
    platform::HGDIOBJ previous = platform::SelectObject(frame.DC, frame.Pen);

    auto style = LineStyle(ColorTable::LookUpStyle(set.Attributes.StyleName));
    if (style != LineStyle::None) {
        // Both passes put each point at the same place: every point is mapped once.
        std::vector<DevicePoint> mapped;
        mapped.reserve(set.Points.size());
        for (const data::DataPoint& point : set.Points)
            mapped.push_back(MapPoint(frame, point));
        if (style == LineStyle::Both || style == LineStyle::Line) {
            for (DevicePoint p : mapped)
                DrawLineToPoint(frame, firstPoint, p);
        }
        if (style == LineStyle::Both || style == LineStyle::Points) {
            for (DevicePoint p : mapped)
                DrawPointMarker(frame, firstPoint, p);
        }
    }

    platform::SelectObject(frame.DC, previous);
    platform::DeleteObject(frame.Pen);
    frame.Pen = nullptr;
}

}  // namespace plot
