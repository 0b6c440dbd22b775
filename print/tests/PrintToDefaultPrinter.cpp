// Prints one graph on the print system's default printer, as command 103 of the window
// does, for the print queue test. The graph: two data sets over X -1..4 and Y 0..10 (the
// test takes the labels to expect from the recording backend for those bounds). The exit
// code is 0 when the document went to the queue, 1 when the job failed.
#include "print/PrintCommand.hpp"
#include "print/PrinterJob.hpp"

#include "data/DataSet.hpp"
#include "data/WorldBounds.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "real/Real.hpp"
#include "resources/PlotraxResources.hpp"

#include <memory>

namespace {

data::Points PointsOf(std::initializer_list<std::pair<int, int>> pairs)
{
    data::Points points;
    for (auto [x, y] : pairs)
        points.push_back({ real::Real::FromInt(x), real::Real::FromInt(y) });
    return points;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::SetHeadless(true);
    platform::StartPlatform(argc, argv);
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

    print::PrintCommand(record);
    return print::PrinterJob.JobStatus > 0 ? 0 : 1;
}
