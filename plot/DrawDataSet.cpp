#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "platform/Gdi.hpp"

namespace plot {

void DrawLineToPoint(PlotFrame& frame, bool& firstPoint, const data::DataPoint& point)
{
    int x = frame.MapX(point.X);
    int y = frame.MapY(point.Y);
    if (firstPoint)
        platform::MoveTo(frame.DC, x, y);
    else
        platform::LineTo(frame.DC, x, y);
    firstPoint = false;
}

void DrawPointMarker(PlotFrame& frame, bool& firstPoint, const data::DataPoint& point)
{
    int x = frame.MapX(point.X);
    int y = frame.MapY(point.Y);
    int hw = frame.MarkerHalfWidth;
    int hh = frame.MarkerHalfHeight;
    platform::Rectangle(frame.DC, x - hw, y - hh, x + hw, y + hh);
    firstPoint = false;
}

void DrawDataSet(PlotFrame& frame, const data::DataSet& set)
{
    bool firstPoint = true;
    frame.Pen = CreateColorPen(platform::PS_SOLID, set.Attributes.ColorName);
    platform::HGDIOBJ previous = platform::SelectObject(frame.DC, frame.Pen);

    auto style = LineStyle(ColorTable::LookUpStyle(set.Attributes.StyleName));
    if (style == LineStyle::Both || style == LineStyle::Line) {
        for (const data::DataPoint& point : set.Points)
            DrawLineToPoint(frame, firstPoint, point);
    }
    if (style == LineStyle::Both || style == LineStyle::Points) {
        for (const data::DataPoint& point : set.Points)
            DrawPointMarker(frame, firstPoint, point);
    }

    platform::SelectObject(frame.DC, previous);
    platform::DeleteObject(frame.Pen);
    frame.Pen = nullptr;
}

}  // namespace plot
