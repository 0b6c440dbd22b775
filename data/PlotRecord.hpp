#pragma once

#include "data/DataSets.hpp"
#include "data/ReaderOptions.hpp"
#include "data/WorldBounds.hpp"
#include "platform/Types.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// A file whose table rows were skipped (their chosen column empty or missing), and how many.
struct SkippedRowsNote {
    std::string Path;
    std::uint64_t Rows = 0;
};

// Where the loader's messages go when no window shows them: the command-line tool writes
// them to standard error. A file that fails there is not drawn at all, so its messages
// leave out what was kept of it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Tell(std::string_view text) = 0;
};

// The main window's record of what it shows: the bounds, the data sets, the selection and
// the flags that loading, drawing and printing read. The window owns it; the commands of
// the data, plot and print layers work on it.
struct PlotRecord {
    platform::HWND Window = nullptr;  // the main window: owner of boxes, target of repaints
    data::WorldBounds WorldBounds;
    data::DataSets DataSets;
    int16_t SelectedIndex = -1;       // -1: no single data set selected, all are drawn
    bool DataLoaded = false;          // true once a data file has been read into WorldBounds
    bool Printing = false;            // true only while DrawGraph draws on the printer
    std::string FilePathBuffer;       // the path taken from the File Open dialog, kept whole
    MessageSink* Messages = nullptr;  // nullptr: the loader's messages are ShowError boxes
    data::PadOutcome PaddingTold;     // each axis that the user has been told cannot be padded
                                      // (how), since the bounds were last reset
    data::ReaderOptions ReaderOptions;  // how files are read: the command line's reader options
    // Not nullptr: the files loaded add their skipped rows here instead of telling them, so
    // that one message tells them all (TellSkippedRows).
    std::vector<SkippedRowsNote>* HeldSkippedRows = nullptr;
    std::vector<data::LoadedFile> Loads;  // every load since the bounds were last reset, in
                                          // order: what WorldBounds are made of
};

}  // namespace data
