#pragma once

#include "data/DataFile.hpp"
#include "data/DataFileReader.hpp"
#include "data/DataSet.hpp"
#include "data/PlotRecord.hpp"
#include "data/ShowError.hpp"
#include "data/WorldBounds.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// What became of one file.
enum class LoadResult : uint8_t {
    ReadWhole,   // every point of the file was read (the bounds may still have been told
                 // that they cannot be padded: a warning, not a failure of the file)
    ReadInPart,  // it was opened, but reading stopped early: its message was told
    NotRead,     // not opened, or no data set could be added: its message was told
    Stopped,     // the read was stopped as the program ends: nothing changed, nothing told
};

// How a load reads its file: ReadDataFile, or another reader of the same result (the one
// that follows a file as it grows).
using DataFileRead = std::function<DataFileResult(const std::string& path, data::Points& points)>;

// Reads the file named by record.FilePathBuffer into `points` and widens and pads the
// bounds; every failure is told to the user (a ShowError box, or record.Messages when it
// is set). A file that cannot be opened changes nothing else; any file that opens (even an
// empty one, or one that stops at a bad token) has its points widen and pad the bounds,
// repaints and sets DataLoaded. An axis that cannot be padded is told once, not at every
// further file, until the bounds are reset; the repaint is asked for after that message.
// The file is read with record.ReaderOptions; rows of a table that were skipped are told
// after any other problem of the read (or held, see PlotRecord::HeldSkippedRows). Each
// load, opened or not, is kept in record.Loads. `read`, when given, reads instead of
// ReadDataFile. `blockExtents`, when given, gets the extents of the points' blocks of
// DataSet::ExtentBlockPoints, or nothing where memory for them ran out.
LoadResult LoadDataFile(PlotRecord& record, data::Points& points, const DataFileRead& read = {},
                        std::vector<Extent>* blockExtents = nullptr);

// The steps of Open after the file dialog: when `accepted`, LoadDataFile; then, in every
// case, a new data set ("RED", "BOTH", the path text) is appended to record.DataSets.
// A list already full gets a message and nothing else happens: no file is read. When
// memory runs out for the new data set, it is not added and the bounds and DataLoaded
// stay as they were before the file was read.
// The caller runs ResizeToAspect afterwards. A cancelled dialog shows nothing and gives
// ReadWhole; callers that need a loaded file pass accepted=true. With `plainRead`, `read`
// gives what ReadDataFile gives, once (a file read ahead of time): the data set then keeps
// the extents of its points as after the plain read; otherwise its points may change
// later (a followed file's), and it claims none.
LoadResult OpenDataSet(PlotRecord& record, bool accepted, const DataFileRead& read = {}, bool plainRead = false);

// The bounds and DataLoaded made again from record.Loads, after a followed file changed:
// what loading every file afresh, in order, would give. Nothing is told.
void RebuildWorldBounds(PlotRecord& record);

// The texts the loader shows, each at most ErrorTextLimit characters, naming a file by its
// path ("Line 3 of file a.txt: ...") and standard input as such ("Line 3 of standard
// input: ..."). A long path is shortened in its middle so that the rest of the message
// always shows. Without `pointsKept` the message leaves out how many points were kept.
std::string ReadProblemMessage(std::string_view path, const ReadOutcome& outcome,
                               std::optional<std::size_t> pointsKept);
std::string PaddingMessage(std::string_view path, PadOutcome outcome);
// The rows of a table that were left out because a chosen column is empty or missing: of
// one file, or of several in one message.
std::string SkippedRowsMessage(std::string_view path, std::uint64_t rows);
std::string SkippedRowsMessage(const std::vector<SkippedRowsNote>& notes);
// Tells the skipped rows that were held while several files loaded, in one message; nothing
// when there are none.
void TellSkippedRows(PlotRecord& record, const std::vector<SkippedRowsNote>& notes);
// A token as the user can read it, shown as platform::ShownText shows any text, cut after
// at most 32 bytes of what is shown, between characters, with "..." when longer (or when
// the file's token was longer still).
std::string ShownToken(std::string_view token, std::uint64_t lengthInFile);
// A path as messages show it: platform::ShownText. Standard input ("-") is named
// "standard input" in the messages instead.
std::string ShownPath(std::string_view path);

}  // namespace data
