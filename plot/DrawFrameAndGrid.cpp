#include "plot/DrawFrameAndGrid.hpp"

#include "plot/ColorTable.hpp"
#include "plot/FormatAxisValue.hpp"
#include "plot/PenSelection.hpp"
#include "platform/Gdi.hpp"

#include <string>

namespace plot {

namespace {

using real::Real;

// The Real twice as large, or the largest Real of that sign where that overflows.
Real Doubled(Real v)
{
    real::RealResult r = real::Add(v, v);
    if (r.Ok())
        return r.Value;
    return v.IsNegative() ? -Real::Largest() : Real::Largest();
}

Real Halved(Real v) { return real::Mul(v, Real::NearestRatio(1, 2)).Value; }

// (max - min) / 5. Where the range itself exceeds the largest Real, max / 5 - min / 5.
Real ValueStep(Real min, Real max)
{
    Real five = Real::FromInt(5);
    real::RealResult range = real::Sub(max, min);
    if (range.Ok())
        return real::Div(range.Value, five).Value;
    return real::Sub(real::Div(max, five).Value, real::Div(min, five).Value).Value;
}

// base + i x step (add) or base - i x step: the product first. Within the bounds every
// such value is a Real; where a step on the way overflows, the same is taken in halves.
Real LabelValue(Real base, int i, Real step, bool add)
{
    real::RealResult product = real::Mul(Real::FromInt(i), step);
    if (product.Ok()) {
        real::RealResult r = add ? real::Add(base, product.Value) : real::Sub(base, product.Value);
        if (r.Ok())
            return r.Value;
    }
    Real halfProduct = real::Mul(Real::FromInt(i), Halved(step)).Value;
    Real half = (add ? real::Add(Halved(base), halfProduct) : real::Sub(Halved(base), halfProduct)).Value;
    return Doubled(half);
}

void DrawLabel(platform::HDC dc, int x, int y, Real value)
{
    std::string text = FormatAxisValue(value);
    platform::TextOut(dc, x, y, text.c_str(), int(text.size()));
}

}  // namespace

void DrawFrameAndGrid(PlotFrame& frame)
{
    const platform::RECT& area = frame.AreaRect;
    platform::RECT& box = frame.FrameRect;
    const data::WorldBounds& bounds = frame.Window.WorldBounds;
    platform::HDC dc = frame.DC;

    int w = area.right - area.left;
    int h = area.bottom - area.top;
    box.left = area.left + PlotFrame::PercentOf(12, w);
    box.right = area.right - PlotFrame::PercentOf(7, w);
    box.top = area.top + PlotFrame::PercentOf(3, h);
    box.bottom = area.bottom - PlotFrame::PercentOf(10, h);

    platform::Rectangle(dc, box.left, box.top, box.right, box.bottom);

    PenSelection gridPen(frame, platform::CreatePen(platform::PS_DASH, 1, ColorTable::DefaultPenColor));

    DrawLabel(dc, box.right - 15, box.bottom, bounds.XMax);
    DrawLabel(dc, box.left - 15, box.bottom, bounds.XMin);
    int stepX = (box.right - box.left) / 5;
    Real valueStepX = ValueStep(bounds.XMin, bounds.XMax);
    for (int i = 1; i <= 4; ++i) {
        DrawLabel(dc, box.left - 15 + i * stepX, box.bottom, LabelValue(bounds.XMin, i, valueStepX, true));
        platform::MoveTo(dc, box.left + i * stepX, box.top);
        platform::LineTo(dc, box.left + i * stepX, box.bottom);
    }

    DrawLabel(dc, area.left, box.bottom, bounds.YMin);
    DrawLabel(dc, area.left, box.top, bounds.YMax);
    int stepY = (box.bottom - box.top) / 5;
    Real valueStepY = ValueStep(bounds.YMin, bounds.YMax);
    for (int i = 1; i <= 4; ++i) {
        int y = box.top + i * stepY;
        DrawLabel(dc, area.left, y, LabelValue(bounds.YMax, i, valueStepY, false));
        platform::MoveTo(dc, box.left, y);
        platform::LineTo(dc, box.right, y);
    }
}

}  // namespace plot
