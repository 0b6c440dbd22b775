#include "plot/DrawDataSet.hpp"

#include "plot/ColorTable.hpp"
#include "plot/DrawFrameAndGrid.hpp"
#include "plot/MappedChunks.hpp"
#include "plot/tests/PlotTestSupport.hpp"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace plot::testing {
namespace {

using platform::RGB;

class DrawDataSetTest : public PlotTest {
protected:
    // Lays out the 350 x 300 frame (42, 9, 325, 270; markers 4 x 3 half sizes), then draws
    // the one data set alone and gives the calls it made.
    std::vector<rec::Call> Draw(data::Points points, std::string color, std::string style)
    {
        data::DataSet set(std::move(points), std::move(color), std::move(style), "set.txt");
        PlotFrame frame(Record, Dc, { 0, 0, 350, 300 });
        DrawFrameAndGrid(frame);
        frame.ComputeScales();
        rec::ClearCalls();
        DrawDataSet(frame, set);
        EXPECT_EQ(frame.Pen, nullptr);
        return Named({ "CreatePen", "SelectObject", "DeleteObject", "MoveTo", "LineTo", "Rectangle" });
    }

    // The calls between selecting the data set's pen and restoring the one before, checking
    // that the pen is made, selected, restored and deleted around them.
    std::vector<rec::Call> Drawn(const std::vector<rec::Call>& calls)
    {
        EXPECT_GE(calls.size(), 4u);
        if (calls.size() < 4)
            return {};
        int64_t dc = rec::Id(Dc);
        int64_t pen = calls[0].Result;
        EXPECT_EQ(calls[0].Name, "CreatePen");
        EXPECT_EQ(calls[1], (rec::Call { "SelectObject", { dc, pen }, {} }));
        EXPECT_EQ(calls[calls.size() - 2], (rec::Call { "SelectObject", { dc, calls[1].Result }, {} }));
        EXPECT_EQ(calls.back(), (rec::Call { "DeleteObject", { pen }, {} }));
        std::vector<rec::Call> drawn(calls.begin() + 2, calls.end() - 2);
        for (const rec::Call& call : drawn)
            EXPECT_EQ(call.Pen, pen) << rec::Describe(call);
        return drawn;
    }

    rec::Call Move(int x, int y) { return { "MoveTo", { rec::Id(Dc), x, y }, {} }; }
    rec::Call Line(int x, int y) { return { "LineTo", { rec::Id(Dc), x, y }, {} }; }
    // A marker around (x, y): half sizes 4 and 3.
    rec::Call Marker(int x, int y) { return { "Rectangle", { rec::Id(Dc), x - 4, y - 3, x + 4, y + 3 }, {} }; }
};

TEST_F(DrawDataSetTest, DrawsByLineStyle)
{
    // X goes back and forth: the line follows the list, not the order of X.
    auto points = [] { return PointsOf({ { "0", "0" }, { "1", "1" }, { "0.5", "0.5" } }); };
    std::vector<rec::Call> line { Move(42, 270), Line(325, 9), Line(184, 140) };
    std::vector<rec::Call> markers { Marker(42, 270), Marker(325, 9), Marker(184, 140) };
    std::vector<rec::Call> both = line;
    both.insert(both.end(), markers.begin(), markers.end());

    struct Row {
        const char* Style;
        std::vector<rec::Call> Expected;
    };
    const Row rows[] = {
        { "BOTH", both },
        { "LINE", line },
        { "POINTS", markers },
        { "points", {} },  // names match case and all
        { "POINT", {} },
        { "", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Style);
        EXPECT_EQ(Drawn(Draw(points(), "RED", row.Style)), row.Expected);
    }
}

TEST_F(DrawDataSetTest, OnePointOrNone)
{
    auto one = [] { return PointsOf({ { "0.5", "0.5" } }); };
    EXPECT_EQ(Drawn(Draw(one(), "RED", "LINE")), (std::vector<rec::Call> { Move(184, 140) }));
    EXPECT_EQ(Drawn(Draw(one(), "RED", "POINTS")), (std::vector<rec::Call> { Marker(184, 140) }));
    EXPECT_EQ(Drawn(Draw(one(), "RED", "BOTH")), (std::vector<rec::Call> { Move(184, 140), Marker(184, 140) }));
    for (const char* style : { "BOTH", "LINE", "POINTS" })
        EXPECT_TRUE(Drawn(Draw({}, "RED", style)).empty()) << style;
}

// The drawing of `set` ("BOTH") in `area` with the record's bounds must be, call for call,
// MoveTo / LineTo each point in list order, then a marker on each, every point where the
// Reals alone put it: none left out, repeated or moved.
void DrawDataSetTest_ExpectPointForPoint(data::PlotRecord& record, platform::HDC dc, const data::DataSet& set, const platform::RECT& area);

TEST_F(DrawDataSetTest, ALargeSetIsDrawnPointForPointAsTheRealsMapIt)
{
    constexpr int Count = 300'000;
    std::mt19937_64 rng(3);
    data::Points points;
    for (int i = 0; i < Count; ++i) {
        // X creeps forward by odd decimal steps, Y wanders with a few digits and an
        // exponent, as measured data would.
        const int64_t y = int64_t(rng() % 2'000'001) - 1'000'000;
        points.push_back({ real::Real::NearestRatio(int64_t(i) * 37, 1000), real::Real::NearestRatio(y, 233'333) });
    }
    Record.WorldBounds = Bounds("-1110", "12210", "-4.3334e+00", "4.3334e+00");
    data::DataSet set(points, "RED", "BOTH", "set.txt");
    // Mapped ahead on helper threads, and on the drawing thread alone.
    for (bool ahead : { true, false }) {
        SCOPED_TRACE(ahead ? "mapped ahead" : "mapped as drawn");
        MapChunksAhead(ahead);
        DrawDataSetTest_ExpectPointForPoint(Record, Dc, set, { 0, 0, 1920, 1080 });
        MapChunksAhead(true);
    }
}

// Many points to a device point: runs of them, across the chunks the drawing maps at a
// time, sets and blocks of a set that lie within one device point, whether or not the set
// knows their extents, and next to a rounding boundary where only the exact mapping tells.
TEST_F(DrawDataSetTest, PointsSharingADevicePointAreDrawnOneCallEach)
{
    const auto walk = [](int count, int64_t x0, int64_t xStep, int64_t y0, int64_t ySpan, int64_t denominator) {
        std::mt19937_64 rng(7);
        data::Points points;
        for (int i = 0; i < count; ++i)
            points.push_back({ real::Real::NearestRatio(x0 + int64_t(i) * xStep, denominator),
                               real::Real::NearestRatio(y0 + int64_t(rng() % uint64_t(ySpan)), denominator) });
        return points;
    };
    // X alternating between the two halves: a run per point, as many as the drawing keeps
    // between its passes (2^14), and one more.
    const auto alternating = [](int count) {
        data::Points points;
        for (int i = 0; i < count; ++i)
            points.push_back({ real::Real::NearestRatio(i % 2 == 0 ? 1 : 3, 4), real::Real::NearestRatio(1, 4) });
        return points;
    };
    // Whole chunks in one device point each, turn about, and a last one cut short.
    const auto chunkSteps = [](int count) {
        data::Points points;
        for (int i = 0; i < count; ++i)
            points.push_back({ real::Real::NearestRatio((i >> 13) % 2 == 0 ? 1 : 3, 4), real::Real::NearestRatio(1, 4) });
        return points;
    };
    // A slow wave: long runs, each across many chunks.
    const auto wave = [](int count) {
        data::Points points;
        for (int i = 0; i < count; ++i)
            points.push_back({ real::Real::NearestRatio(i, count), real::Real::NearestRatio(std::lround(5e5 + 4e5 * std::sin(i * 1e-4)), 1'000'000) });
        return points;
    };
    struct Row {
        const char* Name;
        platform::RECT Area;
        data::WorldBounds Bounds;
        data::Points Points;
        enum { Known, NoExtent, NoBlocks } Forget;
    };
    // In 0..1 x 0..1 with the frame of a 1 x 1 picture (0, 0, 1, 1): x maps to 0 below 1/2
    // and to 1 from there, y likewise the other way.
    const data::WorldBounds unit = Bounds("0", "1", "0", "1");
    const Row rows[] = {
        { "a long curve in a 1 x 1 picture", { 0, 0, 1, 1 }, unit, walk(50'000, 0, 2, 0, 100'000, 100'000), Row::Known },
        { "a long curve in a 20 x 20 picture", { 0, 0, 20, 20 }, Bounds("0", "1", "0", "1"), walk(50'000, 0, 2, 0, 100'000, 100'000), Row::Known },
        { "a set within one device point", { 0, 0, 350, 300 }, Bounds("-10", "10", "-10", "10"), walk(20'000, 500, 0, 500, 10, 1000), Row::Known },
        { "the same, its extent not known", { 0, 0, 350, 300 }, Bounds("-10", "10", "-10", "10"), walk(20'000, 500, 0, 500, 10, 1000), Row::NoExtent },
        // X from 0.49 to 0.5 by 1/100000: only its last point reaches the half.
        { "a set ending on a rounding boundary", { 0, 0, 1, 1 }, unit, walk(1001, 49'000, 1, 10'000, 1, 100'000), Row::Known },
        { "one point", { 0, 0, 1, 1 }, unit, walk(1, 0, 0, 0, 1, 1), Row::Known },
        { "as many runs as are kept", { 0, 0, 1, 1 }, unit, alternating(1 << 14), Row::Known },
        { "one run more", { 0, 0, 1, 1 }, unit, alternating((1 << 14) + 1), Row::Known },
        { "chunks in one device point each", { 0, 0, 1, 1 }, unit, chunkSteps(5 * 8192 + 77), Row::Known },
        { "long runs of a slow wave", { 0, 0, 3, 3 }, unit, wave(200'000), Row::Known },
        { "the same, the extents of its blocks not known", { 0, 0, 3, 3 }, unit, wave(200'000), Row::NoBlocks },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Record.WorldBounds = row.Bounds;
        data::DataSet set(row.Points, "RED", "BOTH", "set.txt");
        if (row.Forget == Row::NoExtent)
            set.PointsExtent.reset();
        if (row.Forget == Row::NoBlocks)
            set.BlockExtents.clear();
        DrawDataSetTest_ExpectPointForPoint(Record, Dc, set, row.Area);
    }
}

void DrawDataSetTest_ExpectPointForPoint(data::PlotRecord& record, platform::HDC dc, const data::DataSet& set, const platform::RECT& area)
{
    PlotFrame frame(record, dc, area);
    DrawFrameAndGrid(frame);
    frame.ComputeScales();
    rec::ClearCalls();
    DrawDataSet(frame, set);
    const std::vector<rec::Call> calls = rec::CallsNamed({ "CreatePen", "SelectObject", "DeleteObject", "MoveTo", "LineTo", "Rectangle" });
    const std::size_t count = set.Points.size();
    ASSERT_EQ(calls.size(), 2 * count + 4);
    const std::vector<rec::Call> drawn(calls.begin() + 2, calls.end() - 2);
    const int64_t id = rec::Id(dc);
    const int hw = frame.MarkerHalfWidth;
    const int hh = frame.MarkerHalfHeight;
    for (std::size_t i = 0; i < count; ++i) {
        const DevicePoint p = MapPoint(frame, set.Points[i]);
        const rec::Call line { i == 0 ? "MoveTo" : "LineTo", { id, p.X, p.Y }, {} };
        const rec::Call marker { "Rectangle", { id, p.X - hw, p.Y - hh, p.X + hw, p.Y + hh }, {} };
        ASSERT_EQ(drawn[i], line) << "point " << i;
        ASSERT_EQ(drawn[count + i], marker) << "point " << i;
    }
}

TEST_F(DrawDataSetTest, PenColourByExactName)
{
    struct Row {
        const char* Name;
        platform::COLORREF Color;
    };
    const Row rows[] = {
        { "RED", RGB(255, 0, 0) },
        { "MAGENTA", RGB(128, 0, 64) },
        { "LT. BLUE", RGB(166, 202, 240) },
        { "BROWN", RGB(128, 64, 0) },
        { "YELLOW", RGB(128, 128, 0) },
        { "GREEN", RGB(0, 128, 0) },
        { "AQUAMARINE", RGB(0, 128, 128) },
        { "CYAN", RGB(0, 255, 255) },
        { "PURPLE", RGB(128, 0, 128) },
        { "BLUE", RGB(0, 0, 255) },
        { "red", RGB(4, 0, 0) },
        { "LT.BLUE", RGB(4, 0, 0) },
        { "REDDISH", RGB(4, 0, 0) },
        { "", RGB(4, 0, 0) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<rec::Call> calls = Draw(PointsOf({ { "0", "0" } }), row.Name, "POINTS");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].Args, (std::vector<int64_t> { platform::PS_SOLID, 1, int64_t(row.Color) }));
        Drawn(calls);
    }
}

// The names come from the string table, ten colours then three styles, each read into a
// buffer of 11; an entry that does not load matches nothing, not even an empty name.
TEST_F(DrawDataSetTest, LooksUpNamesThroughTheStringTable)
{
    Draw({}, "RED", "BOTH");  // matches the first of each kind, yet all are compared
    std::vector<rec::Call> loads = Named({ "LoadString" });
    ASSERT_EQ(loads.size(), 13u);
    for (int64_t id = 0; id < 13; ++id)
        EXPECT_EQ(loads[std::size_t(id)].Args, (std::vector<int64_t> { id, 11 }));

    platform::ResourceTable table = Table();
    for (platform::StringEntry& entry : table.Strings) {
        if (entry.Id == 0 || entry.Id == 10)
            entry.Text = "";  // "RED" and "BOTH" do not load
        if (entry.Id == 9)
            entry.Text = "NAVY";  // another name for colour 9
    }
    platform::RegisterResources(table);
    EXPECT_EQ(Draw(PointsOf({ { "0", "0" } }), "RED", "POINTS")[0].Args[2], int64_t(RGB(4, 0, 0)));
    EXPECT_EQ(Draw(PointsOf({ { "0", "0" } }), "", "POINTS")[0].Args[2], int64_t(RGB(4, 0, 0)));
    EXPECT_EQ(Draw(PointsOf({ { "0", "0" } }), "NAVY", "POINTS")[0].Args[2], int64_t(RGB(0, 0, 255)));
    EXPECT_TRUE(Drawn(Draw(PointsOf({ { "0", "0" } }), "RED", "BOTH")).empty());
    EXPECT_TRUE(Drawn(Draw(PointsOf({ { "0", "0" } }), "RED", "")).empty());
    platform::RegisterResources(Table());
}

}  // namespace
}  // namespace plot::testing
