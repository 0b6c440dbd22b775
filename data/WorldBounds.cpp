#include "data/WorldBounds.hpp"

#include <cstdint>

namespace data {

void ResetWorldBounds(WorldBounds& bounds) { bounds = WorldBounds {}; }

using real::OrderKey;

void WidenWorldBounds(WorldBounds& bounds, const DataPoint& point, bool dataLoaded, bool& firstPointPending)
{
    if (!dataLoaded && firstPointPending) {
        bounds.XMin = point.X;
        bounds.XMax = point.X;
        bounds.YMax = point.Y;
        bounds.YMin = point.Y;
    } else {
        const int64_t x = OrderKey(point.X);
        const int64_t y = OrderKey(point.Y);
        if (x < OrderKey(bounds.XMin))
            bounds.XMin = point.X;
        if (x > OrderKey(bounds.XMax))
            bounds.XMax = point.X;
        if (y > OrderKey(bounds.YMax))
            bounds.YMax = point.Y;
        if (y < OrderKey(bounds.YMin))
            bounds.YMin = point.Y;
    }
    firstPointPending = false;
}

void WidenWorldBounds(WorldBounds& bounds, std::span<const DataPoint> points, bool dataLoaded)
{
    if (points.empty())
        return;
    bool firstPointPending = true;
    WidenWorldBounds(bounds, points.front(), dataLoaded, firstPointPending);
    // The same tests as above, with the bounds' keys kept at hand.
    int64_t xMin = OrderKey(bounds.XMin), xMax = OrderKey(bounds.XMax);
    int64_t yMax = OrderKey(bounds.YMax), yMin = OrderKey(bounds.YMin);
    for (const DataPoint& point : points.subspan(1)) {
        const int64_t x = OrderKey(point.X);
        const int64_t y = OrderKey(point.Y);
        if (x < xMin) {
            xMin = x;
            bounds.XMin = point.X;
        }
        if (x > xMax) {
            xMax = x;
            bounds.XMax = point.X;
        }
        if (y > yMax) {
            yMax = y;
            bounds.YMax = point.Y;
        }
        if (y < yMin) {
            yMin = y;
            bounds.YMin = point.Y;
        }
    }
}

namespace {

// Pads one axis. The two new bounds depend only on the old ones and the margin, so the
// order of the steps does not change them.
AxisPadding PadAxis(real::Real& low, real::Real& high)
{
    static const real::Real c = real::Real::NearestRatio(1, 10);
    const real::RealResult range = real::Sub(high, low);
    if (!range.Ok())
        return AxisPadding::TooWide;
    // c < 1: the margin is smaller than the range and never overflows.
    const real::Real margin = real::Mul(range.Value, c).Value;
    const real::RealResult newLow = real::Sub(low, margin);
    const real::RealResult newHigh = real::Add(margin, high);
    if (!newLow.Ok() || !newHigh.Ok() || !real::Sub(newHigh.Value, newLow.Value).Ok())
        return AxisPadding::NoRoom;
    low = newLow.Value;
    high = newHigh.Value;
    return AxisPadding::Padded;
}

}  // namespace

PadOutcome PadWorldBounds(WorldBounds& bounds)
{
    PadOutcome outcome;
    outcome.X = PadAxis(bounds.XMin, bounds.XMax);
    outcome.Y = PadAxis(bounds.YMin, bounds.YMax);
    return outcome;
}

}  // namespace data

namespace data {

void WidenExtent(Extent& extent, std::span<const DataPoint> points)
{
    if (points.empty())
        return;
    WorldBounds bounds { extent.XMin, extent.XMax, extent.YMax, extent.YMin };
    WidenWorldBounds(bounds, points, !extent.Empty);
    extent = Extent { false, bounds.XMin, bounds.XMax, bounds.YMax, bounds.YMin };
}

void WidenWorldBounds(WorldBounds& bounds, const Extent& extent, bool dataLoaded)
{
    if (extent.Empty)
        return;
    // The two corners stand for all the points: the first takes the lows, the second the highs.
    const DataPoint corners[] = { { extent.XMin, extent.YMin }, { extent.XMax, extent.YMax } };
    WidenWorldBounds(bounds, corners, dataLoaded);
}

WorldBounds BoundsOfLoads(std::span<const LoadedFile> loads, bool& dataLoaded)
{
    WorldBounds bounds;
    dataLoaded = false;
    for (const LoadedFile& load : loads) {
        if (!load.Opened)
            continue;
        WidenWorldBounds(bounds, load.Points, dataLoaded);
        [[maybe_unused]] const PadOutcome padding = PadWorldBounds(bounds);
        dataLoaded = true;
    }
    return bounds;
}

}  // namespace data
