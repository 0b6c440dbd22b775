#include "plot/PointMapper.hpp"

#include "plot/tests/BoundaryValues.hpp"
#include "plot/tests/PlotTestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace plot::testing {
namespace {

using real::Real;

using probe::Hidden;
using probe::Nudge;
using probe::Pow2;

struct FrameSetup {
    const char* Name;
    platform::RECT Frame;
    Real XMin, XMax, YMin, YMax;
    PlotFrame::AxisMapping XMapping, YMapping;  // what the frame is expected to choose
};

using M = PlotFrame::AxisMapping;

std::vector<FrameSetup> Setups()
{
    const Real max = Real::Largest();
    auto r = [](const char* text) { return R(text); };
    return {
        { "Window", { 42, 9, 325, 270 }, r("0"), r("1"), r("0"), r("1"), M::Scaled, M::Scaled },
        { "Printer", { 276, 209, 2139, 2219 }, r("-3.7e5"), r("1.2e6"), r("-4.3334e+00"), r("17.05"), M::Scaled, M::Scaled },
        { "FullHd", { 230, 32, 1786, 972 }, r("-99999.9"), r("1099998.9"), r("-495.3"), r("495.2"), M::Scaled, M::Scaled },
        { "NarrowRange", { 42, 9, 325, 270 }, r("1"), Nudge(r("1"), 3), r("-1e-30"), r("1e-30"), M::Scaled, M::Scaled },
        { "WideRange", { 42, 9, 325, 270 }, r("-1e30"), r("1e30"), r("-3e37"), r("1e38"), M::Scaled, M::Scaled },
        { "NegativeEdges", { -30000, -200, 30000, 32000 }, r("-7"), r("3"), r("2.5"), r("2.75"), M::Scaled, M::Scaled },
        { "Halved", { 42, 9, 325, 270 }, -max, max, -max, max, M::Halved, M::Halved },
        { "HalvedLopsided", { 0, 0, 1920, 1080 }, -Pow2(100), max, -max, Pow2(95), M::Halved, M::Halved },
        { "MiddleAndScaled", { 42, 9, 325, 270 }, r("5"), r("5"), r("0"), r("1"), M::Middle, M::Scaled },
        { "ScaleOverflow", { 42, 9, 325, 270 }, r("0"), Real::Smallest(), r("-2"), r("-2"), M::Middle, M::Middle },
        { "EmptyFrame", { 0, 0, 0, 0 }, r("0"), r("1"), r("0"), r("1"), M::Scaled, M::Scaled },
        { "OnePixel", { 0, 0, 1, 1 }, r("-1000"), r("11000"), r("-61"), r("61"), M::Scaled, M::Scaled },
        { "HalvedAndMiddle", { 42, 9, 325, 270 }, -max, max, r("3"), r("3"), M::Halved, M::Middle },
    };
}

// The values of one axis worth mapping: on and next to the value of every k + 1/2 from a
// set of device coordinates (the frame's edges, the clamp limits, random ones), the limits
// of the Real, the edges of the ranges the doubles are trusted in, and random Reals.
std::vector<Real> Values(const PlotFrame& frame, bool isX, std::mt19937_64& rng)
{
    const Real min = isX ? frame.Window.WorldBounds.XMin : frame.Window.WorldBounds.YMin;
    std::vector<double> targets { double(isX ? frame.FrameRect.left : frame.FrameRect.bottom),
        double(isX ? frame.FrameRect.right : frame.FrameRect.top), 32767, 32766, -32768, -32769, 0, -1, 1e6, -1e6 };
    std::uniform_real_distribution<double> device(-40000, 40000);
    for (int i = 0; i < 40; ++i)
        targets.push_back(std::floor(device(rng)));

    std::vector<Real> values;
    for (double k : targets) {
        const Real near = probe::OnBoundary(frame, isX, k);
        for (int steps = -3; steps <= 3; ++steps)
            values.push_back(Nudge(near, steps));
    }
    for (Real limit : { Real(), Real::Smallest(), Nudge(Real::Smallest(), 1), Real::Largest(), Nudge(Real::Largest(), -1),
             Pow2(-127), Pow2(-126), Nudge(Pow2(-126), -1), Pow2(-100), Pow2(-101), Pow2(120), Pow2(121), Pow2(20),
             min, Nudge(min, 1), Nudge(min, -1) }) {
        values.push_back(limit);
        values.push_back(-limit);
        if (!min.IsZero())
            values.push_back(real::Add(min, limit).Value);  // differences at the edges of the trusted range
    }
    for (int i = 0; i < 400; ++i) {
        const int exponent = 1 + int(rng() % 255);
        values.push_back(Real::FromParts(rng() & 1, exponent, Hidden | (rng() & (Hidden - 1))));
    }
    return values;
}

class PointMapperTest : public PlotTest {};

// The doubles give what the Reals give, for every mapping the frame has, on and next to
// every rounding boundary, and at the Real's limits.
TEST_F(PointMapperTest, AgreesWithTheExactPathEverywhere)
{
    std::mt19937_64 rng(17);
    std::size_t naiveMisses = 0, exactTaken = 0, mapped = 0;
    for (const FrameSetup& setup : Setups()) {
        SCOPED_TRACE(setup.Name);
        Record.WorldBounds.XMin = setup.XMin;
        Record.WorldBounds.XMax = setup.XMax;
        Record.WorldBounds.YMin = setup.YMin;
        Record.WorldBounds.YMax = setup.YMax;
        PlotFrame frame(Record, Dc, { 0, 0, 1920, 1080 });
        frame.FrameRect = setup.Frame;
        frame.ComputeScales();
        ASSERT_EQ(frame.XMapping, setup.XMapping);
        ASSERT_EQ(frame.YMapping, setup.YMapping);
        const PointMapper mapper(frame);
        const std::vector<Real> xs = Values(frame, true, rng), ys = Values(frame, false, rng);
        for (bool isX : { true, false }) {
            for (Real v : isX ? xs : ys) {
                const int exact = isX ? frame.MapX(v) : frame.MapY(v);
                const int fast = isX ? mapper.MapX(v) : mapper.MapY(v);
                ASSERT_EQ(fast, exact) << (isX ? "x " : "y ") << v.ToDouble();
                ++mapped;
                // Rounding the doubles alone would miss some of these points.
                const Real min = isX ? Record.WorldBounds.XMin : Record.WorldBounds.YMin;
                const double scale = (isX ? frame.XScale : frame.YScale).ToDouble();
                const double naive = isX ? frame.FrameRect.left + (v.ToDouble() - min.ToDouble()) * scale
                                         : frame.FrameRect.bottom - (v.ToDouble() - min.ToDouble()) * scale;
                if ((isX ? frame.XMapping : frame.YMapping) == M::Scaled && std::fabs(naive) < 30000
                    && int(std::lround(naive)) != exact)
                    ++naiveMisses;
            }
        }
        // A batch of points takes another form of the same steps: the same values in
        // pairs, each x with ys shifted by a few places so every pairing of kinds occurs,
        // in either width of vectors, and an odd count that leaves one point alone.
        for (std::size_t shift : { 0, 1, 7 }) {
            data::Points points;
            for (std::size_t i = 0; i < xs.size() - shift; ++i)
                points.push_back({ xs[i], ys[(i + shift) % ys.size()] });
            std::vector<DevicePoint> batch(points.size());
            UseWideVectors(shift != 1);
            mapper.MapPoints(points.data(), points.size(), batch.data());
            UseWideVectors(true);
            mapped += 2 * points.size();
            for (std::size_t i = 0; i < points.size(); ++i)
                ASSERT_EQ(batch[i], (DevicePoint { frame.MapX(points[i].X), frame.MapY(points[i].Y) }))
                    << "point " << i << " of " << points[i].X.ToDouble() << ", " << points[i].Y.ToDouble();
        }
        exactTaken += mapper.ExactCount();
    }
    EXPECT_GT(naiveMisses, 20u) << "the values do not reach the boundaries where doubles alone go wrong";
    EXPECT_GT(exactTaken, 100u);
    EXPECT_LT(exactTaken, mapped / 2) << "the doubles decide too seldom to be worth it";
}

// Where the points lie far beyond the frame (a picture of one pixel, a zoomed-in part) or an
// axis maps every value to its middle, the doubles still decide nearly every point.
TEST_F(PointMapperTest, DecidesPointsBeyondTheClampAndOnConstantAxes)
{
    struct Case {
        const char* Name;
        platform::RECT Frame;
        const char *XMin, *XMax, *YMin, *YMax;
    };
    const Case cases[] = {
        { "OnePixel", { 0, 0, 1, 1 }, "0", "10000", "-51", "51" },
        { "Zoomed", { 230, 32, 1786, 972 }, "5000", "5000.01", "0", "0.001" },
        { "ConstantX", { 42, 9, 325, 270 }, "7", "7", "-51", "51" },
        { "ConstantBoth", { 42, 9, 325, 270 }, "7", "7", "3", "3" },
    };
    std::mt19937_64 rng(18);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Record.WorldBounds.XMin = R(c.XMin);
        Record.WorldBounds.XMax = R(c.XMax);
        Record.WorldBounds.YMin = R(c.YMin);
        Record.WorldBounds.YMax = R(c.YMax);
        PlotFrame frame(Record, Dc, { 0, 0, 1920, 1080 });
        frame.FrameRect = c.Frame;
        frame.ComputeScales();
        const PointMapper mapper(frame);
        // Values of a curve: thousandths in 0..10000 and -51..51.
        std::uniform_int_distribution<int64_t> xs(0, 10'000'000), ys(-51'000, 51'000);
        data::Points points;
        for (int i = 0; i < 20001; ++i)
            points.push_back({ Real::NearestRatio(xs(rng), 1000), Real::NearestRatio(ys(rng), 1000) });
        std::vector<DevicePoint> batch(points.size());
        mapper.MapPoints(points.data(), points.size(), batch.data());
        for (std::size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ(batch[i], (DevicePoint { frame.MapX(points[i].X), frame.MapY(points[i].Y) })) << "point " << i;
        EXPECT_LT(mapper.ExactCount(), points.size() / 100);
    }
}

}  // namespace
}  // namespace plot::testing
