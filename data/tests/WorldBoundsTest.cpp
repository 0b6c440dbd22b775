/*
 * Checks how bounds grow to hold points and how they are padded, against fixed results or a plain
 * loop over the same points. The point-by-point tests come first; the list and thread tests then
 * take that path as their reference, while block extents are compared with one pass over the list.
 * The last test joins widening and padding: it loads random files in order and compares the bounds
 * with those rebuilt from the loads' extents. Bounds are written in the order XMin, XMax, YMax,
 * YMin.
 */
#include "data/WorldBounds.hpp"
#include "real/RealParse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

namespace {

using data::AxisPadding;
using real::Real;

Real R(int64_t v) { return Real::FromInt(v); }
// m * 10^37: values near the ends of the Real's range (about 1.7 * 10^38).
Real Scaled(int64_t m)
{
    // An int64_t ends near 9.2 * 10^18, so such values cannot be given to FromInt directly.
    const real::RealResult r = real::ScaleByPowerOfTen(Real::FromInt(m), 37);
    EXPECT_TRUE(r.Ok());
    return r.Value;
}

TEST(WorldBounds, FirstPointReplacesOnlyWhileNothingIsLoaded)
{
    struct Row {
        bool DataLoaded;
        bool FirstPointPending;
        data::WorldBounds After;
    };
    const data::DataPoint point { R(5), R(7) };
    // With the point (5, 7), replacing gives 5, 5, 7, 7. Widening the zero bounds gives 0, 5, 7,
    // 0, because 0 stays the lower end of both axes.
    const Row rows[] = {
        { false, true, { R(5), R(5), R(7), R(7) } },
        { false, false, { R(0), R(5), R(7), R(0) } },
        { true, true, { R(0), R(5), R(7), R(0) } },
    };
    for (const Row& row : rows) {
        data::WorldBounds bounds;
        bool pending = row.FirstPointPending;
        data::WidenWorldBounds(bounds, point, row.DataLoaded, pending);
        EXPECT_EQ(bounds, row.After) << row.DataLoaded << row.FirstPointPending;
        // The flag is used up even when data was already loaded and the point merely widened the
        // bounds, as in the last row.
        EXPECT_FALSE(pending);
    }
}

TEST(WorldBounds, WidensByStrictComparisonsOnEachBoundAlone)
{
    data::WorldBounds bounds { R(-1), R(1), R(1), R(-1) };
    bool pending = false;
    data::WidenWorldBounds(bounds, { R(-1), R(1) }, true, pending);  // on the bounds: no change
    EXPECT_EQ(bounds, (data::WorldBounds { R(-1), R(1), R(1), R(-1) }));
    // (-3, 0) moves XMin, (0, 4) moves YMax, and (2, -2) moves XMax and YMin in one call.
    data::WidenWorldBounds(bounds, { R(-3), R(0) }, true, pending);
    data::WidenWorldBounds(bounds, { R(0), R(4) }, true, pending);
    data::WidenWorldBounds(bounds, { R(2), R(-2) }, true, pending);
    EXPECT_EQ(bounds, (data::WorldBounds { R(-3), R(2), R(4), R(-2) }));
}

// Values across the whole range, both signs, neighbours in one binade among them.
std::vector<Real> OrderSamples()
{
    std::vector<Real> values = { Real(), Real::Smallest(), Real::Largest(), R(1), R(2), R(3), R(1'000'000'007),
                                 Real::NearestRatio(3, 2), Real::NearestRatio(1, 10), Real::NearestRatio(1, 3),
                                 Real::FromParts(false, 129, (uint64_t(1) << 39) + 1) };
    // Taken before the loop, since push_back makes the list grow. The loop starts at 1 to leave
    // out zero, so 11 values become 21.
    const std::size_t positives = values.size();
    for (std::size_t i = 1; i < positives; ++i)
        values.push_back(-values[i]);
    return values;
}

TEST(WorldBounds, WidensByTheOrderOfReals)
{
    const std::vector<Real> values = OrderSamples();
    for (const Real& bound : values) {
        for (const Real& value : values) {
            // With all four bounds equal and X equal to Y, one point tests all four comparisons:
            // bound 1 and value 2 must give 1, 2, 2, 1. The expected values use the operators of
            // Real, so the widening has to agree with them for every pair of samples.
            data::WorldBounds bounds { bound, bound, bound, bound };
            bool pending = false;
            data::WidenWorldBounds(bounds, { value, value }, true, pending);
            const Real low = value < bound ? value : bound;
            const Real high = value > bound ? value : bound;
            EXPECT_EQ(bounds, (data::WorldBounds { low, high, high, low }))
                << bound.ToDouble() << " widened by " << value.ToDouble();
        }
    }
}

TEST(WorldBounds, WideningByAListEqualsWideningPointByPoint)
{
    const std::vector<Real> values = OrderSamples();
    data::Points points;
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back({ values[(i * 7) % values.size()], values[(i * 5 + 3) % values.size()] });
    for (bool dataLoaded : { false, true }) {
        data::WorldBounds byPoint { R(-1), R(1), R(1), R(-1) };
        data::WorldBounds byList = byPoint;
        // The first call of the loop clears this. With nothing loaded, that first point replaces
        // the starting bounds; the list overload takes no such flag and has to do the same for its
        // own first point.
        bool pending = true;
        for (const data::DataPoint& point : points)
            data::WidenWorldBounds(byPoint, point, dataLoaded, pending);
        data::WidenWorldBounds(byList, points, dataLoaded);
        EXPECT_EQ(byList, byPoint) << dataLoaded;
    }
}

// A long list is shared among threads: the bounds are still those of one pass, point by
// point, with the extremes anywhere (the first point, a part's edge, the last point).
TEST(WorldBounds, ALongListSharedAmongThreadsEqualsWideningPointByPoint)
{
    // A fixed seed gives the same points in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<data::DataPoint> points(3'000'017);
    // X lies in -100000..100000 and Y in 0..999, so the extremes planted below lie outside the
    // rest.
    for (data::DataPoint& p : points)
        p = { real::Real::FromInt(int64_t(random() % 200001) - 100000), real::Real::FromInt(int64_t(random() % 1000)) };
    const std::size_t places[] = { 0, 1, 750'004, 1'500'008, points.size() / 2, points.size() - 1 };
    for (std::size_t round = 0; round < std::size(places); ++round) {
        // A fresh copy, so that extremes planted in earlier rounds are gone.
        std::vector<data::DataPoint> list = points;
        // Even rounds plant a new XMin and YMax, odd rounds a new XMax and YMin. The two go to
        // different points: round 0 puts X at the first point and Y at index 1,500,008, so a part
        // that is skipped or joined wrongly shows up in one bound.
        list[places[round]].X = real::Real::FromInt(round % 2 ? 5'000'000 : -5'000'000);
        list[places[(round + 3) % std::size(places)]].Y = real::Real::FromInt(round % 2 ? -7 : 9'999);
        for (const bool loaded : { false, true }) {
            SCOPED_TRACE(std::to_string(round) + (loaded ? " loaded" : " first"));
            // YMax starts at 2000, above the random Y values. In odd rounds it must therefore
            // survive when data is loaded and vanish when nothing is, which tells the two cases
            // apart.
            data::WorldBounds one { real::Real::FromInt(-3), real::Real::FromInt(3), real::Real::FromInt(2000),
                                    real::Real::FromInt(500) };
            data::WorldBounds whole = one;
            bool pending = true;
            for (const data::DataPoint& p : list)
                data::WidenWorldBounds(one, p, loaded, pending);
            data::WidenWorldBounds(whole, list, loaded);
            EXPECT_EQ(whole, one);
        }
    }
}

// The extents of a list's blocks, worked out on several threads for a long list, are each
// that of its own points, and taken in order they give the extent of the whole list, for
// lists of less than a block, of whole blocks and of a last block cut short.
TEST(WorldBounds, ExtentsOfBlocksAreThoseOfTheirPointsAndMakeTheWhole)
{
    std::mt19937 random(11);
    std::vector<data::DataPoint> points(1'300'003);
    for (data::DataPoint& p : points)
        p = { real::Real::FromInt(int64_t(random() % 2001) - 1000), real::Real::FromInt(int64_t(random() % 300)) };
    // The one negative Y, in block 94 (777,777 / 8192 rounded down). It is reached at the full
    // size alone, where YMin of the whole must come from that block.
    points[777'777].Y = real::Real::FromInt(-5);
    for (const std::size_t size : { std::size_t(0), std::size_t(5), std::size_t(8192), std::size_t(3 * 8192), points.size() }) {
        SCOPED_TRACE(size);
        const std::span<const data::DataPoint> list(points.data(), size);
        const std::vector<data::Extent> blocks = data::ExtentsOfBlocks(list, 8192);
        // Rounds up: 0 points give 0 blocks, 5 give 1, 8192 give 1, and 1,300,003 give 159, the
        // last holding 5,667 points. The assertion also guards the loop, where a surplus block
        // would make size - i * 8192 wrap around.
        ASSERT_EQ(blocks.size(), (size + 8191) / 8192);
        data::Extent whole;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            data::Extent own;
            // The minimum cuts the last block short, because subspan must not be asked for more
            // points than remain.
            data::WidenExtent(own, list.subspan(i * 8192, std::min<std::size_t>(8192, size - i * 8192)));
            ASSERT_EQ(blocks[i], own) << "block " << i;
            data::WidenExtent(whole, blocks[i]);
        }
        data::Extent onePass;
        data::WidenExtent(onePass, list);
        // For size 0 no block is taken in, so widening by an empty list has to leave an extent
        // equal to a default one.
        EXPECT_EQ(whole, onePass);
    }
}

TEST(WorldBounds, PadsATenthOfTheRangeOnEachSide)
{
    struct Row {
        data::WorldBounds Before;
        double XMin, XMax, YMax, YMin;
    };
    // In the first row X runs from 1 to 3: a tenth of 2 is 0.2, giving 0.8 and 3.2. The third row
    // has both axes wholly negative, where the lower bound must still move down and the upper one
    // up.
    const Row rows[] = {
        { { R(1), R(3), R(4), R(2) }, 0.8, 3.2, 4.2, 1.8 },
        { { R(0), R(1), R(1), R(0) }, -0.1, 1.1, 1.1, -0.1 },
        { { R(-3), R(-1), R(-2), R(-4) }, -3.2, -0.8, -1.8, -4.2 },
    };
    for (const Row& row : rows) {
        data::WorldBounds bounds = row.Before;
        EXPECT_TRUE(data::PadWorldBounds(bounds).Ok());
        // A tenth has no exact binary form, hence the tolerance.
        EXPECT_NEAR(bounds.XMin.ToDouble(), row.XMin, 1e-10);
        EXPECT_NEAR(bounds.XMax.ToDouble(), row.XMax, 1e-10);
        EXPECT_NEAR(bounds.YMax.ToDouble(), row.YMax, 1e-10);
        EXPECT_NEAR(bounds.YMin.ToDouble(), row.YMin, 1e-10);
    }
}

TEST(WorldBounds, ARangeOfWidthZeroStaysZero)
{
    // What a single loaded point gives. A tenth of 0 is 0, so the comparison can be exact, and the
    // outcome still counts as Ok.
    data::WorldBounds bounds { R(5), R(5), R(7), R(7) };
    EXPECT_TRUE(data::PadWorldBounds(bounds).Ok());
    EXPECT_EQ(bounds, (data::WorldBounds { R(5), R(5), R(7), R(7) }));
}

// Near the ends of the Real's range the margin, or the range itself, does not fit: that
// axis keeps its bounds (which hold every point) and the other axis is padded as usual.
TEST(WorldBounds, AnAxisWhoseMarginWouldOverflowKeepsItsBounds)
{
    struct Row {
        const char* Name;
        Real Low, High;
        AxisPadding Outcome;
    };
    // In units of 10^38, with the largest Real near 1.7: ±1.7 has a range of 3.4, which does not
    // fit. From -1.6 to 0 the range fits, but the margin of 0.16 pushes the low bound to -1.76.
    // ±0.8 pads to ±0.96, where each bound fits but their range of 1.92 does not. ±0.6 pads to
    // ±0.72 with a range of 1.44, which fits.
    const Row rows[] = {
        { "RangeBeyondTheLargest", -Scaled(17), Scaled(17), AxisPadding::TooWide },
        { "LowBoundPushedOut", -Scaled(16), R(0), AxisPadding::NoRoom },
        { "HighBoundPushedOut", R(0), Scaled(16), AxisPadding::NoRoom },
        { "PaddedRangeBeyondTheLargest", -Scaled(8), Scaled(8), AxisPadding::NoRoom },
        { "LargeButRoomy", -Scaled(6), Scaled(6), AxisPadding::Padded },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        data::WorldBounds onX { row.Low, row.High, R(4), R(2) };
        const data::PadOutcome x = data::PadWorldBounds(onX);
        EXPECT_EQ(x.X, row.Outcome);
        EXPECT_EQ(x.Y, AxisPadding::Padded);
        EXPECT_NEAR(onX.YMax.ToDouble(), 4.2, 1e-10);
        if (row.Outcome != AxisPadding::Padded) {
            // Exact equality: neither bound may move when the axis is not padded, not even the one
            // that had room.
            EXPECT_EQ(onX.XMin, row.Low);
            EXPECT_EQ(onX.XMax, row.High);
        } else {
            EXPECT_TRUE(real::Sub(onX.XMax, onX.XMin).Ok());
            EXPECT_LT(onX.XMin, row.Low);
        }

        // The same row on the other axis. High comes before low here, since YMax precedes YMin.
        data::WorldBounds onY { R(1), R(3), row.High, row.Low };
        const data::PadOutcome y = data::PadWorldBounds(onY);
        EXPECT_EQ(y.Y, row.Outcome);
        EXPECT_EQ(y.X, AxisPadding::Padded);
        if (row.Outcome != AxisPadding::Padded) {
            EXPECT_EQ(onY.YMin, row.Low);
            EXPECT_EQ(onY.YMax, row.High);
        }
    }
}

}  // namespace

namespace {

// Random files (some empty, some not opened) loaded one after another: the bounds that
// the loads' extents give, in order, are those of widening point by point and padding
// after each file, as loading does; an extent widened in two pieces is the whole one's.
TEST(WorldBounds, BoundsOfTheLoadsEqualLoadingTheFilesOneAfterAnother)
{
    std::uint32_t seed = 7;
    const auto next = [&seed] {
        // Unsigned arithmetic wraps modulo 2^32, as this generator needs. Its low bits repeat
        // after short periods, so the result drops the lowest eight.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        data::WorldBounds loaded;
        bool dataLoaded = false;
        std::vector<data::LoadedFile> loads;
        const int files = 1 + int(next() % 5);
        for (int file = 0; file < files; ++file) {
            data::LoadedFile load { next() % 6 != 0, {} };
            data::Points points;
            // From 0 to 3 * 19 = 57 points, so opened files without points occur too.
            const int count = load.Opened ? int(next() % 4) * int(next() % 20) : 0;
            for (int i = 0; i < count; ++i)
                points.push_back({ R(int64_t(next() % 2001) - 1000), R(int64_t(next() % 2001) - 1000) });
            // With 7 points the pieces hold 3 and 4; with 0 or 1 the first is empty and must
            // change nothing.
            const std::size_t half = points.size() / 2;
            data::WidenExtent(load.Points, std::span<const data::DataPoint>(points).first(half));
            data::WidenExtent(load.Points, std::span<const data::DataPoint>(points).subspan(half));
            // Stored before the check below, so that BoundsOfLoads also meets files that were not
            // opened and has to pass over them.
            loads.push_back(load);
            if (!load.Opened)
                continue;
            data::WidenWorldBounds(loaded, points, dataLoaded);
            (void)data::PadWorldBounds(loaded);
            // Set even when the opened file had no points: the next file's first point then widens
            // the zero bounds instead of replacing them.
            dataLoaded = true;
        }
        // Starts as true so that a round in which no file opened fails unless BoundsOfLoads writes
        // the flag itself.
        bool rebuiltLoaded = true;
        EXPECT_EQ(data::BoundsOfLoads(loads, rebuiltLoaded), loaded);
        EXPECT_EQ(rebuiltLoaded, dataLoaded);
    }
}

}  // namespace
