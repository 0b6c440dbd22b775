#include "data/SelectionCommands.hpp"

#include "data/ShowError.hpp"
#include "platform/Window.hpp"

namespace data {

namespace {

void Repaint(const PlotRecord& record) { platform::InvalidateRect(record.Window, nullptr, true); }

int16_t LastPosition(const DataSets& sets) { return int16_t(int(sets.Count()) - 1); }

// Removes the data set at SelectedIndex, which designates one.
void RemoveSelected(PlotRecord& record)
{
    const int selected = record.SelectedIndex;
    const int count = int(record.DataSets.Count());
    if (selected < count - 1) {
        record.DataSets.RemoveAt(std::size_t(selected));
    } else if (selected == 0) {
        ReleaseAllDataSets(record.DataSets);
        record.DataLoaded = false;
        ResetWorldBounds(record.WorldBounds);
        record.Loads.clear();
        record.SelectedIndex = -1;
    } else {
        record.DataSets.RemoveAt(std::size_t(selected));
        record.SelectedIndex = LastPosition(record.DataSets);
    }
}

}  // namespace

void ReleaseAllDataSets(DataSets& sets) { sets.ReleaseAll(); }

void NewCommand(PlotRecord& record, const std::function<void()>& resizeToAspect)
{
    if (!record.DataLoaded)
        return;
    ReleaseAllDataSets(record.DataSets);
    record.DataLoaded = false;
    ResetWorldBounds(record.WorldBounds);
    record.Loads.clear();
    record.SelectedIndex = -1;
    if (resizeToAspect)
        resizeToAspect();
    Repaint(record);
}

void SelectAllCommand(PlotRecord& record)
{
    record.SelectedIndex = -1;
    Repaint(record);
}

void SelectNextCommand(PlotRecord& record)
{
    if (!record.DataLoaded)
        return;
    // DataLoaded with an empty list arises when a file was read but its data set could not
    // be added; there is nothing to select then, and SelectedIndex stays in range.
    if (record.DataSets.Count() == 0)
        return;
    int next = record.SelectedIndex + 1;
    if (next >= int(record.DataSets.Count()))
        next = 0;
    record.SelectedIndex = int16_t(next);
    Repaint(record);
}

DataSet* SingleSelectedDataSet(PlotRecord& record)
{
    // A selection past the end of the list designates no data set: treated as none.
    if (record.SelectedIndex < 0 || std::size_t(record.SelectedIndex) >= record.DataSets.Count()) {
        ShowError(record.Window, "No single data set currently selected!");
        return nullptr;
    }
    return &record.DataSets.At(std::size_t(record.SelectedIndex));
}

void DeleteSelectionCommand(PlotRecord& record)
{
    if (SingleSelectedDataSet(record) != nullptr)
        RemoveSelected(record);
    Repaint(record);
}

}  // namespace data
