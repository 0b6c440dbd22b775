#pragma once

#include "data/PlotRecord.hpp"
#include "platform/Resources.hpp"
#include "platform/record/Recorder.hpp"
#include "real/RealParse.hpp"
#include "resources/PlotraxResources.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plot::testing {

namespace rec = platform::record;

// The number a data file would give for `text`.
inline real::Real R(std::string_view text)
{
    real::ParseResult r = real::ParseToken(text);
    EXPECT_TRUE(r.Ok()) << text;
    return r.Value;
}

inline data::WorldBounds Bounds(std::string_view xMin, std::string_view xMax, std::string_view yMin, std::string_view yMax)
{
    data::WorldBounds b;
    b.XMin = R(xMin);
    b.XMax = R(xMax);
    b.YMin = R(yMin);
    b.YMax = R(yMax);
    return b;
}

inline data::Points PointsOf(std::vector<std::pair<std::string_view, std::string_view>> pairs)
{
    data::Points points;
    for (auto [x, y] : pairs)
        points.push_back({ R(x), R(y) });
    return points;
}

// Every test draws on a fresh recording device context with the string table registered,
// and afterwards the context must hold its own pen again, every pen made must be deleted
// and the backend must have seen no misuse.
class PlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec::Reset();
        platform::RegisterResources(Table());
        Dc = rec::CreateMemoryDC();
        rec::ClearCalls();
    }

    void TearDown() override
    {
        EXPECT_EQ(rec::SelectedPen(Dc), rec::StockPen(Dc)) << "a pen was left selected";
        EXPECT_EQ(rec::LivePenCount(), 0) << "a pen was not deleted";
        EXPECT_EQ(rec::FaultCount(), 0) << (rec::Faults().empty() ? std::string() : rec::Faults().front());
    }

    void AddSet(data::Points points, std::string color = "RED", std::string style = "BOTH")
    {
        ASSERT_TRUE(Record.DataSets.Append(std::make_unique<data::DataSet>(std::move(points), std::move(color), std::move(style), "set.txt")));
    }

    // The program's own resources: colours 0..9, styles 10..12 in its string table.
    static const platform::ResourceTable& Table() { return resources::PlotraxResources(); }

    static std::vector<rec::Call> Named(std::initializer_list<std::string_view> names) { return rec::CallsNamed(names); }

    data::PlotRecord Record;
    platform::HDC Dc = nullptr;
};

}  // namespace plot::testing
