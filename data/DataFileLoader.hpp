#pragma once

#include "data/DataSet.hpp"
#include "data/PlotRecord.hpp"

namespace data {

// Reads the file named by record.FilePathBuffer into `points` and widens and pads the
// bounds; every failure is told to the user through ShowError.
void LoadDataFile(PlotRecord& record, data::Points& points);

// The steps of Open after the file dialog: when `accepted`, LoadDataFile; then, in every
// case, a new data set ("RED", "BOTH", the path text) is appended to record.DataSets.
// The caller runs ResizeToAspect afterwards.
void OpenDataSet(PlotRecord& record, bool accepted);

}  // namespace data
