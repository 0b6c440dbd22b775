#include "plot/MappedChunks.hpp"

#include "platform/Cores.hpp"
#include "platform/Gdi.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>

namespace plot {

namespace {

std::atomic<bool> AheadWanted { true };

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

// A few helpers keep ahead of the drawing thread, which draws a chunk in about the time
// that one helper takes to map a third of it; more would only take cores from the threads
// that set the pixels.
constexpr std::size_t MostHelpers = 3;

}  // namespace

void MapChunksAhead(bool wanted) { AheadWanted.store(wanted); }

MappedChunks::MappedChunks(const PointMapper& mapper, const data::Points& points, const data::Extent* blocks)
    : Mapper(mapper)
    , Points(points)
    , Blocks(blocks)
    , Chunks((points.size() + ChunkPoints - 1) / ChunkPoints)
{
    const std::size_t cores = Chunks >= AheadFrom && AheadWanted.load() ? std::size_t(std::max(platform::UsableCores(), 1)) : 1;
    const std::size_t helpers = std::min(MostHelpers, cores - 1);
    // Two slots for each helper, one it maps into while the drawing thread draws another,
    // and one more.
    SlotCount = helpers > 0 ? 2 * helpers + 1 : 1;
    SlotPoints = std::min(ChunkPoints, points.size());
    platform::BeforeDrawAllocation();
    Slots = std::make_unique<Slot[]>(SlotCount);
    platform::BeforeDrawAllocation();
    Memory = std::make_unique<DevicePoint[]>(SlotCount * SlotPoints);
    if (helpers == 0)
        return;
    try {
        platform::BeforeDrawAllocation();
        Helpers.reserve(helpers);
        Stride = helpers;
        for (std::size_t h = 0; h < helpers; ++h)
            Helpers.emplace_back([this, h] { Help(h); });
    } catch (const std::system_error&) {
        // No thread to be had: what the helpers started is thrown away, and every chunk is
        // mapped when it is asked for.
        Stop();
    } catch (const std::bad_alloc&) {
        Stop();
        throw;
    }
}

MappedChunks::~MappedChunks() { Stop(); }

void MappedChunks::Stop()
{
    Stopping.store(true);
    Released.store(SIZE_MAX);
    Released.notify_all();
    for (std::thread& helper : Helpers)
        helper.join();
    Helpers.clear();
    SlotCount = 1;
}

void MappedChunks::Fill(Slot& slot, std::size_t k, const PointMapper& mapper) const
{
    const std::size_t start = k * ChunkPoints;
    const std::size_t count = std::min(ChunkPoints, Points.size() - start);
    DevicePoint* const mapped = Memory.get() + std::size_t(&slot - Slots.get()) * SlotPoints;
    if (Blocks != nullptr) {
        if (const std::optional<DevicePoint> all = OnePointFor(mapper, Blocks[k])) {
            slot.Info = { nullptr, *all, count, 0 };
            return;
        }
    }
    mapper.MapPoints(Points.data() + start, count, mapped);
    slot.Info = { mapped, {}, count, Repeats(mapped, count) };
}

void MappedChunks::Help(std::size_t first)
{
    // A copy of its own: the mapper counts its exact mappings.
    const PointMapper mapper = Mapper;
    for (std::size_t k = first; k < Chunks; k += Stride) {
        // The slot is free once the drawing thread is done with the chunk before in it.
        if (k >= SlotCount) {
            std::size_t released = Released.load(std::memory_order_acquire);
            while (released < k - SlotCount + 1) {
                Released.wait(released, std::memory_order_acquire);
                released = Released.load(std::memory_order_acquire);
            }
        }
        if (Stopping.load(std::memory_order_relaxed))
            return;
        Slot& slot = Slots[k % SlotCount];
        Fill(slot, k, mapper);
        slot.Ready.store(k + 1, std::memory_order_release);
        slot.Ready.notify_one();
    }
}

MappedChunks::Chunk MappedChunks::Get(std::size_t k)
{
    if (Helpers.empty()) {
        Fill(Slots[0], k, Mapper);
        return Slots[0].Info;
    }
    if (k > 0) {
        Released.store(k, std::memory_order_release);  // chunk k - 1 is drawn
        Released.notify_all();
    }
    Slot& slot = Slots[k % SlotCount];
    std::size_t ready = slot.Ready.load(std::memory_order_acquire);
    while (ready != k + 1) {
        slot.Ready.wait(ready, std::memory_order_acquire);
        ready = slot.Ready.load(std::memory_order_acquire);
    }
    return slot.Info;
}

// Each step of the mapping (a difference with the lower bound, a product with the scale,
// the edge plus or minus that, rounding to the nearest integer, clamping) is monotone in
// its input, even where it rounds or overflows to a clamp, so a value between two others
// maps between their device coordinates: when the smallest and largest X map to one x,
// and the smallest and largest Y to one y, so does every point.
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

}  // namespace plot
