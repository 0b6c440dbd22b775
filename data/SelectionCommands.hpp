#pragma once

#include "data/DataSets.hpp"
#include "data/PlotRecord.hpp"

#include <functional>

// The commands that work on the data-set list as a whole: New, Select All, Select Next and
// Delete Selection, and the single-selection check that Delete Selection shares with
// Attributes. Each command keeps -1 <= SelectedIndex < the number of data sets and repaints
// by invalidating the whole client area of record.Window. Loading a file is the loader's.
namespace data {

// Destroys every data set, first to last, and leaves the list empty; nothing on an empty list.
void ReleaseAllDataSets(DataSets& sets);

// Command 101: when data is loaded, releases every data set, clears DataLoaded, resets the
// bounds, selects none, runs `resizeToAspect` and repaints. Before any data is loaded it
// does nothing at all.
void NewCommand(PlotRecord& record, const std::function<void()>& resizeToAspect);

// Command 301: selects none (all data sets are drawn) and repaints, in every state.
void SelectAllCommand(PlotRecord& record);

// Command 302: when data is loaded, selects the next data set, wrapping to position 0, and
// repaints; never returns to -1. Before any data is loaded it does nothing.
void SelectNextCommand(PlotRecord& record);

// The data set at SelectedIndex; nullptr, after telling the user "No single data set
// currently selected!", when none is selected or the selection lies past the end of the list.
DataSet* SingleSelectedDataSet(PlotRecord& record);

// Command 303: removes the selected data set and repaints. The one that followed it stays
// selected; deleting the last of several selects the new last; deleting the only one
// empties the list, clears DataLoaded, resets the bounds and selects none. With none
// selected it tells the user "No single data set currently selected!" and only repaints.
void DeleteSelectionCommand(PlotRecord& record);

}  // namespace data
