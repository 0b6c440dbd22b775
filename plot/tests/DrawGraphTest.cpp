/*
 * Checks what drawing a graph sends to the device context, through a recorder that keeps the calls
 * with their arguments, pen and result. One parameterised test compares the whole sequence for
 * frame, grid and labels over several areas; the later ones look at label texts, data sets, the
 * selected set and the client area. Tests fill in Record, draw, and then read the calls back by
 * name. The recorder adds to one shared list, so it is cleared before a second drawing, or earlier
 * calls would be counted again.
 */
#include "plot/DrawGraph.hpp"

#include "plot/tests/PlotTestSupport.hpp"

#include "platform/Window.hpp"
#include "real/RealFormat.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace plot::testing {
namespace {

using platform::RECT;

// Both fields are int64_t like the recorded arguments, so a label position goes in without a
// narrowing conversion.
struct Position {
    int64_t X, Y;
    friend bool operator==(const Position&, const Position&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints points such as
// (310, 270) instead of raw bytes.
void PrintTo(const Position& p, std::ostream* out) { *out << "(" << p.X << ", " << p.Y << ")"; }

// One area and the exact layout it must give. Grid steps are a fifth of the frame cut to whole
// units: in Window350x300 the width is 325 - 42 = 283, the step 56, and the lines stand at 98,
// 154, 210 and 266. The remainder stays in the last fifth, which is 59 wide.
struct LayoutCase {
    const char* Name;
    bool Printing;
    RECT Area;  // the drawing area when not printing
    RECT Frame;
    std::array<int, 4> VerticalX;
    std::array<int, 4> HorizontalY;
    // Each label starts 15 units left of its line, whatever the size of the area: 325 - 15 = 310
    // for XMax, but 12 - 15 = -3 for XMin in the 100 x 50 case.
    std::array<Position, 6> XLabels;  // in drawing order: XMax, XMin, then the four inner ones
    // YMin stands at the bottom edge of the frame because device y grows downwards.
    std::array<Position, 6> YLabels;  // YMin, YMax, then the inner ones from the top
};

const LayoutCase LayoutCases[] = {
    { "Window350x300", false, { 0, 0, 350, 300 }, { 42, 9, 325, 270 }, { 98, 154, 210, 266 }, { 61, 113, 165, 217 },
        { { { 310, 270 }, { 27, 270 }, { 83, 270 }, { 139, 270 }, { 195, 270 }, { 251, 270 } } },
        { { { 0, 270 }, { 0, 9 }, { 0, 61 }, { 0, 113 }, { 0, 165 }, { 0, 217 } } } },
    { "Printer", true, {}, { 276, 209, 2139, 2219 }, { 648, 1020, 1392, 1764 }, { 611, 1013, 1415, 1817 },
        { { { 2124, 2219 }, { 261, 2219 }, { 633, 2219 }, { 1005, 2219 }, { 1377, 2219 }, { 1749, 2219 } } },
        { { { 0, 2219 }, { 0, 209 }, { 0, 611 }, { 0, 1013 }, { 0, 1415 }, { 0, 1817 } } } },
    { "Area100x50", false, { 0, 0, 100, 50 }, { 12, 2, 93, 45 }, { 28, 44, 60, 76 }, { 10, 18, 26, 34 },
        { { { 78, 45 }, { -3, 45 }, { 13, 45 }, { 29, 45 }, { 45, 45 }, { 61, 45 } } },
        { { { 0, 45 }, { 0, 2 }, { 0, 10 }, { 0, 18 }, { 0, 26 }, { 0, 34 } } } },
    { "Empty0x0", false, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 },
        { { { -15, 0 }, { -15, 0 }, { -15, 0 }, { -15, 0 }, { -15, 0 }, { -15, 0 } } },
        { { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } } },
    // An area away from the origin: the Y labels follow its left edge.
    { "OffsetArea", false, { 10, 20, 360, 320 }, { 52, 29, 335, 290 }, { 108, 164, 220, 276 }, { 81, 133, 185, 237 },
        { { { 320, 290 }, { 37, 290 }, { 93, 290 }, { 149, 290 }, { 205, 290 }, { 261, 290 } } },
        { { { 10, 290 }, { 10, 29 }, { 10, 81 }, { 10, 133 }, { 10, 185 }, { 10, 237 } } } },
};

// PlotTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DrawGraphLayout : public PlotTest, public ::testing::WithParamInterface<LayoutCase> {};

// The frame, the grid and the labels, call by call, with no data set loaded.
TEST_P(DrawGraphLayout, DrawsFrameGridAndLabelsInOrder)
{
    const LayoutCase& c = GetParam();
    Record.Printing = c.Printing;
    if (c.Printing)
        DrawGraph(Dc, Record);
    else
        DrawGraphInArea(Dc, Record, c.Area);

    std::vector<rec::Call> calls = Named({ "Rectangle", "CreatePen", "SelectObject", "DeleteObject", "MoveTo", "LineTo", "TextOut" });
    std::vector<std::string> names;
    for (const rec::Call& call : calls)
        names.push_back(call.Name);
    std::vector<std::string> expected { "Rectangle", "CreatePen", "SelectObject", "TextOut", "TextOut" };
    for (int axis = 0; axis < 2; ++axis) {
        // The second axis opens with its own two end labels; those of the X axis already stand in
        // the list above.
        if (axis == 1) {
            expected.push_back("TextOut");
            expected.push_back("TextOut");
        }
        // An inner label is written just before its line. With the closing pair this makes 5 + 12
        // + 2 + 12 + 2 = 33 calls.
        for (int i = 0; i < 4; ++i)
            expected.insert(expected.end(), { "TextOut", "MoveTo", "LineTo" });
    }
    expected.insert(expected.end(), { "SelectObject", "DeleteObject" });
    // This has to be an ASSERT: the indexing below relies on exactly this sequence and would read
    // past the end of a shorter list.
    ASSERT_EQ(names, expected);

    int64_t dc = rec::Id(Dc);
    EXPECT_EQ(calls[0].Args, (std::vector<int64_t> { dc, c.Frame.left, c.Frame.top, c.Frame.right, c.Frame.bottom }));
    EXPECT_EQ(calls[0].Pen, rec::Id(rec::StockPen(Dc))) << "the frame uses the pen selected on entry";
    EXPECT_EQ(calls[1].Args, (std::vector<int64_t> { platform::PS_DASH, 1, platform::RGB(4, 0, 0) }));
    // The handle returned by CreatePen ties the later calls together: it must be the pen selected,
    // drawn with and finally deleted.
    int64_t gridPen = calls[1].Result;
    EXPECT_EQ(calls[2].Args, (std::vector<int64_t> { dc, gridPen }));
    // SelectObject returns the object it replaces, so the last but one call must put back the pen
    // found on entry before the grid pen is deleted.
    EXPECT_EQ(calls[calls.size() - 2].Args, (std::vector<int64_t> { dc, calls[2].Result }));
    EXPECT_EQ(calls.back().Args, (std::vector<int64_t> { gridPen }));

    std::vector<Position> labels;
    std::vector<std::vector<int64_t>> lines;
    // Leaves out the three opening and two closing calls, so i runs from 3 to 30: twelve labels
    // and sixteen line calls, all made with the grid pen selected.
    for (std::size_t i = 3; i + 2 < calls.size(); ++i) {
        const rec::Call& call = calls[i];
        EXPECT_EQ(call.Pen, gridPen) << rec::Describe(call);
        if (call.Name == "TextOut") {
            labels.push_back({ call.Args[1], call.Args[2] });
            EXPECT_EQ(call.Args[3], int64_t(call.Text().size()));
        } else {
            lines.push_back({ call.Args[1], call.Args[2] });
        }
    }
    std::vector<Position> expectedLabels(c.XLabels.begin(), c.XLabels.end());
    expectedLabels.insert(expectedLabels.end(), c.YLabels.begin(), c.YLabels.end());
    EXPECT_EQ(labels, expectedLabels);

    // The end points are compared as one flat run, since the check of the names has settled that
    // MoveTo and LineTo alternate. Vertical lines run from top to bottom, horizontal ones from
    // left to right.
    std::vector<std::vector<int64_t>> expectedLines;
    for (int x : c.VerticalX) {
        expectedLines.push_back({ x, c.Frame.top });
        expectedLines.push_back({ x, c.Frame.bottom });
    }
    for (int y : c.HorizontalY) {
        expectedLines.push_back({ c.Frame.left, y });
        expectedLines.push_back({ c.Frame.right, y });
    }
    EXPECT_EQ(lines, expectedLines);
}

// GoogleTest builds the test names from these strings, so they must be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Areas, DrawGraphLayout, ::testing::ValuesIn(LayoutCases),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Name); });

using DrawGraphTest = PlotTest;

// The texts of the X labels from left to right and of the Y labels from top to bottom.
std::pair<std::vector<std::string>, std::vector<std::string>> LabelTexts()
{
    // Takes in everything recorded since the last clear, so exactly one drawing must precede it.
    // The first six texts belong to the X axis.
    std::vector<rec::Call> texts = rec::CallsNamed({ "TextOut" });
    EXPECT_EQ(texts.size(), 12u);
    std::vector<rec::Call> x(texts.begin(), texts.begin() + 6);
    std::vector<rec::Call> y(texts.begin() + 6, texts.end());
    // The end labels are drawn before the inner ones, so drawing order is not reading order.
    // Labels at the same position keep their drawing order.
    std::stable_sort(x.begin(), x.end(), [](auto& a, auto& b) { return a.Args[1] < b.Args[1]; });
    std::stable_sort(y.begin(), y.end(), [](auto& a, auto& b) { return a.Args[2] < b.Args[2]; });
    std::pair<std::vector<std::string>, std::vector<std::string>> result;
    for (auto& call : x)
        result.first.push_back(call.Text());
    for (auto& call : y)
        result.second.push_back(call.Text());
    return result;
}

TEST_F(DrawGraphTest, LabelsTheDefaultBoundsInFifths)
{
    DrawGraphInArea(Dc, Record, { 0, 0, 350, 300 });
    auto [x, y] = LabelTexts();
    EXPECT_EQ(x, (std::vector<std::string> { " 0.0E+00", "0.2", "0.4", "0.6", "0.8", "1.000" }));
    EXPECT_EQ(y, (std::vector<std::string> { "1.000", "0.8", "0.6", "0.4", "0.2", " 0.0E+00" }));
}

TEST_F(DrawGraphTest, LabelsANegativeStartFromLeftToRight)
{
    // Five steps of 1, so the second label falls exactly on zero and takes the exponent form.
    Record.WorldBounds = Bounds("-1", "4", "0", "1");
    DrawGraphInArea(Dc, Record, { 0, 0, 350, 300 });
    EXPECT_EQ(LabelTexts().first, (std::vector<std::string> { "-1.000", " 0.0E+00", "1.000", "2.000", "3.000", "4.000" }));
}

// A range wider than the largest Real: the steps are taken in halves, so the labels still
// run evenly from one bound to the other.
TEST_F(DrawGraphTest, LabelsARangeBeyondTheLargestReal)
{
    Record.WorldBounds.XMin = -real::Real::Largest();
    Record.WorldBounds.XMax = real::Real::Largest();
    DrawGraphInArea(Dc, Record, { 0, 0, 350, 300 });
    std::vector<std::string> x = LabelTexts().first;
    ASSERT_EQ(x.size(), 6u);
    EXPECT_EQ(x.front(), "-1.7E+38");
    EXPECT_EQ(x.back(), " 1.7E+38");
    // substr(1) drops the blank that positive exponent labels have in place of a sign, so "
    // 1.7E+38" turns into "-1.7E+38". The three passes pair 0 with 5, 1 with 4 and 2 with 3.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(x[i], "-" + x[5 - i].substr(1)) << "label " << i << " mirrors label " << 5 - i;
    // Mirroring would still hold if the inner labels had collapsed onto one magnitude, so two
    // neighbours must also differ.
    EXPECT_NE(x[1], x[2]);
}

// One point loaded: the bounds have no width; every label of an axis shows the same value
// and the point stands in the middle of the frame.
TEST_F(DrawGraphTest, DrawsASinglePointInTheMiddle)
{
    Record.WorldBounds = Bounds("5", "5", "7", "7");
    AddSet(PointsOf({ { "5", "7" } }));
    DrawGraphInArea(Dc, Record, { 0, 0, 350, 300 });

    auto [x, y] = LabelTexts();
    EXPECT_EQ(x, std::vector<std::string>(6, "5.000"));
    EXPECT_EQ(y, std::vector<std::string>(6, "7.000"));
    std::vector<rec::Call> drawn = rec::CallsNamed({ "MoveTo", "LineTo", "Rectangle" });
    ASSERT_GE(drawn.size(), 2u);
    int64_t dc = rec::Id(Dc);
    // 42 + 283 / 2 = 183.5 gives 184 and 270 - 261 / 2 = 139.5 gives 140. A single point gets a
    // MoveTo but no LineTo.
    EXPECT_EQ(drawn[drawn.size() - 2], (rec::Call { "MoveTo", { dc, 184, 140 }, {} }));
    // The marker reaches 4 units sideways and 3 up and down from the point: 184 - 4 = 180 and 140
    // + 3 = 143.
    EXPECT_EQ(drawn.back(), (rec::Call { "Rectangle", { dc, 180, 137, 188, 143 }, {} }));
}

TEST_F(DrawGraphTest, DrawsAllDataSetsInListOrderEachWithItsOwnPen)
{
    const std::pair<const char*, platform::COLORREF> colors[] = { { "RED", platform::RGB(255, 0, 0) },
        { "GREEN", platform::RGB(0, 128, 0) }, { "BLUE", platform::RGB(0, 0, 255) }, { "CYAN", platform::RGB(0, 255, 255) },
        { "BROWN", platform::RGB(128, 64, 0) } };
    for (auto [name, color] : colors)
        AddSet(PointsOf({ { "0", "0" }, { "1", "1" } }), name, "LINE");
    DrawGraphInArea(Dc, Record, { 0, 0, 350, 300 });

    std::vector<rec::Call> calls = Named({ "CreatePen", "DeleteObject", "MoveTo", "LineTo" });
    // Grid first: its pen, eight moves and lines, its deletion.
    ASSERT_EQ(calls.size(), 18u + 5u * 4u);
    // Each set then takes four calls: its pen, the move, the line and the deletion.
    std::size_t at = 18;
    int64_t dc = rec::Id(Dc);
    for (auto [name, color] : colors) {
        SCOPED_TRACE(name);
        EXPECT_EQ(calls[at].Name, "CreatePen");
        EXPECT_EQ(calls[at].Args[2], int64_t(color));
        int64_t pen = calls[at].Result;
        // World (0, 0) is the lower left corner of the frame and (1, 1) the upper right one.
        EXPECT_EQ(calls[at + 1], (rec::Call { "MoveTo", { dc, 42, 270 }, {} }));
        EXPECT_EQ(calls[at + 2], (rec::Call { "LineTo", { dc, 325, 9 }, {} }));
        EXPECT_EQ(calls[at + 2].Pen, pen);
        EXPECT_EQ(calls[at + 3], (rec::Call { "DeleteObject", { pen }, {} }));
        at += 4;
    }
}

TEST_F(DrawGraphTest, DrawsOnlyTheSelectedDataSet)
{
    const char* colors[] = { "RED", "GREEN", "BLUE", "CYAN", "BROWN" };
    for (const char* color : colors)
        AddSet(PointsOf({ { "0.5", "0.5" } }), color, "POINTS");
    DrawGraphInArea(Dc, Record, { 0, 0, 350, 300 });
    // The frame, the outlines and labels of the grid: 1 + 12 + 16 calls.
    auto frameAndGrid = [] {
        std::vector<rec::Call> calls = rec::CallsNamed({ "Rectangle", "TextOut", "MoveTo", "LineTo" });
        // The min keeps resize from padding a short recording with empty calls; a longer one loses
        // what the data sets drew.
        calls.resize(std::min<std::size_t>(calls.size(), 29));
        return calls;
    };
    const std::vector<rec::Call> all = frameAndGrid();

    rec::ClearCalls();
    // Indexes count from 0, so 2 picks BLUE. The two pens expected below are the grid's and that
    // set's.
    Record.SelectedIndex = 2;
    DrawGraphInArea(Dc, Record, { 0, 0, 350, 300 });
    std::vector<rec::Call> pens = Named({ "CreatePen" });
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[1].Args[2], int64_t(platform::RGB(0, 0, 255)));
    EXPECT_EQ(Named({ "Rectangle" }).size(), 2u) << "the frame and one marker";
    EXPECT_EQ(frameAndGrid(), all);
}

TEST_F(DrawGraphTest, DrawGraphUsesTheClientAreaUnlessPrinting)
{
    struct : platform::WindowHandler {
        void Paint(platform::HDC) override {}
        platform::LRESULT HandleMessage(platform::HWND w, platform::UINT m, platform::WPARAM wp, platform::LPARAM lp) override
        {
            return platform::DefWindowProc(w, m, wp, lp);
        }
    } handler;
    // The outer size of 366 x 358 loses 16 and 58 units to the non-client parts, which leaves 350
    // x 300 and so the frame of the Window350x300 case.
    platform::HWND window = platform::CreateWindow({ "Plotrax", 0, 20, 20, 366, 358, nullptr, 0 }, handler);
    Record.Window = window;
    rec::ClearCalls();
    DrawGraph(Dc, Record);
    std::vector<rec::Call> rects = Named({ "Rectangle" });
    ASSERT_EQ(rects.size(), 1u);
    // Client 350 x 300 inside the recording backend's frame.
    EXPECT_EQ(rects[0].Args, (std::vector<int64_t> { rec::Id(Dc), 42, 9, 325, 270 }));
}

}  // namespace
}  // namespace plot::testing
