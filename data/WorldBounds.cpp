#include "data/WorldBounds.hpp"

namespace data {

void ResetWorldBounds(WorldBounds& bounds) { bounds = WorldBounds {}; }

void WidenWorldBounds(WorldBounds& bounds, const DataPoint& point, bool dataLoaded, bool& firstPointPending)
{
    if (!dataLoaded && firstPointPending) {
        bounds.XMin = point.X;
        bounds.XMax = point.X;
        bounds.YMax = point.Y;
        bounds.YMin = point.Y;
    } else {
        if (point.X < bounds.XMin)
            bounds.XMin = point.X;
        if (point.X > bounds.XMax)
            bounds.XMax = point.X;
        if (point.Y > bounds.YMax)
            bounds.YMax = point.Y;
        if (point.Y < bounds.YMin)
            bounds.YMin = point.Y;
    }
    firstPointPending = false;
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
    const real::RealResult margin = real::Mul(range.Value, c);
    if (!margin.Ok())
        return AxisPadding::NoRoom;
    const real::RealResult newLow = real::Sub(low, margin.Value);
    const real::RealResult newHigh = real::Add(margin.Value, high);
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
