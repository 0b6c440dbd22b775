#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// A marker as Rectangle gives it, left < right and top < bottom.
struct MarkerRect {
    int Left, Top, Right, Bottom;
    friend bool operator==(const MarkerRect&, const MarkerRect&) = default;
};

// The one rule by which a device context leaves out drawing that changes nothing: a line
// segment is dropped only when it repeats a directed segment (same start, same end, same
// order) already drawn in the same run of one pen, and a marker only when a later marker
// of the same run has the same rectangle. A run is a stretch of LineTo and MoveTo calls,
// or of Rectangle calls, with one pen and nothing else drawn in between.
// The segment table is small and forgets: a repeat it no longer holds is drawn again,
// which only costs time; the marker table holds a whole batch. Their memory is taken by Reserve, never while filtering.
class RepeatFilter {
public:
    // The largest batch that KeepLast takes, unless the filter is made for smaller ones.
    static constexpr std::size_t BatchSize = std::size_t(1) << 16;

    // A filter remembering up to `segments` segments and taking batches of up to `batch`
    // markers, both powers of two.
    explicit RepeatFilter(std::size_t segments = std::size_t(1) << 14, std::size_t batch = BatchSize)
        : SegmentSlots(segments)
        , MarkerSlots(2 * batch)
    {
    }

    // Whether a segment is long enough to look up: one shorter than 8 pixels on both axes
    // costs less to draw again than to look up.
    static bool WorthLookingUp(int x0, int y0, int x1, int y1)
    {
        const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
        return dx >= 8 || dx <= -8 || dy >= 8 || dy <= -8;
    }

    // Takes the tables' memory once; throws std::bad_alloc without it.
    void Reserve();
    bool Reserved() const { return Segments != nullptr; }

    // Whether the segment from (x0, y0) to (x1, y1) was drawn before in this run; notes
    // it otherwise. Reserved() must hold.
    bool Repeats(int x0, int y0, int x1, int y1);
    // The run under way is over: nothing drawn so far repeats anything drawn later.
    void EndRun();

    // Sets keep[i] for each of the `count` markers (at most the batch size, all of one run)
    // that no later one of them repeats. Reserved() must hold.
    void KeepLast(const MarkerRect* markers, std::size_t count, bool* keep);

private:
    struct SegmentSlot {
        int X0, Y0, X1, Y1;
        uint32_t Run;  // 0: empty
    };
    struct MarkerSlot {
        uint32_t Index;  // into the batch
        uint32_t Batch;  // 0: empty
    };
    std::size_t SegmentSlots;
    std::size_t MarkerSlots;

    std::unique_ptr<SegmentSlot[]> Segments;
    std::unique_ptr<MarkerSlot[]> Markers;
    uint32_t Run = 1;
    uint32_t Batch = 0;
};

}  // namespace platform
