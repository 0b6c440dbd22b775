/*
 * Checks how a frame turns world values into device coordinates: the scales, the mapping with its
 * clamps and special cases, and the half sizes of markers. The mapping cases also run through
 * PointMapper, which must give the same integers as the frame. Scales come from the frame
 * rectangle and the world bounds, so ComputeScales has to follow each change to either.
 */
#include "plot/PlotFrame.hpp"

#include "plot/DrawFrameAndGrid.hpp"
#include "plot/PointMapper.hpp"
#include "plot/tests/PlotTestSupport.hpp"

#include <string>

namespace plot::testing {
namespace {

using real::Real;

// "MAX" and "-MAX" are the largest Real and its negative, "MIN" the smallest positive.
Real V(std::string_view text)
{
    if (text == "MAX")
        return Real::Largest();
    if (text == "-MAX")
        return -Real::Largest();
    if (text == "MIN")
        return Real::Smallest();
    return R(text);
}

// Bounds and values are kept as text and turned into Reals by V inside the test, which lets the
// table name the limits of Real.
struct MappingCase {
    const char* Name;
    const char *XMin, *XMax, *YMin, *YMax;
    const char *X, *Y;
    // Rounding comes after the edge is added: for 0.5 the y is 270 - 130.5 = 139.5, giving 140,
    // while rounding 130.5 first would give 139. Results are held to -32768..32767, and since y is
    // flipped a value far below the frame ends at 32767.
    int ExpectedX, ExpectedY;
};

// Frame 42, 9, 325, 270 (a 350 x 300 client area).
const MappingCase MappingCases[] = {
    { "Origin", "0", "1", "0", "1", "0", "0", 42, 270 },
    { "UpperBounds", "0", "1", "0", "1", "1", "1", 325, 9 },
    { "HalvesRoundAwayFromZero", "0", "1", "0", "1", "0.5", "0.5", 184, 140 },
    { "NegativeBounds", "-3", "-1", "-4", "-2", "-2", "-3", 184, 140 },
    { "FarRightAndBelowClamp", "0", "1", "0", "1", "1e6", "-1e6", 32767, 32767 },
    { "FarLeftAndAboveClamp", "0", "1", "0", "1", "-1e6", "1e6", -32768, -32768 },
    { "ProductOverflowClamps", "0", "1", "0", "1", "1e38", "-1e38", 32767, 32767 },
    { "DifferenceOverflowClamps", "-1e38", "0", "1e38", "1.5e38", "MAX", "-MAX", 32767, 32767 },
    { "ZeroWidthGoesToTheMiddle", "5", "5", "7", "7", "5", "7", 184, 140 },
    { "ZeroWidthIgnoresTheValue", "5", "5", "7", "7", "-1e30", "1e30", 184, 140 },
    // One zero-width axis leaves the other scaled: a vertical (or horizontal) line.
    { "ZeroWidthXLow", "5", "5", "0", "1", "5", "0", 184, 270 },
    { "ZeroWidthXHigh", "5", "5", "0", "1", "5", "1", 184, 9 },
    { "ZeroWidthXInside", "5", "5", "0", "1", "5", "0.25", 184, 205 },
    { "ZeroWidthYInside", "0", "1", "-2", "-2", "0.25", "-2", 113, 140 },
    { "ScaleOverflowGoesToTheMiddle", "0", "MIN", "0", "MIN", "MIN", "0", 184, 140 },
    { "RangeBeyondTheLargestLow", "-MAX", "MAX", "-MAX", "MAX", "-MAX", "-MAX", 42, 270 },
    { "RangeBeyondTheLargestHigh", "-MAX", "MAX", "-MAX", "MAX", "MAX", "MAX", 325, 9 },
    { "RangeBeyondTheLargestInside", "-MAX", "MAX", "-MAX", "MAX", "8.5e37", "8.5e37", 254, 74 },
};

class PlotFrameMapping : public PlotTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(PlotFrameMapping, MapsAPointOntoTheFrame)
{
    const MappingCase& c = GetParam();
    Record.WorldBounds.XMin = V(c.XMin);
    Record.WorldBounds.XMax = V(c.XMax);
    Record.WorldBounds.YMin = V(c.YMin);
    Record.WorldBounds.YMax = V(c.YMax);
    PlotFrame frame(Record, Dc, { 0, 0, 350, 300 });
    // Must be set before ComputeScales, which divides the size of this rectangle by the range of
    // the bounds.
    frame.FrameRect = { 42, 9, 325, 270 };
    frame.ComputeScales();
    EXPECT_EQ(frame.MapX(V(c.X)), c.ExpectedX);
    EXPECT_EQ(frame.MapY(V(c.Y)), c.ExpectedY);
    // Built after the scales are ready, then held to the same expected numbers as the frame.
    PointMapper mapper(frame);
    EXPECT_EQ(mapper.MapX(V(c.X)), c.ExpectedX);
    EXPECT_EQ(mapper.MapY(V(c.Y)), c.ExpectedY);
}

INSTANTIATE_TEST_SUITE_P(Points, PlotFrameMapping, ::testing::ValuesIn(MappingCases),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.Name); });

using PlotFrameTest = PlotTest;

TEST_F(PlotFrameTest, ScalesAreFrameUnitsPerWorldUnit)
{
    PlotFrame frame(Record, Dc, { 0, 0, 350, 300 });
    DrawFrameAndGrid(frame);
    frame.ComputeScales();
    // The default bounds run from 0 to 1, so the scales are the plain frame size: 325 - 42 = 283
    // and 270 - 9 = 261.
    EXPECT_EQ(frame.XScale, Real::FromInt(283));
    EXPECT_EQ(frame.YScale, Real::FromInt(261));

    Record.WorldBounds = Bounds("0", "4", "-1", "1");
    // The frame sees the new bounds in Record without being rebuilt, but its scales have to be
    // worked out again: 283 / 4 and 261 / 2.
    frame.ComputeScales();
    EXPECT_EQ(frame.XScale, Real::NearestRatio(283, 4));
    EXPECT_EQ(frame.YScale, Real::NearestRatio(261, 2));
}

TEST_F(PlotFrameTest, AnEmptyAreaHasZeroScalesAndMapsToItsCorner)
{
    PlotFrame frame(Record, Dc, { 0, 0, 0, 0 });
    DrawFrameAndGrid(frame);
    frame.ComputeScales();
    // A frame without size over bounds 0 to 1 gives a scale of 0, so 0.7 adds nothing to the
    // corner at 0.
    EXPECT_TRUE(frame.XScale.IsZero());
    EXPECT_TRUE(frame.YScale.IsZero());
    EXPECT_EQ(frame.MapX(R("0.7")), 0);
    EXPECT_EQ(frame.MapY(R("0.7")), 0);
}

TEST_F(PlotFrameTest, MarkerHalfSizesAreAHundredthOfTheArea)
{
    // Sizes come from the extent of the area, not from its right and bottom edges: the printer
    // page is 2450 - 140 = 2310 high and gives 23, where 2450 would give 25.
    struct Row {
        platform::RECT Area;
        int HalfWidth, HalfHeight;
    };
    const Row rows[] = {
        { { 0, 0, 350, 300 }, 4, 3 },      // 3.5 gives 4
        { { 0, 140, 2300, 2450 }, 23, 23 }, // the printer page
        { { 0, 0, 49, 50 }, 0, 1 },         // below 50 units the edges coincide; 0.5 gives 1
        { { 0, 0, 0, 0 }, 0, 0 },
    };
    for (const Row& row : rows) {
        // The constructor alone sets the half sizes; no scales or drawing are needed.
        PlotFrame frame(Record, Dc, row.Area);
        EXPECT_EQ(frame.MarkerHalfWidth, row.HalfWidth) << row.Area.right;
        EXPECT_EQ(frame.MarkerHalfHeight, row.HalfHeight) << row.Area.bottom;
    }
}

}  // namespace
}  // namespace plot::testing
