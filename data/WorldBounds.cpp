#include "data/WorldBounds.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <cstdint>

namespace data {

void ResetWorldBounds(WorldBounds& bounds) { bounds = WorldBounds {}; }

namespace {

// The order of Reals as one signed integer, read from the bytes (byte 0 the exponent above
// the 39 fraction bits of bytes 1..5, the top bit of byte 5 the sign; 0 is all zero): the
// same order as Real's own comparison, but cheap enough for every point of a long file.
inline int64_t OrderKey(const real::Real& r)
{
    const std::array<uint8_t, 6>& b = r.ToBytes();
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Two loads held in registers: one six-byte copy through memory would stall.
        uint32_t low = 0;
        uint16_t high = 0;
        std::memcpy(&low, b.data(), 4);
        std::memcpy(&high, b.data() + 4, 2);
        word = uint64_t(low) | uint64_t(high) << 32;
    } else {
        for (std::size_t i = b.size(); i-- > 0;)
            word = word << 8 | b[i];
    }
    if ((word & 0xFF) == 0)
        return 0;
    const auto magnitude = int64_t((word & 0xFF) << 39 | (word >> 8 & ((uint64_t(1) << 39) - 1)));
    return (word >> 47) != 0 ? -magnitude : magnitude;
}

}  // namespace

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
