#pragma once

#include "platform/qt/DrawThreads.hpp"
#include "platform/qt/ImageRaster.hpp"
#include "platform/qt/RepeatFilter.hpp"
#include "platform/Types.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// What an ImageRaster is asked to draw, held in call order and drawn by several threads
// at once, each in its own band of the image (columns or rows, whichever shares the work
// out better): every pixel is set by one thread only, by the calls that cover it in the
// order they came, so the picture is exactly the one that drawing each call as it comes
// gives. The queue has two halves of a fixed size: when one is full, the threads draw it
// while the calls go on into the other. Each band applies the repeat rule of RepeatFilter
// to what reaches into it, so that the calling thread need not.
class RasterQueue {
public:
    // `parts` bands, or as many as there are drawing threads when 0 (none when the
    // picture is small: see Pays).
    RasterQueue(const ImageRaster& raster, const uint32_t* bits, int width, int height, int parts = 0);
    // Waits for the drawing under way: the image must outlive it.
    ~RasterQueue() { Wait(); }
    RasterQueue(const RasterQueue&) = delete;
    RasterQueue& operator=(const RasterQueue&) = delete;

    // Whether drawing into this image through a queue pays: a drawing thread to take it
    // and a picture large enough for bands to be worth their threads.
    bool Pays() const { return Parts > 0; }

    // Takes the queue's memory once (announced by BeforeDrawAllocation); throws
    // std::bad_alloc without it.
    void Reserve();
    bool Reserved() const { return Memory != nullptr; }

    // ImageRaster::Line and ImageRaster::Marker (with a white inside), later. Reserved()
    // must hold.
    void Line(int x0, int y0, int x1, int y1, uint32_t color)
    {
        if (x0 == x1 && y0 == y1)
            return;  // sets no pixel
        if (Count == Capacity || RunKey(color, false) != Key)
            NewRun(color, false);
        Put(x0, y0, x1, y1);
    }
    void Marker(int left, int top, int right, int bottom, uint32_t pen)
    {
        if (right <= left || bottom <= top)
            return;
        if (Count == Capacity || RunKey(pen, true) != Key)
            NewRun(pen, true);
        MarkerPixels += CountedPixels(int64_t(right) - left, int64_t(bottom) - top);
        // The last column and row the marker covers, so that a band tells the calls it
        // has no part in the same way for both kinds.
        Put(left, top, right - 1, bottom - 1);
    }

    // Line from (x0, y0) to to[0], then from each point to the next, later: the calls
    // of a polyline at once. Reserved() must hold.
    void Lines(int x0, int y0, const POINT* to, std::size_t count, uint32_t color);
    // Marker around each point, X-halfWidth..X+halfWidth-1 x Y-halfHeight..Y+halfHeight-1
    // (both halves above 0), later, leaving out each that repeats the one before it:
    // `last` on entry, the last of them on return. Reserved() must hold.
    void Markers(const POINT* at, std::size_t count, int halfWidth, int halfHeight, uint32_t pen, MarkerRect& last);

    // What comes next is another run of the filter's, even in the same colour.
    void EndRun() { Key = NoRun; }

    // Draws everything queued and returns when it is drawn. Never throws.
    void Flush();
    // Forgets what is not yet handed to the threads and waits for what is.
    void Drop()
    {
        Empty();
        Wait();
    }

    // Calls in one half: 8 MiB. Each handing over waits for the slowest band of the
    // half before, so fewer and larger halves leave the threads waiting less.
    static constexpr std::size_t Capacity = std::size_t(1) << 19;

private:
    struct alignas(16) Item {
        // A segment from (A, B) up to (C, D); a marker on A..C x B..D.
        int A, B, C, D;
    };
    // Calls of one kind and colour, from item First on to the next run's first.
    struct Run {
        uint32_t First;
        uint32_t Color;
        bool IsMarker;
    };
    // Runs in one half at most; a half with as many is handed on.
    static constexpr std::size_t RunCapacity = 4096;
    // What one band keeps from one half to the next: its repeat filter, which each half
    // starts afresh (the band may cover other pixels then), and room for a batch of the
    // markers that reach into it.
    struct alignas(64) Band {  // a cache line of its own for each band's counters
        static constexpr std::size_t Batch = std::size_t(1) << 12;
        RepeatFilter Filter { std::size_t(1) << 12, Batch };
        std::unique_ptr<MarkerRect[]> Markers;
        std::unique_ptr<bool[]> Keep;
    };
    struct Job {
        const Item* Items;
        std::size_t Count;
        const Run* Runs;
        std::size_t RunCount;
        const ImageRaster* Raster;
        bool Columns;
        int Width, Height;
        std::array<int, DrawThreads::Most + 1> Bounds;  // band k is Bounds[k]..Bounds[k+1]-1
        uint64_t* Cover;  // null, or the bits of band k from Cover + CoverAt[k] on, all 0
        std::array<std::size_t, DrawThreads::Most + 1> CoverAt;
        Band* Bands;  // one for each part
    };
    // Writes an item past the caches: the threads read it from there, and the caches of
    // this thread do not hold lines that the threads hold too.
    void Put(int a, int b, int c, int d)
    {
        Put(Filling + Count, { a, b, c, d });
        ++Count;
    }
    static void Put(Item* at, const Item& item)
    {
#if defined(__SSE2__)
        _mm_stream_si128(reinterpret_cast<__m128i*>(at), _mm_setr_epi32(item.A, item.B, item.C, item.D));
#else
        *at = item;
#endif
    }
    static void Put(Item* at, POINT from, POINT to) { Put(at, { from.X, from.Y, to.X, to.Y }); }
    // The pixels a marker of this size adds to MarkerPixels: none for a small one, and each
    // side counted up to 2^16. A marker as wide and high as the int range would overflow
    // the count, and a side of 2^16 is already heavy enough (see Flush).
    static int64_t CountedPixels(int64_t width, int64_t height)
    {
        return width > 64 || height > 64 ? std::min<int64_t>(width, 1 << 16) * std::min<int64_t>(height, 1 << 16) : 0;
    }
    template <typename Write>
    void PutAll(std::size_t count, uint32_t color, bool isMarker, Write write);
    static uint64_t RunKey(uint32_t color, bool isMarker) { return uint64_t(isMarker) << 32 | color; }
    static constexpr uint64_t NoRun = ~uint64_t(0);
    // Forgets the half being filled.
    void Empty()
    {
        Count = 0;
        RunCount = 0;
        MarkerPixels = 0;
        Key = NoRun;
    }
    // Starts a run of `color` and kind; hands the half on first when it is full.
    void NewRun(uint32_t color, bool isMarker);
    // Gives the half being filled to the threads and goes on with the other.
    void Hand();
    void Wait();
    static void DrawPart(const void* job, int part);
    template <bool Columns>
    static void DrawBand(const Job& job, int part);
    static void DrawMarkers(const ImageRaster& band, Band& state, std::size_t count, uint32_t color);
    void DrawSerially(const Item* items, std::size_t count, const Run* runs, std::size_t runCount) const;
    bool ColumnsShareBetter(const Item* items, std::size_t count) const;

    ImageRaster Raster;
    int Width;
    int Height;
    int Parts;  // bands, one for each drawing thread; 0: drawn as the calls come
    int AlignShift;  // pixels from a 64-byte boundary to a row's first pixel
    std::unique_ptr<Item[]> Memory;  // both halves
    std::unique_ptr<Run[]> RunMemory;  // both halves' runs
    // A bit for each pixel of the image and a little more, shared out between the bands;
    // null where that would take too much memory.
    std::unique_ptr<uint64_t[]> CoverMemory;
    std::array<Band, DrawThreads::Most> Bands;
    Item* Filling = nullptr;  // the half that the calls go into
    Run* FillingRuns = nullptr;  // its runs
    std::size_t Count = 0;  // calls in it
    std::size_t RunCount = 0;  // runs in it
    int64_t MarkerPixels = 0;  // covered by its large markers
    uint64_t Key = NoRun;  // the colour and kind of the last run; NoRun before the first
    Job Drawn {};  // the other half's work, while the threads draw it
    uint64_t Started = 0;  // names that work; 0: none under way
};

}  // namespace platform
