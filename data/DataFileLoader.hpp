#pragma once

#include "data/DataFileReader.hpp"
#include "data/DataSet.hpp"
#include "data/PlotRecord.hpp"
#include "data/ShowError.hpp"
#include "data/WorldBounds.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace data {

// Reads the file named by record.FilePathBuffer into `points` and widens and pads the
// bounds; every failure is told to the user through ShowError. A file that cannot be
// opened changes nothing else; any file that opens (even an empty one, or one that stops
// at a bad token) has its points widen and pad the bounds, repaints and sets DataLoaded.
// True when the file was read whole and no message was shown.
bool LoadDataFile(PlotRecord& record, data::Points& points);

// The steps of Open after the file dialog: when `accepted`, LoadDataFile; then, in every
// case, a new data set ("RED", "BOTH", the path text) is appended to record.DataSets.
// A list already full gets a message and nothing else happens: no file is read. When
// memory runs out for the new data set, it is not added and the bounds and DataLoaded
// stay as they were before the file was read.
// The caller runs ResizeToAspect afterwards.
// True when no message was shown: when accepted, the file was read whole, its data set
// appended and the bounds padded. False after any message (file not found, bad token,
// read error, full list, out of memory, bounds beyond the range of numbers). A cancelled
// dialog shows nothing and gives true; callers that need a loaded file pass accepted=true.
bool OpenDataSet(PlotRecord& record, bool accepted);

// The texts the loader shows, each at most ErrorTextLimit characters: a long path is
// shortened in its middle so that the rest of the message always shows.
std::string ReadProblemMessage(std::string_view path, const ReadOutcome& outcome, std::size_t pointsKept);
std::string PaddingMessage(std::string_view path, PadOutcome outcome);
// A token as the user can read it: unprintable bytes as \xNN, cut after about 32
// characters with "..." when longer (or when the file's token was longer still).
std::string ShownToken(std::string_view token, std::uint64_t lengthInFile);

}  // namespace data
