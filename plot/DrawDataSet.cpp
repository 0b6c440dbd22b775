#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "plot/PenSelection.hpp"
#include "platform/Gdi.hpp"

#include <algorithm>
#include <cstddef>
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

// One pass over all points, chunk by chunk: `each` for each run, in list order. With many
// points to a pixel (a large set in a small picture) a run is one call for many points;
// a chunk whose extent (in `blocks`, where known) lies in one device point is not mapped.
template <typename Each>
void ForEachRun(const PointMapper& mapper, const data::Points& points, const data::Extent* blocks,
                std::vector<DevicePoint>& mapped, Each each)
{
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
        // Where no point of the chunk repeats the one before, as in a large picture or
        // with noisy data, each point is a run of its own: no run is looked for.
        bool repeats = run.Count > 0 && mapped[0] == run.Point;
        for (std::size_t i = 1; i < count; ++i)
            repeats |= mapped[i] == mapped[i - 1];
        if (!repeats) {
            if (run.Count > 0)
                each(run);
            for (std::size_t i = 0; i + 1 < count; ++i)
                each(Run { mapped[i], 1 });
            run = { mapped[count - 1], 1 };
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
        ForEachRun(mapper, set.Points, blocks, mapped, [&](const Run& run) __attribute__((always_inline)) {
            DrawLineToPoint(frame, firstPoint, run.Point, run.Count);
            if (allKept && kept.size() < kept.capacity())
                kept.push_back(run);
            else
                allKept = false;
        });
    }
    if (!markers)
        return;
    if (allKept) {
        for (const Run& run : kept)
            DrawPointMarker(frame, firstPoint, run.Point, run.Count);
        return;
    }
    ForEachRun(mapper, set.Points, blocks, mapped, [&](const Run& run) __attribute__((always_inline)) { DrawPointMarker(frame, firstPoint, run.Point, run.Count); });
}

}  // namespace plot
