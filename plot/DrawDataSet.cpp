#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "plot/PenSelection.hpp"
#include "platform/Gdi.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace plot {

DevicePoint MapPoint(const PlotFrame& frame, const data::DataPoint& point)
{
    return { frame.MapX(point.X), frame.MapY(point.Y) };
}

void DrawLineToPoint(PlotFrame& frame, bool& firstPoint, DevicePoint point, std::size_t times)
{
    if (firstPoint) {
        platform::MoveTo(frame.DC, point.X, point.Y);
        --times;
    }
    if (times > 0)
        platform::LineTo(frame.DC, point.X, point.Y, times);
    firstPoint = false;
}

void DrawPointMarker(PlotFrame& frame, bool& firstPoint, DevicePoint point, std::size_t times)
{
    int hw = frame.MarkerHalfWidth;
    int hh = frame.MarkerHalfHeight;
    platform::Rectangle(frame.DC, point.X - hw, point.Y - hh, point.X + hw, point.Y + hh, times);
    firstPoint = false;
}

namespace {

// The points of a pass are mapped this many at a time into one buffer, then drawn, so the
// drawing needs no memory that grows with the data set: 64 KiB, which stays in the cache
// between the mapping and the drawing. A chunk is a block of the data set's extents.
constexpr std::size_t MapChunk = data::DataSet::ExtentBlockPoints;

// Consecutive points mapped to one device point.
struct Run {
    DevicePoint Point;
    std::size_t Count = 0;
};

// The runs of a set in a small picture are few: the line pass keeps up to this many (256
// KiB), and the marker pass then draws them again without mapping a point.
constexpr std::size_t RunsKept = std::size_t(1) << 14;

// Where every point of `extent` maps to one device point, that point. Each step of the
// mapping (a difference with the lower bound, a product with the scale, the edge plus or
// minus that, rounding to the nearest integer, clamping) is monotone in its input, even
// where it rounds or overflows to a clamp, so a value between two others maps between
// their device coordinates: when the smallest and largest X map to one x, and the
// smallest and largest Y to one y, so does every point.
std::optional<DevicePoint> OnePointFor(const PointMapper& mapper, const data::Extent& extent)
{
    if (extent.Empty)
        return std::nullopt;
    const int x = mapper.MapX(extent.XMin);
    if (mapper.MapX(extent.XMax) != x)
        return std::nullopt;
    const int y = mapper.MapY(extent.YMin);
    if (mapper.MapY(extent.YMax) != y)
        return std::nullopt;
    return DevicePoint { x, y };
}

// How many of the `count` points repeat the one before them: compared as 64-bit words, a
// loop the compiler makes vector compares of.
std::size_t Repeats(const DevicePoint* points, std::size_t count)
{
    static_assert(sizeof(DevicePoint) == sizeof(std::uint64_t));
    std::size_t repeats = 0;
    for (std::size_t i = 1; i < count; ++i) {
        std::uint64_t word, previous;
        std::memcpy(&word, &points[i], sizeof word);
        std::memcpy(&previous, &points[i - 1], sizeof previous);
        repeats += word == previous;
    }
    return repeats;
}

// Fewer repeats in a chunk than one in this many points are not worth looking for runs:
// each point is drawn on its own, the same calls as runs of one.
constexpr std::size_t RunsPayFrom = 8;

// One pass over all points, chunk by chunk, in list order: `each` for each run, or
// `eachPoint` for each point of a chunk where runs are too few to pay. With many points to
// a pixel (a large set in a small picture) a run is one call for many points; a chunk
// whose extent (in `blocks`, where known) lies in one device point is not mapped. Whether
// every point went into runs.
template <typename Each, typename EachPoint>
bool ForEachRun(const PointMapper& mapper, const data::Points& points, const data::Extent* blocks,
                std::vector<DevicePoint>& mapped, Each each, EachPoint eachPoint)
{
    bool allInRuns = true;
    Run run;
    for (std::size_t start = 0; start < points.size(); start += MapChunk) {
        const std::size_t count = std::min(MapChunk, points.size() - start);
        if (blocks != nullptr) {
            if (const std::optional<DevicePoint> all = OnePointFor(mapper, blocks[start / MapChunk])) {
                if (run.Count > 0 && run.Point == *all) {
                    run.Count += count;
                } else {
                    if (run.Count > 0)
                        each(run);
                    run = { *all, count };
                }
                continue;
            }
        }
        mapper.MapPoints(points.data() + start, count, mapped.data());
        // Where few points of the chunk repeat the one before, as in a large picture or
        // with noisy data, each point is drawn as a run of its own.
        if (Repeats(mapped.data(), count) * RunsPayFrom < count) {
            if (run.Count > 0)
                each(run);
            run = {};
            for (std::size_t i = 0; i < count; ++i)
                eachPoint(mapped[i]);
            allInRuns = false;
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (run.Count > 0 && mapped[i] == run.Point) {
                ++run.Count;
                continue;
            }
            if (run.Count > 0)
                each(run);
            run = { mapped[i], 1 };
        }
    }
    if (run.Count > 0)
        each(run);
    return allInRuns;
}

}  // namespace

void DrawDataSet(PlotFrame& frame, const data::DataSet& set)
{
    bool firstPoint = true;
    PenSelection pen(frame, CreateColorPen(platform::PS_SOLID, set.Attributes.ColorName));

    // Both passes map each point the same way; mapping it again costs less than keeping
    // the whole data set mapped, unless its runs are few.
    auto style = LineStyle(ColorTable::LookUpStyle(set.Attributes.StyleName));
    if (style == LineStyle::None || set.Points.empty())
        return;
    const bool line = style == LineStyle::Both || style == LineStyle::Line;
    const bool markers = style == LineStyle::Both || style == LineStyle::Points;
    const PointMapper mapper(frame);
    if (const std::optional<DevicePoint> all = set.PointsExtent ? OnePointFor(mapper, *set.PointsExtent) : std::nullopt) {
        if (line)
            DrawLineToPoint(frame, firstPoint, *all, set.Points.size());
        if (markers)
            DrawPointMarker(frame, firstPoint, *all, set.Points.size());
        return;
    }
    const bool blocksKnown = set.PointsExtent && set.BlockExtents.size() == (set.Points.size() + MapChunk - 1) / MapChunk;
    const data::Extent* blocks = blocksKnown ? set.BlockExtents.data() : nullptr;
    platform::BeforeDrawAllocation();
    std::vector<DevicePoint> mapped(std::min(MapChunk, set.Points.size()));
    std::vector<Run> kept;
    bool allKept = false;
    if (line) {
        if (markers) {
            platform::BeforeDrawAllocation();
            kept.reserve(std::min(RunsKept, set.Points.size()));
            allKept = true;
        }
        const bool allInRuns = ForEachRun(
            mapper, set.Points, blocks, mapped,
            [&](const Run& run) {
                DrawLineToPoint(frame, firstPoint, run.Point, run.Count);
                if (allKept && kept.size() < kept.capacity())
                    kept.push_back(run);
                else
                    allKept = false;
            },
            [&](DevicePoint point) __attribute__((always_inline)) { DrawLineToPoint(frame, firstPoint, point, 1); });
        allKept = allKept && allInRuns;
    }
    if (!markers)
        return;
    if (allKept) {
        for (const Run& run : kept)
            DrawPointMarker(frame, firstPoint, run.Point, run.Count);
        return;
    }
    ForEachRun(
        mapper, set.Points, blocks, mapped, [&](const Run& run) { DrawPointMarker(frame, firstPoint, run.Point, run.Count); },
        [&](DevicePoint point) __attribute__((always_inline)) { DrawPointMarker(frame, firstPoint, point, 1); });
}

}  // namespace plot
