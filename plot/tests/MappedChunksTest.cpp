/*
 * Checks that chunks of points mapped ahead by helpers equal those mapped on demand, and that a
 * mapper of chunks can be dropped before all are fetched. The points mix scattered blocks with
 * blocks that fall on one device point, so both forms of a chunk occur.
 */
#include "plot/MappedChunks.hpp"

#include "plot/PlotFrame.hpp"
#include "plot/tests/PlotTestSupport.hpp"

#include <sched.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace plot::testing {
namespace {

// A 640 x 480 picture of 0..1 x 0..1.
class MappedChunksTest : public PlotTest {
protected:
    // The order matters: the base class makes Dc, the scales need the bounds, and the mapper is
    // built from a frame whose scales are ready.
    void SetUp() override
    {
        PlotTest::SetUp();
        Record.WorldBounds = Bounds("0", "1", "0", "1");
        Frame.emplace(Record, Dc, platform::RECT { 0, 0, 640, 480 });
        Frame->ComputeScales();
        Mapper.emplace(*Frame);
    }

    std::optional<PlotFrame> Frame;
    // Declared after Frame, so it is destroyed first and does not outlive the frame it was built
    // from.
    std::optional<PointMapper> Mapper;
};

// Blocks in one device point each, and scattered ones, turn about, and a short last one.
data::Points MixedBlocks(std::size_t blocks)
{
    // The fixed seed gives the same points in every run.
    std::mt19937_64 rng(5);
    data::Points points;
    for (std::size_t i = 0; i < blocks * MappedChunks::ChunkPoints + 77; ++i) {
        const bool still = (i / MappedChunks::ChunkPoints) % 3 == 1;
        const int64_t x = still ? 500 : int64_t(rng() % 1000), y = still ? 250 : int64_t(rng() % 1000);
        points.push_back({ real::Real::NearestRatio(x, 1000), real::Real::NearestRatio(y, 1000) });
    }
    return points;
}

bool MoreThanOneCore()
{
    // Asks for the cores this thread may run on, not those of the machine. A failed call counts as
    // one core.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

TEST_F(MappedChunksTest, ChunksMappedAheadAreTheChunksMappedAsAskedFor)
{
    const PlotFrame& frame = *Frame;
    const PointMapper& mapper = *Mapper;
    const data::DataSet set(MixedBlocks(2 * MappedChunks::AheadFrom), "RED", "BOTH", "set.txt");
    ASSERT_EQ(set.BlockExtents.size(), 2 * MappedChunks::AheadFrom + 1);

    // The switch is set before each construction; asked must still report false after it has been
    // turned on.
    MapChunksAhead(false);
    MappedChunks asked(mapper, set.Points, set.BlockExtents.data());
    MapChunksAhead(true);
    MappedChunks ahead(mapper, set.Points, set.BlockExtents.data());
    EXPECT_FALSE(asked.Ahead());
    EXPECT_EQ(ahead.Ahead(), MoreThanOneCore());
    ASSERT_EQ(ahead.Count(), asked.Count());
    std::size_t still = 0;
    for (std::size_t k = 0; k < ahead.Count(); ++k) {
        const MappedChunks::Chunk want = asked.Get(k);
        // Mapped is null when the whole chunk falls on one device point, held in Point; the length
        // is then 0 and the copy empty.
        const std::vector<DevicePoint> wanted(want.Mapped, want.Mapped + (want.Mapped ? want.Count : 0));
        const MappedChunks::Chunk got = ahead.Get(k);
        ASSERT_EQ(got.Count, want.Count) << "chunk " << k;
        ASSERT_EQ(got.Mapped == nullptr, want.Mapped == nullptr) << "chunk " << k;
        if (got.Mapped == nullptr) {
            EXPECT_EQ(got.Point, want.Point) << "chunk " << k;
            EXPECT_EQ(got.Point, (DevicePoint { frame.MapX(real::Real::NearestRatio(1, 2)), frame.MapY(real::Real::NearestRatio(1, 4)) }));
            ++still;
            continue;
        }
        EXPECT_EQ(got.Repeats, want.Repeats) << "chunk " << k;
        ASSERT_EQ(std::vector<DevicePoint>(got.Mapped, got.Mapped + got.Count), wanted) << "chunk " << k;
    }
    EXPECT_EQ(still, 11u);  // blocks 1, 4, ..., 31 of 32
}

TEST_F(MappedChunksTest, LeftEarlyItStopsItsHelpers)
{
    // As when the drawing runs out of memory half way: the helpers wait for slots that
    // are never given back, and must end all the same.
    const data::DataSet set(MixedBlocks(4 * MappedChunks::AheadFrom), "RED", "BOTH", "set.txt");
    // Stops before the first chunk, after one and after nine. The indexes stay far below the short
    // last chunk, so each Get gives a full one.
    for (std::size_t asked : { 0, 1, 9 }) {
        MappedChunks chunks(*Mapper, set.Points, set.BlockExtents.data());
        for (std::size_t k = 0; k < asked; ++k)
            EXPECT_EQ(chunks.Get(k).Count, MappedChunks::ChunkPoints);
    }
}

}  // namespace
}  // namespace plot::testing
