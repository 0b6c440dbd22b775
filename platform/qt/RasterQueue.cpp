#include "platform/qt/RasterQueue.hpp"

#include "platform/Gdi.hpp"

#include <algorithm>

namespace platform {

namespace {

// A queue shorter than this at a Flush, with nothing under way, is drawn on the asking
// thread: waking the others would cost more.
constexpr std::size_t SerialBelow = 1024;
// Images of fewer pixels are drawn as the calls come.
constexpr int64_t SharedFrom = int64_t(1) << 15;
// A band of columns starts on a 64-byte boundary, so that no two threads write into one
// cache line.
constexpr int ColumnAlign = 16;
// One call in this many is looked at to choose between columns and rows.
constexpr std::size_t SampleStep = 64;
// Markers covering this many pixels in all are drawn by the threads even when they are
// few: the frame's ground is one marker of nearly the whole picture.
constexpr int64_t HeavyFrom = int64_t(1) << 16;  // no more than the side that Marker counts up to

constexpr uint32_t WhitePixel = 0xFFFFFFFFu;

}  // namespace

RasterQueue::RasterQueue(const ImageRaster& raster, const uint32_t* bits, int width, int height, int parts)
    : Raster(raster)
    , Width(width)
    , Height(height)
    , Parts(std::clamp(parts, 0, DrawThreads::Most))
    , AlignShift(int((reinterpret_cast<uintptr_t>(bits) / sizeof(uint32_t)) % ColumnAlign))
{
    if (parts == 0 && int64_t(width) * height >= SharedFrom)
        Parts = std::min(DrawThreads::Threads(), DrawThreads::Most);
}

void RasterQueue::Reserve()
{
    BeforeDrawAllocation();
    // Left as they come: each item and run is written before it is read.
    std::unique_ptr<Run[]> runs(new Run[2 * RunCapacity]);
    BeforeDrawAllocation();
    Memory.reset(new Item[2 * Capacity]);
    RunMemory = std::move(runs);
    Filling = Memory.get();
    FillingRuns = RunMemory.get();
}

void RasterQueue::NewRun(uint32_t color, bool isMarker)
{
    if (Count == Capacity || RunCount == RunCapacity)
        Hand();
    FillingRuns[RunCount++] = { uint32_t(Count), color, isMarker };
    Key = RunKey(color, isMarker);
}

void RasterQueue::Wait()
{
    if (Started != 0) {
        DrawThreads::Finish(Started);
        Started = 0;
    }
}

void RasterQueue::DrawSerially(const Item* items, std::size_t count, const Run* runs, std::size_t runCount) const
{
    for (std::size_t r = 0; r < runCount; ++r) {
        const std::size_t end = r + 1 < runCount ? runs[r + 1].First : count;
        const uint32_t color = runs[r].Color;
        for (std::size_t i = runs[r].First; i < end; ++i) {
            const Item& item = items[i];
            if (runs[r].IsMarker)
                Raster.Marker(item.A, item.B, item.C + 1, item.D + 1, color, WhitePixel);
            else
                Raster.Line(item.A, item.B, item.C, item.D, color);
        }
    }
}

// Which bands give the busiest thread less to do: each sampled call counts once for each
// band of columns, and each band of rows, that it reaches into (bands of equal size here).
bool RasterQueue::ColumnsShareBetter(const Item* items, std::size_t count) const
{
    std::array<int, DrawThreads::Most + 1> columns {}, rows {};
    auto band = [this](int v, int size) {
        const int64_t k = int64_t(v) * Parts / size;
        return int(std::clamp<int64_t>(k, 0, Parts - 1));
    };
    for (std::size_t i = 0; i < count; i += SampleStep) {
        const Item& item = items[i];
        ++columns[band(std::min(item.A, item.C), Width)];
        --columns[band(std::max(item.A, item.C), Width) + 1];
        ++rows[band(std::min(item.B, item.D), Height)];
        --rows[band(std::max(item.B, item.D), Height) + 1];
    }
    int busiestColumn = 0, busiestRow = 0, column = 0, row = 0;
    for (int k = 0; k < Parts; ++k) {
        column += columns[k];
        row += rows[k];
        busiestColumn = std::max(busiestColumn, column);
        busiestRow = std::max(busiestRow, row);
    }
    return busiestColumn <= busiestRow;
}

void RasterQueue::Hand()
{
#if defined(__SSE2__)
    _mm_sfence();  // the items written past the caches are there for the threads
#endif
    Wait();  // the other half is free again
    const std::size_t count = Count;
    const std::size_t runCount = RunCount;
    Empty();
    Item* const items = Filling;
    Run* const runs = FillingRuns;
    const bool first = items == Memory.get();
    Filling = first ? items + Capacity : Memory.get();
    FillingRuns = first ? runs + RunCapacity : RunMemory.get();
    if (count == 0)
        return;
    if (Parts == 0) {
        DrawSerially(items, count, runs, runCount);
        return;
    }
    Drawn = { items, count, runs, runCount, &Raster, ColumnsShareBetter(items, count), Width, Height, {} };
    for (int k = 0; k <= Parts; ++k) {
        if (Drawn.Columns) {
            // Rounded to the nearest boundary of ColumnAlign pixels in memory.
            const int64_t even = int64_t(Width) * k / Parts + AlignShift + ColumnAlign / 2;
            Drawn.Bounds[k] = int(std::clamp<int64_t>(even - even % ColumnAlign - AlignShift, 0, Width));
        } else {
            Drawn.Bounds[k] = int(int64_t(Height) * k / Parts);
        }
    }
    Drawn.Bounds[0] = 0;
    Drawn.Bounds[Parts] = Drawn.Columns ? Width : Height;
    Started = DrawThreads::Start(Parts, &RasterQueue::DrawPart, &Drawn);
}

void RasterQueue::Flush()
{
    if ((Count < SerialBelow && MarkerPixels < HeavyFrom) || Parts == 0) {
#if defined(__SSE2__)
        _mm_sfence();
#endif
        Wait();
        DrawSerially(Filling, Count, FillingRuns, RunCount);
        Empty();
        return;
    }
    Hand();
    Wait();
}

void RasterQueue::DrawPart(const void* context, int part)
{
    const Job& job = *static_cast<const Job*>(context);
    const int low = job.Bounds[part];
    const int high = job.Bounds[part + 1];
    if (low >= high)
        return;
    if (job.Columns)
        DrawBand<true>(job, job.Raster->Within(low, 0, high, job.Height), low, high);
    else
        DrawBand<false>(job, job.Raster->Within(0, low, job.Width, high), low, high);
}

template <bool Columns>
void RasterQueue::DrawBand(const Job& job, const ImageRaster& band, int low, int high)
{
    for (std::size_t r = 0; r < job.RunCount; ++r) {
        const Run& run = job.Runs[r];
        const Item* item = job.Items + run.First;
        const Item* const end = job.Items + (r + 1 < job.RunCount ? job.Runs[r + 1].First : job.Count);
        for (; item != end; ++item) {
            const int from = Columns ? item->A : item->B;
            const int to = Columns ? item->C : item->D;
            // Both ends on one side of the band: nothing of it is in the band.
            if ((from < low && to < low) || (from >= high && to >= high))
                continue;
            if (run.IsMarker)
                band.Marker(item->A, item->B, item->C + 1, item->D + 1, run.Color, WhitePixel);
            else
                band.Line(item->A, item->B, item->C, item->D, run.Color);
        }
    }
}

}  // namespace platform
