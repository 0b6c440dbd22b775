#include "platform/qt/RasterQueue.hpp"

#include "platform/Gdi.hpp"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// A run of at least this many lines in a half has its near-vertical segments gathered as
// bits (see Cover).
constexpr std::size_t CoveredFrom = 64;
// Bits for a larger image than this are not taken (16 MiB).
constexpr std::size_t MostCoverWords = std::size_t(1) << 21;

int64_t WordsPerColumn(int64_t rows) { return (rows + 63) / 64; }

// The pixels that the near-vertical segments of one run set in one band, a bit each,
// column after column, drawn once the band has seen all of the run's lines in the half.
// Every pixel a run sets gets the run's colour, so the order of its segments does not
// matter; and where many points share a column, as a long data set's do in a small
// picture, each pixel there is covered many times over, and a bit costs far less than
// a pixel.
class Cover {
public:
    Cover(uint64_t* words, int left, int top, int right, int bottom)
        : Words(words)
        , Left(left)
        , Top(top)
        , Right(right)
        , Bottom(bottom)
        , PerColumn(WordsPerColumn(int64_t(bottom) - top))
    {
    }

    // Rows from..to of column x, as much of them as lies in the band.
    void Add(int64_t x, int64_t from, int64_t to)
    {
        if (x < Left || x >= Right)
            return;
        from = std::max<int64_t>(from, Top) - Top;
        to = std::min<int64_t>(to, int64_t(Bottom) - 1) - Top;
        if (from > to)
            return;
        uint64_t* column = Words + (x - Left) * PerColumn;
        const int64_t first = from >> 6, last = to >> 6;
        const uint64_t head = ~uint64_t(0) << (from & 63);
        const uint64_t tail = ~uint64_t(0) >> (63 - (to & 63));
        if (first == last) {
            column[first] |= head & tail;
        } else {
            column[first] |= head;
            for (int64_t w = first + 1; w < last; ++w)
                column[w] = ~uint64_t(0);
            column[last] |= tail;
        }
        Low = std::min<int64_t>(Low, x);
        High = std::max<int64_t>(High, x);
    }

    // Sets the pixels gathered, a stretch of rows at a time, and clears their bits.
    void Draw(const ImageRaster& raster, uint32_t color)
    {
        for (int64_t x = Low; x <= High; ++x) {
            uint64_t* column = Words + (x - Left) * PerColumn;
            int64_t from = 0, to = 0;  // the stretch of rows under way, from..to-1
            for (int64_t w = 0; w < PerColumn; ++w) {
                uint64_t bits = column[w];
                column[w] = 0;
                while (bits != 0) {
                    const int start = __builtin_ctzll(bits);
                    const uint64_t ones = ~(bits >> start);  // a clear bit where the stretch goes on
                    const int length = ones == 0 ? 64 - start : __builtin_ctzll(ones);
                    const int64_t row = w * 64 + start;
                    if (row != to) {
                        if (to > from)
                            raster.Column(x, from + Top, to - 1 + Top, color);
                        from = row;
                    }
                    to = row + length;
                    bits = start + length < 64 ? bits & (~uint64_t(0) << (start + length)) : 0;
                }
            }
            if (to > from)
                raster.Column(x, from + Top, to - 1 + Top, color);
        }
        Low = INT64_MAX;
        High = INT64_MIN;
    }

private:
    uint64_t* Words;
    int Left, Top, Right, Bottom;
    int64_t PerColumn;
    int64_t Low = INT64_MAX;  // the columns with bits set lie in Low..High
    int64_t High = INT64_MIN;
};

// Sets bit i of `reach` (count bits, in whole words) for each item i of `items` that
// reaches into low..high-1 on its axis (columns: the first and third int of the four of an
// item; rows: the second and fourth): one not both of whose coordinates lie below low, nor
// both at high or above. A band tells so which calls it has a part in; the bits are found
// without a branch for each call (with many bands and scattered points it would be a
// toss-up that a branch often guesses wrong).
template <bool Columns>
void ReachingPlain(const int* items, std::size_t count, int low, int high, uint64_t* reach)
{
    constexpr int first = Columns ? 0 : 1;
    for (std::size_t w = 0; w * 64 < count; ++w) {
        uint64_t bits = 0;
        const std::size_t end = std::min<std::size_t>(count - w * 64, 64);
        for (std::size_t i = 0; i < end; ++i) {
            const int* item = items + 4 * (w * 64 + i);
            const int from = item[first], to = item[first + 2];
            const bool outside = ((from < low) & (to < low)) | ((from >= high) & (to >= high));
            bits |= uint64_t(!outside) << i;
        }
        reach[w] = bits;
    }
}

#if defined(__x86_64__)
// The same, two items to a vector.
template <bool Columns>
[[gnu::target("avx2")]] void ReachingByVectors(const int* items, std::size_t count, int low, int high, uint64_t* reach)
{
    constexpr int first = Columns ? 0 : 1;
    const __m256i below = _mm256_set1_epi32(low);
    const __m256i atOrAbove = _mm256_set1_epi32(high - 1);  // high >= 1: a band holds a pixel
    const std::size_t whole = count / 64;
    for (std::size_t w = 0; w < whole; ++w) {
        uint64_t bits = 0;
        const int* at = items + 4 * 64 * w;
        for (int pair = 0; pair < 32; ++pair, at += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const unsigned under = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(below, v))));
            const unsigned over = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(v, atOrAbove))));
            // Bits 0 and 4: the two items outside.
            const unsigned outside = ((under >> first) & (under >> (first + 2))) | ((over >> first) & (over >> (first + 2)));
            const unsigned inside = ~outside;
            bits |= uint64_t((inside & 1) | ((inside >> 3) & 2)) << (2 * pair);
        }
        reach[w] = bits;
    }
    _mm256_zeroupper();
    if (whole * 64 < count)
        ReachingPlain<Columns>(items + 4 * 64 * whole, count - whole * 64, low, high, reach + whole);
}
#endif

template <bool Columns>
void Reaching(const int* items, std::size_t count, int low, int high, uint64_t* reach)
{
#if defined(__x86_64__)
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    if (avx2) {
        ReachingByVectors<Columns>(items, count, low, high, reach);
        return;
    }
#endif
    ReachingPlain<Columns>(items, count, low, high, reach);
}

// Calls each(i) for each bit i set in reach[0..words), in order.
template <typename Each>
void ForEachBit(const uint64_t* reach, std::size_t words, Each each)
{
    for (std::size_t w = 0; w < words; ++w)
        for (uint64_t bits = reach[w]; bits != 0; bits &= bits - 1)
            each(w * 64 + std::size_t(__builtin_ctzll(bits)));
}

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
    std::unique_ptr<Item[]> items(new Item[2 * Capacity]);
    // Zero at the start, and cleared again by each band as it draws its bits.
    const std::size_t coverWords = std::size_t(Width) * std::size_t(WordsPerColumn(Height) + Parts);
    if (Parts > 0 && coverWords <= MostCoverWords) {
        BeforeDrawAllocation();
        CoverMemory.reset(new uint64_t[coverWords]());
    }
    for (int k = 0; k < Parts; ++k) {
        Band& band = Bands[std::size_t(k)];
        band.Filter.Reserve();
        BeforeDrawAllocation();
        band.Markers = std::make_unique<MarkerRect[]>(Band::Batch);
        BeforeDrawAllocation();
        band.Keep = std::make_unique<bool[]>(Band::Batch);
    }
    Memory = std::move(items);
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

// Calls of one run, a half at a time: write(out, first, n) writes the items of calls
// first..first+n-1 from `out` on and gives how many of them it kept.
template <typename Write>
void RasterQueue::PutAll(std::size_t count, uint32_t color, bool isMarker, Write write)
{
    if (count == 0)
        return;
    if (RunKey(color, isMarker) != Key)
        NewRun(color, isMarker);
    for (std::size_t first = 0; first < count;) {
        if (Count == Capacity)
            NewRun(color, isMarker);
        const std::size_t n = std::min(count - first, Capacity - Count);
        Count += write(Filling + Count, first, n);
        first += n;
    }
}

// Each segment is the previous point and the next one, so where the points lie as items
// expect them, one load of two points is one item. A segment from a point to itself sets
// no pixel: it is written, but the next item overwrites it.
void RasterQueue::Lines(int x0, int y0, const POINT* to, std::size_t count, uint32_t color)
{
    static_assert(sizeof(POINT) == 2 * sizeof(int) && sizeof(Item) == 2 * sizeof(POINT));
    POINT from { x0, y0 };
    PutAll(count, color, false, [&](Item* out, std::size_t first, std::size_t n) {
        const POINT* const p = to + first;
        std::size_t put = 0;
        Put(out, from, p[0]);
        put += !(from == p[0]);
        for (std::size_t i = 1; i < n; ++i) {
#if defined(__SSE2__)
            const __m128i item = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + put), item);
#else
            Put(out + put, p[i - 1], p[i]);
#endif
            put += !(p[i - 1] == p[i]);
        }
        from = p[n - 1];
        return put;
    });
}

void RasterQueue::Markers(const POINT* at, std::size_t count, int halfWidth, int halfHeight, uint32_t pen,
                          MarkerRect& last)
{
    const int64_t pixels = CountedPixels(2 * int64_t(halfWidth), 2 * int64_t(halfHeight));
    // Items hold the last column and row a marker covers.
    Item previous { last.Left, last.Top, last.Right - 1, last.Bottom - 1 };
    PutAll(count, pen, true, [&](Item* out, std::size_t first, std::size_t n) {
        std::size_t put = 0;
        for (std::size_t i = first; i < first + n; ++i) {
            const Item item { at[i].X - halfWidth, at[i].Y - halfHeight, at[i].X + halfWidth - 1, at[i].Y + halfHeight - 1 };
            Put(out + put, item);
            put += item.A != previous.A || item.B != previous.B || item.C != previous.C || item.D != previous.D;
            previous = item;
        }
        MarkerPixels += int64_t(put) * pixels;
        return put;
    });
    last = { previous.A, previous.B, previous.C + 1, previous.D + 1 };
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
    Drawn = { items, count, runs, runCount, &Raster, ColumnsShareBetter(items, count), Width, Height, {}, nullptr, {}, Bands.data() };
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
    // Each band's bits: as many columns as it is wide, each as many words as it is high.
    Drawn.Cover = CoverMemory.get();
    Drawn.CoverAt[0] = 0;
    for (int k = 0; k < Parts; ++k) {
        const int64_t size = Drawn.Bounds[k + 1] - Drawn.Bounds[k];
        Drawn.CoverAt[k + 1] = Drawn.CoverAt[k]
            + std::size_t(Drawn.Columns ? size * WordsPerColumn(Height) : int64_t(Width) * WordsPerColumn(size));
    }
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
    if (job.Bounds[part] >= job.Bounds[part + 1])
        return;
    if (job.Columns)
        DrawBand<true>(job, part);
    else
        DrawBand<false>(job, part);
}

template <bool Columns>
void RasterQueue::DrawBand(const Job& job, int part)
{
    const int low = job.Bounds[part];
    const int high = job.Bounds[part + 1];
    const int left = Columns ? low : 0, right = Columns ? high : job.Width;
    const int top = Columns ? 0 : low, bottom = Columns ? job.Height : high;
    const ImageRaster band = job.Raster->Within(left, top, right, bottom);
    Band& state = job.Bands[part];
    Cover cover(job.Cover != nullptr ? job.Cover + job.CoverAt[part] : nullptr, left, top, right, bottom);
    for (std::size_t r = 0; r < job.RunCount; ++r) {
        const Run& run = job.Runs[r];
        const Item* item = job.Items + run.First;
        const Item* const end = job.Items + (r + 1 < job.RunCount ? job.Runs[r + 1].First : job.Count);
        // Each run of the queue lies within one of the calling thread's runs; and what the
        // band drew of a segment in another half may not be all of what it covers now.
        state.Filter.EndRun();
        static_assert(sizeof(Item) == 4 * sizeof(int));
        uint64_t reach[Band::Batch / 64];
        if (run.IsMarker) {
            std::size_t count = 0;
            while (item != end) {
                const std::size_t n = std::min<std::size_t>(std::size_t(end - item), Band::Batch);
                Reaching<Columns>(&item->A, n, low, high, reach);
                ForEachBit(reach, (n + 63) / 64, [&](std::size_t i) {
                    const Item& m = item[i];
                    state.Markers[count++] = { m.A, m.B, m.C + 1, m.D + 1 };
                    if (count == Band::Batch) {
                        DrawMarkers(band, state, count, run.Color);
                        count = 0;
                    }
                });
                item += n;
            }
            DrawMarkers(band, state, count, run.Color);
            continue;
        }
        const bool covered = job.Cover != nullptr && std::size_t(end - item) >= CoveredFrom;
        while (item != end) {
            const std::size_t n = std::min<std::size_t>(std::size_t(end - item), Band::Batch);
            Reaching<Columns>(&item->A, n, low, high, reach);
            ForEachBit(reach, (n + 63) / 64, [&](std::size_t i) {
                const Item& line = item[i];
                if (covered
                    && ImageRaster::ColumnSpans(line.A, line.B, line.C, line.D,
                        [&cover](int64_t x, int64_t first, int64_t last) { cover.Add(x, first, last); }))
                    return;
                // A long segment drawn before in the run is left out; a short one costs less
                // to draw again than to look up.
                if (RepeatFilter::WorthLookingUp(line.A, line.B, line.C, line.D)
                    && state.Filter.Repeats(line.A, line.B, line.C, line.D))
                    return;
                band.Line(line.A, line.B, line.C, line.D, run.Color);
            });
            item += n;
        }
        if (covered)
            cover.Draw(band, run.Color);
    }
}

// The markers gathered for the band, less those that a later one of them repeats.
void RasterQueue::DrawMarkers(const ImageRaster& band, Band& state, std::size_t count, uint32_t color)
{
    if (count == 0)
        return;
    state.Filter.KeepLast(state.Markers.get(), count, state.Keep.get());
    for (std::size_t i = 0; i < count; ++i)
        if (state.Keep[i]) {
            const MarkerRect& m = state.Markers[i];
            band.Marker(m.Left, m.Top, m.Right, m.Bottom, color, WhitePixel);
        }
}

}  // namespace platform
