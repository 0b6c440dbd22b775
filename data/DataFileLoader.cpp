#include "data/DataFileLoader.hpp"

// Placeholder until the reader lands: nothing is read.
namespace data {

void LoadDataFile(PlotRecord&, data::Points&) {}

void OpenDataSet(PlotRecord& record, bool accepted)
{
    data::Points points;
    if (accepted)
        LoadDataFile(record, points);
    (void)record.DataSets.Append(std::make_unique<DataSet>(std::move(points), "RED", "BOTH", record.FilePathBuffer));
}

}  // namespace data
