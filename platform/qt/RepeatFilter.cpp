#include "platform/qt/RepeatFilter.hpp"

#include "platform/Gdi.hpp"

#include <algorithm>
#include <bit>

namespace platform {

namespace {

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

uint64_t Hash(int a, int b, int c, int d)
{
    return Mix((uint64_t(uint32_t(a)) << 32 | uint32_t(b)) ^ Mix(uint64_t(uint32_t(c)) << 32 | uint32_t(d)));
}

}  // namespace

void RepeatFilter::Reserve()
{
    if (Reserved())
        return;
    BeforeDrawAllocation();
    auto markers = std::make_unique<MarkerSlot[]>(MarkerSlots);
    BeforeDrawAllocation();
    Segments = std::make_unique<SegmentSlot[]>(SegmentSlots);
    Markers = std::move(markers);
}

bool RepeatFilter::Repeats(int x0, int y0, int x1, int y1)
{
    SegmentSlot& slot = Segments[Hash(x0, y0, x1, y1) & (SegmentSlots - 1)];
    if (slot.Run == Run && slot.X0 == x0 && slot.Y0 == y0 && slot.X1 == x1 && slot.Y1 == y1)
        return true;
    slot = { x0, y0, x1, y1, Run };
    return false;
}

void RepeatFilter::EndRun()
{
    if (++Run == 0) {
        // After 2^32 runs a stamp would come back: start the table afresh.
        if (Segments != nullptr)
            std::fill(Segments.get(), Segments.get() + SegmentSlots, SegmentSlot {});
        Run = 1;
    }
}

void RepeatFilter::KeepLast(const MarkerRect* markers, std::size_t count, bool* keep)
{
    if (++Batch == 0) {
        std::fill(Markers.get(), Markers.get() + MarkerSlots, MarkerSlot {});
        Batch = 1;
    }
    // Open addressing over a table at most half full: each rectangle of the batch is in
    // it once, at the index of its last marker. A small batch uses the start of the table
    // only, which stays in the caches.
    const std::size_t mask = std::min(std::bit_ceil(2 * count), MarkerSlots) - 1;
    for (std::size_t i = count; i-- > 0;) {
        const MarkerRect& m = markers[i];
        std::size_t at = Hash(m.Left, m.Top, m.Right, m.Bottom) & mask;
        bool later = false;
        while (Markers[at].Batch == Batch) {
            if (markers[Markers[at].Index] == m) {
                later = true;
                break;
            }
            at = (at + 1) & mask;
        }
        keep[i] = !later;
        if (!later)
            Markers[at] = { uint32_t(i), Batch };
    }
}

}  // namespace platform
