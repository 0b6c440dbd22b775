// Prints the tick label texts that the drawing gives on the recording backend for data
// files loaded as Open loads them, one per line in drawing order, each between brackets
// so that blanks at either end stay visible:
//     RecordedLabels WIDTH HEIGHT FILE...
//     RecordedLabels WIDTH HEIGHT --bounds XMIN XMAX YMIN YMAX   (whole numbers)
// The export test compares them with the texts of an exported SVG, the print queue test
// with the text of a printed page.

#include "data/DataFileLoader.hpp"
#include "data/PlotRecord.hpp"
#include "platform/Resources.hpp"
#include "platform/record/Recorder.hpp"
#include "plot/DrawGraph.hpp"
#include "resources/PlotraxResources.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: RecordedLabels WIDTH HEIGHT FILE...\n");
        return 2;
    }
    platform::RegisterResources(resources::PlotraxResources());
    data::PlotRecord record;
    if (argc > 3 && std::string_view(argv[3]) == "--bounds") {
        if (argc != 8) {
            std::fprintf(stderr, "usage: RecordedLabels WIDTH HEIGHT --bounds XMIN XMAX YMIN YMAX\n");
            return 2;
        }
        record.WorldBounds.XMin = real::Real::FromInt(std::atoll(argv[4]));
        record.WorldBounds.XMax = real::Real::FromInt(std::atoll(argv[5]));
        record.WorldBounds.YMin = real::Real::FromInt(std::atoll(argv[6]));
        record.WorldBounds.YMax = real::Real::FromInt(std::atoll(argv[7]));
        argc = 3;
    }
    for (int i = 3; i < argc; ++i) {
        record.FilePathBuffer = argv[i];
        data::OpenDataSet(record, true);
    }
    platform::HDC dc = platform::record::CreateMemoryDC();
    platform::record::ClearCalls();
    (void)plot::DrawGraphInArea(dc, record, { 0, 0, std::atoi(argv[1]), std::atoi(argv[2]) });
    for (const platform::record::Call& call : platform::record::CallsNamed({ "TextOut" }))
        std::printf("[%s]\n", call.Text().c_str());
    return 0;
}
