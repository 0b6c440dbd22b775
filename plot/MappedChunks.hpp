#pragma once

#include "data/DataSet.hpp"
#include "plot/PointMapper.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace plot {

// The points of one drawing pass, mapped chunk by chunk in list order. A large data set's
// chunks are mapped ahead of the drawing on a few helper threads, so that the drawing
// thread only draws what it asks for: chunk k is mapped by helper k mod Helpers into slot
// k mod Slots, and its slot is free again once the drawing thread asks for chunk k + 1.
// Elsewhere (a small set, a process held to one core, no thread to be had) each chunk is
// mapped when it is asked for. Either way a chunk holds the same points: the mapping of a
// point does not depend on the thread that maps it.
class MappedChunks {
public:
    // Points per chunk: a block of the data set's extents.
    static constexpr std::size_t ChunkPoints = data::DataSet::ExtentBlockPoints;

    struct Chunk {
        // The chunk's points mapped; null where they all map to Point (the block's extent
        // says so), and are not mapped one by one.
        const DevicePoint* Mapped = nullptr;
        DevicePoint Point;
        std::size_t Count = 0;
        // How many of Mapped repeat the point before them.
        std::size_t Repeats = 0;
    };

    // `blocks`, where known, holds the extent of each chunk. The data set and the mapper
    // must outlive this. Announces its memory through BeforeDrawAllocation, and throws
    // std::bad_alloc without it.
    MappedChunks(const PointMapper& mapper, const data::Points& points, const data::Extent* blocks);
    // Stops the helpers and waits for them.
    ~MappedChunks();
    MappedChunks(const MappedChunks&) = delete;
    MappedChunks& operator=(const MappedChunks&) = delete;

    std::size_t Count() const { return Chunks; }
    // Chunk k, asked for in order from 0 on; valid until the next call.
    Chunk Get(std::size_t k);

    // Whether the chunks are mapped ahead (for the tests of both ways).
    bool Ahead() const { return !Helpers.empty(); }

    // The fewest chunks worth the helpers' start.
    static constexpr std::size_t AheadFrom = 16;

private:
    struct alignas(64) Slot {
        std::atomic<std::size_t> Ready { 0 };  // k + 1 once chunk k is in it
        Chunk Info;
    };

    void Fill(Slot& slot, std::size_t k, const PointMapper& mapper) const;
    void Help(std::size_t first);
    void Stop();

    const PointMapper& Mapper;
    const data::Points& Points;
    const data::Extent* Blocks;
    std::size_t Chunks;
    std::size_t SlotCount = 1;
    std::size_t SlotPoints = 0;  // room in each slot
    std::size_t Stride = 1;  // between the chunks of one helper
    std::unique_ptr<Slot[]> Slots;
    std::unique_ptr<DevicePoint[]> Memory;  // ChunkPoints for each slot
    std::vector<std::thread> Helpers;
    // The chunks the drawing thread is done with: 0..Released-1.
    std::atomic<std::size_t> Released { 0 };
    std::atomic<bool> Stopping { false };
};

// Where every point of `extent` maps to one device point, that point.
std::optional<DevicePoint> OnePointFor(const PointMapper& mapper, const data::Extent& extent);

// For the program's tests: false maps every pass's chunks on the drawing thread, so that
// both ways can be compared.
void MapChunksAhead(bool wanted);

}  // namespace plot
