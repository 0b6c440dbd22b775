#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "platform/Gdi.hpp"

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

    switch (LineStyle(ColorTable::LookUpStyle(set.Attributes.StyleName))) {
    case LineStyle::Both: {
        // Both passes put each point at the same place: map it once.
        std::vector<DevicePoint> mapped;
        mapped.reserve(set.Points.size());
        for (const data::DataPoint& point : set.Points)
            mapped.push_back(Mapped(frame, point));
        for (DevicePoint p : mapped)
            LineToMapped(frame, firstPoint, p);
        for (DevicePoint p : mapped)
            MarkerAtMapped(frame, firstPoint, p);
        break;
    }
    case LineStyle::Line:
        for (const data::DataPoint& point : set.Points)
            DrawLineToPoint(frame, firstPoint, point);
        break;
    case LineStyle::Points:
        for (const data::DataPoint& point : set.Points)
            DrawPointMarker(frame, firstPoint, point);
        break;
    case LineStyle::None:
        break;
    }

    platform::SelectObject(frame.DC, previous);
    platform::DeleteObject(frame.Pen);
    frame.Pen = nullptr;
}

}  // namespace plot
