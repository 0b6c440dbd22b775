#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "plot/MappedChunks.hpp"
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

// Consecutive points mapped to one device point.
struct Run {
    DevicePoint Point;
    std::size_t Count = 0;
};

// The runs of a set in a small picture are few: the line pass keeps up to this many (256
// KiB), and the marker pass then draws them again without mapping a point.
constexpr std::size_t RunsKept = std::size_t(1) << 14;

// Fewer repeats in a chunk than one in this many points are not worth looking for runs:
// each point is drawn on its own, the same calls as runs of one.
constexpr std::size_t RunsPayFrom = 8;

// One pass over all points, chunk by chunk, in list order: `each` for each run, or
// `eachChunk(points, count)` for the points of a chunk where runs are too few to pay. With
// many points to a pixel (a large set in a small picture) a run is one call for many
// points; a chunk whose extent (in `blocks`, where known) lies in one device point is not
// mapped. Whether every point went into runs.
template <typename Each, typename EachChunk>
bool ForEachRun(const PointMapper& mapper, const data::Points& points, const data::Extent* blocks, Each each,
                EachChunk eachChunk)
{
    MappedChunks chunks(mapper, points, blocks);
    bool allInRuns = true;
    Run run;
    for (std::size_t k = 0; k < chunks.Count(); ++k) {
        const MappedChunks::Chunk chunk = chunks.Get(k);
        if (chunk.Mapped == nullptr) {
            if (run.Count > 0 && run.Point == chunk.Point) {
                run.Count += chunk.Count;
            } else {
                if (run.Count > 0)
                    each(run);
                run = { chunk.Point, chunk.Count };
            }
            continue;
        }
        // Where few points of the chunk repeat the one before, as in a large picture or
        // with noisy data, its points go to the device context in one call, each its own.
        if (chunk.Repeats * RunsPayFrom < chunk.Count) {
            if (run.Count > 0)
                each(run);
            run = {};
            eachChunk(chunk.Mapped, chunk.Count);
            allInRuns = false;
            continue;
        }
        for (std::size_t i = 0; i < chunk.Count; ++i) {
            if (run.Count > 0 && chunk.Mapped[i] == run.Point) {
                ++run.Count;
                continue;
            }
            if (run.Count > 0)
                each(run);
            run = { chunk.Mapped[i], 1 };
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
    constexpr std::size_t chunk = MappedChunks::ChunkPoints;
    const bool blocksKnown = set.PointsExtent && set.BlockExtents.size() == (set.Points.size() + chunk - 1) / chunk;
    const data::Extent* blocks = blocksKnown ? set.BlockExtents.data() : nullptr;
    std::vector<Run> kept;
    bool allKept = false;
    if (line) {
        if (markers) {
            platform::BeforeDrawAllocation();
            kept.reserve(std::min(RunsKept, set.Points.size()));
            allKept = true;
        }
        const bool allInRuns = ForEachRun(
            mapper, set.Points, blocks,
            [&](const Run& run) {
                DrawLineToPoint(frame, firstPoint, run.Point, run.Count);
                if (allKept && kept.size() < kept.capacity())
                    kept.push_back(run);
                else
                    allKept = false;
            },
            [&](const DevicePoint* at, std::size_t count) {
                if (firstPoint) {
                    platform::MoveTo(frame.DC, at[0].X, at[0].Y);
                    firstPoint = false;
                    ++at;
                    --count;
                }
                platform::PolylineTo(frame.DC, at, count);
            });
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
        mapper, set.Points, blocks, [&](const Run& run) { DrawPointMarker(frame, firstPoint, run.Point, run.Count); },
        [&](const DevicePoint* at, std::size_t count) {
            platform::RectanglesAround(frame.DC, at, count, frame.MarkerHalfWidth, frame.MarkerHalfHeight);
            firstPoint = false;
        });
}

}  // namespace plot
