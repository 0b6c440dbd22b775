// Prints one graph on the print system's default printer, as command 103 of the window
// does, for the print queue test. The graph: two data sets over X -1..4 and Y 0..10. On
// standard output it lists the tick labels the page should show, one a line; the exit
// code is 0 when the document went to the queue, 1 when the job failed.
// With --initial-labels it only lists the labels of a graph with nothing loaded.
#include "print/PrintCommand.hpp"
#include "print/PrinterJob.hpp"

#include "data/DataSet.hpp"
#include "data/WorldBounds.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "real/Real.hpp"
#include "real/RealFormat.hpp"
#include "resources/PlotraxResources.hpp"

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

data::Points PointsOf(std::initializer_list<std::pair<int, int>> pairs)
{
    data::Points points;
    for (auto [x, y] : pairs)
        points.push_back({ real::Real::FromInt(x), real::Real::FromInt(y) });
    return points;
}

// The six labels of each axis, as the frame writes them: X from XMin, Y from YMax.
void PrintLabels(const data::WorldBounds& bounds)
{
    using real::Real;
    const Real five = Real::FromInt(5);
    const Real stepX = real::Div(real::Sub(bounds.XMax, bounds.XMin).Value, five).Value;
    const Real stepY = real::Div(real::Sub(bounds.YMax, bounds.YMin).Value, five).Value;
    for (int i = 0; i <= 5; ++i)
        std::printf("%s\n", real::FormatAxisValue(real::Add(bounds.XMin, real::Mul(Real::FromInt(i), stepX).Value).Value).c_str());
    for (int i = 0; i <= 5; ++i)
        std::printf("%s\n", real::FormatAxisValue(real::Sub(bounds.YMax, real::Mul(Real::FromInt(i), stepY).Value).Value).c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--initial-labels") {
        PrintLabels(data::WorldBounds {});
        return 0;
    }
    platform::StartPlatform(argc, argv);
    platform::SetHeadless(true);
    platform::RegisterResources(resources::PlotraxResources());

    data::PlotRecord record;
    record.WorldBounds.XMin = real::Real::FromInt(-1);
    record.WorldBounds.XMax = real::Real::FromInt(4);
    record.WorldBounds.YMin = real::Real::FromInt(0);
    record.WorldBounds.YMax = real::Real::FromInt(10);
    record.DataLoaded = true;
    bool appended = record.DataSets.Append(std::make_unique<data::DataSet>(
        PointsOf({ { -1, 1 }, { 0, 3 }, { 1, 2 }, { 2, 6 }, { 3, 5 }, { 4, 9 } }), "RED", "BOTH", "rising.txt"));
    appended = appended && record.DataSets.Append(std::make_unique<data::DataSet>(
        PointsOf({ { -1, 8 }, { 1, 7 }, { 2, 4 }, { 4, 2 } }), "BLUE", "LINE", "falling.txt"));
    if (!appended)
        return 2;

    PrintLabels(record.WorldBounds);

    print::PrintCommand(record);
    return print::PrinterJob.JobStatus > 0 ? 0 : 1;
}
