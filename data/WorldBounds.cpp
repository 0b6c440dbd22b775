#include "data/WorldBounds.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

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

namespace {

// WidenWorldBounds of a list on the calling thread.
void WidenInOrder(WorldBounds& bounds, std::span<const DataPoint> points, bool dataLoaded)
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

// A list is shared among threads from this many points on, each taking a part of at
// least a quarter of them.
constexpr std::size_t SharedFrom = std::size_t(1) << 20;

}  // namespace

void WidenWorldBounds(WorldBounds& bounds, std::span<const DataPoint> points, bool dataLoaded)
{
    const std::size_t threads = std::min<std::size_t>(std::thread::hardware_concurrency(), 16);
    const std::size_t parts = std::min(threads, points.size() / (SharedFrom / 4));
    if (points.size() < SharedFrom || parts < 2) {
        WidenInOrder(bounds, points, dataLoaded);
        return;
    }
    // Each part's own bounds, as if it were the first file; then the parts widen the
    // bounds in order, by the same strict tests, which gives what one pass gives: a bound
    // is the least or greatest value, the first one met of equal ones.
    std::array<WorldBounds, 16> own;
    const std::size_t share = points.size() / parts;
    const auto part = [&](std::size_t i) {
        const std::size_t from = i * share;
        WidenInOrder(own[i], points.subspan(from, i + 1 == parts ? points.size() - from : share), false);
    };
    {
        std::vector<std::thread> helpers;
        try {
            helpers.reserve(parts - 1);
        } catch (const std::bad_alloc&) {
        }
        std::size_t started = 1;
        for (; started < parts; ++started) {
            try {
                helpers.emplace_back(part, started);
            } catch (const std::exception&) {
                break;
            }
        }
        part(0);
        // The parts no thread could be started for.
        for (std::size_t i = started; i < parts; ++i)
            part(i);
        for (std::thread& helper : helpers)
            helper.join();
    }
    bool firstPointPending = true;
    for (std::size_t i = 0; i < parts; ++i) {
        const WorldBounds& b = own[i];
        if (!dataLoaded && firstPointPending) {
            bounds = b;
        } else {
            if (OrderKey(b.XMin) < OrderKey(bounds.XMin))
                bounds.XMin = b.XMin;
            if (OrderKey(b.XMax) > OrderKey(bounds.XMax))
                bounds.XMax = b.XMax;
            if (OrderKey(b.YMax) > OrderKey(bounds.YMax))
                bounds.YMax = b.YMax;
            if (OrderKey(b.YMin) < OrderKey(bounds.YMin))
                bounds.YMin = b.YMin;
        }
        firstPointPending = false;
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

void WidenExtent(Extent& extent, const Extent& more)
{
    if (more.Empty)
        return;
    WorldBounds bounds { extent.XMin, extent.XMax, extent.YMax, extent.YMin };
    WidenWorldBounds(bounds, more, !extent.Empty);
    extent = Extent { false, bounds.XMin, bounds.XMax, bounds.YMax, bounds.YMin };
}

std::vector<Extent> ExtentsOfBlocks(std::span<const DataPoint> points, std::size_t blockPoints)
{
    const std::size_t count = (points.size() + blockPoints - 1) / blockPoints;
    std::vector<Extent> blocks(count);
    const auto extents = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            WorldBounds b;
            WidenInOrder(b, points.subspan(i * blockPoints, std::min(blockPoints, points.size() - i * blockPoints)), false);
            blocks[i] = Extent { false, b.XMin, b.XMax, b.YMax, b.YMin };
        }
    };
    const std::size_t threads = std::min<std::size_t>(std::thread::hardware_concurrency(), 16);
    const std::size_t parts = points.size() < SharedFrom ? 1 : std::min(threads, points.size() / (SharedFrom / 4));
    const std::size_t share = (count + parts - 1) / std::max<std::size_t>(parts, 1);
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(parts);
    } catch (const std::bad_alloc&) {
    }
    std::size_t from = share;
    for (; from < count && helpers.size() < helpers.capacity(); from += share) {
        try {
            helpers.emplace_back(extents, from, std::min(count, from + share));
        } catch (const std::exception&) {
            break;
        }
    }
    extents(0, std::min(count, share));
    // The parts no thread could be started for.
    extents(from, count);
    for (std::thread& helper : helpers)
        helper.join();
    return blocks;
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
