/*
 * Turns data values into device coordinates for one drawing. ComputeScales derives a scale and a
 * kind of mapping for each axis from FrameRect and the world bounds; MapX and MapY then take a
 * difference, a product and a sum with the frame's edge. An overflow on the way travels on as a
 * side instead of a value, so that the last step can pick the clamp. FrameRect must be final
 * before ComputeScales, and the scales set before any mapping.
 */
#include "plot/PlotFrame.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace plot {

namespace {

constexpr int64_t DeviceMin = -32768;
constexpr int64_t DeviceMax = 32767;

int Sign(real::Real v) { return v.IsZero() ? 0 : (v.IsNegative() ? -1 : 1); }

// A step of the point mapping: a Real, or a value beyond the Real's range on one side
// (Beyond = +1 or -1), which then rules the step after it.
struct Step {
    // Holds no result while Beyond is not 0; the later steps then go by Beyond alone.
    real::Real Value;
    int Beyond = 0;
};

[[gnu::always_inline]] inline Step Difference(real::Real a, real::Real b)
{
    real::RealResult r = real::Sub(a, b);
    if (r.Ok())
        return { r.Value, 0 };
    // The difference overflowed, so a and b differ and comparing them gives its sign.
    return { {}, a > b ? 1 : -1 };
}

[[gnu::always_inline]] inline Step Product(Step d, real::Real scale)
{
    if (d.Beyond != 0)
        return { {}, d.Beyond * Sign(scale) };
    real::RealResult r = real::Mul(d.Value, scale);
    if (r.Ok())
        return { r.Value, 0 };
    return { {}, Sign(d.Value) * Sign(scale) };
}

// edge + p (add) or edge - p, rounded to a device coordinate and clamped.
[[gnu::always_inline]] inline int Place(real::Real e, Step p, bool add)
{
    // Subtracting the product, as the Y axis does, turns its side round.
    int beyond = add ? p.Beyond : -p.Beyond;
    if (beyond == 0) {
        real::RealResult r = add ? real::Add(e, p.Value) : real::Sub(e, p.Value);
        if (!r.Ok()) {
            beyond = add ? Sign(p.Value) : -Sign(p.Value);
        } else {
            std::optional<int64_t> n = real::Nearest(r.Value);
            if (n)
                return int(std::clamp(*n, DeviceMin, DeviceMax));
            beyond = Sign(r.Value);
        }
    }
    return beyond > 0 ? int(DeviceMax) : int(DeviceMin);
}

real::Real Half(real::Real v) { return real::Mul(v, real::Real::NearestRatio(1, 2)).Value; }

// The middle of lo..hi, halves away from zero.
int Middle(int lo, int hi)
{
    int64_t sum = int64_t(lo) + hi;
    // For 10..15 the sum 25 gives 26 / 2 = 13; for -15..-10 it gives -13.
    int64_t mid = sum >= 0 ? (sum + 1) / 2 : -((-sum + 1) / 2);
    return int(std::clamp(mid, DeviceMin, DeviceMax));
}

// Scale = extent / (max - min), and how the axis maps with it.
void AxisScale(int extent, real::Real min, real::Real max, real::Real& scale, PlotFrame::AxisMapping& mapping)
{
    real::Real e = real::Real::FromInt(extent);
    real::RealResult range = real::Sub(max, min);
    mapping = PlotFrame::AxisMapping::Scaled;
    if (!range.Ok()) {
        // Each half is at most half the largest Real in size, so their difference fits.
        range = real::Sub(Half(max), Half(min));
        mapping = PlotFrame::AxisMapping::Halved;
    }
    real::RealResult s = real::Div(e, range.Value);
    // Equal bounds end here too: their range of 0 cannot divide the extent.
    if (!range.Ok() || !s.Ok()) {
        scale = real::Real {};
        mapping = PlotFrame::AxisMapping::Middle;
        return;
    }
    scale = s.Value;
}

}  // namespace

PlotFrame::PlotFrame(const data::PlotRecord& window, platform::HDC dc, const platform::RECT& area)
    : Window(window)
    , DC(dc)
    , AreaRect(area)
    , FrameRect(area)
    , MarkerHalfWidth(PercentOf(1, area.right - area.left))
    , MarkerHalfHeight(PercentOf(1, area.bottom - area.top))
{
}

int PlotFrame::PercentOf(int percent, int extent)
{
    real::Real v = real::Mul(real::Real::NearestRatio(percent, 100), real::Real::FromInt(extent)).Value;
    return int(real::Nearest(v).value_or(0));
}

void PlotFrame::ComputeScales()
{
    const data::WorldBounds& b = Window.WorldBounds;
    // A frame 500 wide with bounds 0..10 gets a scale of 50; with its left edge at 60, X = 4 maps
    // to 60 + 4 * 50 = 260.
    AxisScale(FrameRect.right - FrameRect.left, b.XMin, b.XMax, XScale, XMapping);
    AxisScale(FrameRect.bottom - FrameRect.top, b.YMin, b.YMax, YScale, YMapping);
    LeftEdge = real::Real::FromInt(FrameRect.left);
    BottomEdge = real::Real::FromInt(FrameRect.bottom);
}

// PointMapper falls back on this where its doubles cannot decide, and its error bound assumes
// these steps in this order, so a change here must be matched there.
int PlotFrame::MapX(real::Real x) const
{
    const real::Real& min = Window.WorldBounds.XMin;
    switch (XMapping) {
    case AxisMapping::Scaled:
        return Place(LeftEdge, Product(Difference(x, min), XScale), true);
    case AxisMapping::Halved:
        // The scale came from halved bounds, so both operands are halved to match.
        return Place(LeftEdge, Product(Difference(Half(x), Half(min)), XScale), true);
    case AxisMapping::Middle:
        break;
    }
    return Middle(FrameRect.left, FrameRect.right);
}

int PlotFrame::MapY(real::Real y) const
{
    const real::Real& min = Window.WorldBounds.YMin;
    switch (YMapping) {
    case AxisMapping::Scaled:
        // Subtracts from the bottom edge: YMin lands on it and larger values above it.
        return Place(BottomEdge, Product(Difference(y, min), YScale), false);
    case AxisMapping::Halved:
        return Place(BottomEdge, Product(Difference(Half(y), Half(min)), YScale), false);
    case AxisMapping::Middle:
        break;
    }
    return Middle(FrameRect.top, FrameRect.bottom);
}

}  // namespace plot
