#include "data/DataFileLoader.hpp"

#include "data/DataFile.hpp"
#include "data/ShowError.hpp"
#include "platform/ShownText.hpp"
#include "platform/Window.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace data {

namespace {

constexpr std::size_t ShownTokenChars = 32;

// A path as its pieces are shown, each one character (or one byte that is not part of
// one) as platform::ShownText shows it.
std::vector<std::string> ShownPathPieces(std::string_view path)
{
    std::vector<std::string> pieces;
    pieces.reserve(path.size());
    while (!path.empty()) {
        std::string piece;
        path.remove_prefix(platform::AppendShownPiece(piece, path));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// prefix + path + suffix, the path shown as ShownPath does and shortened in its middle
// ("/home/ann/.../run3.txt") when the whole would pass ErrorTextLimit. Cuts fall between
// the path's characters, never inside one or inside an escape.
std::string WithPath(std::string_view prefix, std::string_view path, std::string_view suffix)
{
    std::string text(prefix);
    const std::size_t fixed = prefix.size() + suffix.size();
    const std::size_t room = fixed + 20 < ErrorTextLimit ? ErrorTextLimit - fixed : 20;
    const std::vector<std::string> pieces = ShownPathPieces(path);
    std::size_t shownBytes = 0;
    for (const std::string& piece : pieces)
        shownBytes += piece.size();
    if (shownBytes <= room) {
        for (const std::string& piece : pieces)
            text += piece;
    } else {
        constexpr std::string_view dots = "...";
        const std::size_t headRoom = (room - dots.size()) / 2;
        const std::size_t tailRoom = room - dots.size() - headRoom;
        std::size_t head = 0, headBytes = 0;
        while (head < pieces.size() && headBytes + pieces[head].size() <= headRoom)
            headBytes += pieces[head++].size();
        std::size_t tail = pieces.size(), tailBytes = 0;
        while (tail > head && tailBytes + pieces[tail - 1].size() <= tailRoom)
            tailBytes += pieces[--tail].size();
        for (std::size_t i = 0; i < head; ++i)
            text += pieces[i];
        text += dots;
        for (std::size_t i = tail; i < pieces.size(); ++i)
            text += pieces[i];
    }
    text += suffix;
    return text;
}

// prefix + the file named + suffix: "file " and its path as WithPath shows it, or
// "standard input" for "-"; at the front of a message with a capital letter.
std::string WithFile(std::string_view prefix, std::string_view path, std::string_view suffix)
{
    const bool front = prefix.empty();
    if (path == StandardInputPath)
        return std::string(prefix) + (front ? "Standard input" : "standard input") + std::string(suffix);
    return WithPath(std::string(prefix) + (front ? "File " : "file "), path, suffix);
}

std::string PointsKept(std::optional<std::size_t> kept, std::string_view when)
{
    if (!kept)
        return {};
    const std::size_t count = *kept;
    if (count == 0)
        return " No points were loaded from it.";
    if (count == 1)
        return " The 1 point " + std::string(when) + " was loaded.";
    return " The " + std::to_string(count) + " points " + std::string(when) + " were loaded.";
}

std::string_view TokenFault(real::ParseError error)
{
    switch (error) {
    case real::ParseError::ExponentRange:
        return " has an exponent outside -63 to 63.";
    case real::ParseError::OutOfRange:
        return " is out of the range of numbers: both its value and its digits without the decimal point "
               "must stay below about 1.7E+38.";
    case real::ParseError::TooManyDecimals:
        return " has too many decimals for so small an exponent.";
    case real::ParseError::Syntax:
    case real::ParseError::None:
        break;
    }
    return " is not a number.";
}

std::string AxesNamed(PadOutcome outcome, AxisPadding which)
{
    const bool x = outcome.X == which;
    const bool y = outcome.Y == which;
    return x && y ? "X and Y axes" : x ? "X axis" : "Y axis";
}

}  // namespace

std::string ShownToken(std::string_view token, std::uint64_t lengthInFile)
{
    std::string shown;
    std::string_view rest = token;
    while (!rest.empty()) {
        std::string piece;
        const std::size_t taken = platform::AppendShownPiece(piece, rest);
        if (shown.size() + piece.size() > ShownTokenChars)
            break;
        shown += piece;
        rest.remove_prefix(taken);
    }
    if (!rest.empty() || lengthInFile > token.size())
        shown += "...";
    return shown;
}

std::string ShownPath(std::string_view path) { return platform::ShownText(path); }

std::string ReadProblemMessage(std::string_view path, const ReadOutcome& outcome, std::optional<std::size_t> pointsKept)
{
    switch (outcome.Problem) {
    case ReadProblem::BadToken:
        return WithFile("Line " + std::to_string(outcome.Line) + " of ", path,
                        ": \"" + ShownToken(outcome.Token, outcome.TokenLength) + "\"" +
                            std::string(TokenFault(outcome.TokenError)) +
                            PointsKept(pointsKept, "before it"));
    case ReadProblem::ReadFailed:
        return WithFile("Reading ", path, " failed: " + std::string(std::strerror(outcome.SystemError)) + "." +
                                                 PointsKept(pointsKept, "read so far"));
    case ReadProblem::OutOfMemory:
        return WithFile("Not enough memory to read all of ", path, "." + PointsKept(pointsKept, "read so far"));
    case ReadProblem::Truncated:
        return WithFile("Reading ", path, " ended after " + std::to_string(outcome.BytesRead) + " of its " +
                                                 std::to_string(outcome.BytesAtOpen) +
                                                 " bytes: it was cut short while it was read." +
                                                 PointsKept(pointsKept, "read so far"));
    case ReadProblem::None:
        break;
    }
    return {};
}

std::string PaddingMessage(std::string_view path, PadOutcome outcome)
{
    if (outcome.Ok())
        return {};
    if (outcome.X == AxisPadding::TooWide || outcome.Y == AxisPadding::TooWide)
        return WithFile("The values loaded with ", path,
                        " span more than the range of numbers (about 1.7E+38) on the " +
                            AxesNamed(outcome, AxisPadding::TooWide) +
                            ": it is shown without a margin and its points cannot be spread out along it.");
    return WithFile("With ", path,
                    " the " + AxesNamed(outcome, AxisPadding::NoRoom) +
                        " would reach beyond the range of numbers (about 1.7E+38): it is shown without a margin.");
}

std::string SkippedRowsMessage(std::string_view path, std::uint64_t rows)
{
    if (rows == 1)
        return WithPath("1 row of file ", path, " was skipped: its chosen column is empty or missing.");
    return WithPath(std::to_string(rows) + " rows of file ", path,
                    " were skipped: their chosen column is empty or missing.");
}

std::string SkippedRowsMessage(const std::vector<SkippedRowsNote>& notes)
{
    if (notes.size() == 1)
        return SkippedRowsMessage(notes[0].Path, notes[0].Rows);
    std::string text = "Rows whose chosen column is empty or missing were skipped:";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::string entry = (i == 0 ? " " : ", ") + std::to_string(notes[i].Rows) + " in " +
                                  ShownPath(notes[i].Path);
        // Room is kept for the files that do not fit.
        if (i > 0 && text.size() + entry.size() + 40 > ErrorTextLimit) {
            const std::size_t rest = notes.size() - i;
            text += ", and some in " + std::to_string(rest) + (rest == 1 ? " further file" : " further files");
            break;
        }
        text += entry;
    }
    return text + ".";
}

namespace {

void Tell(PlotRecord& record, std::string_view text)
{
    if (record.Messages != nullptr)
        record.Messages->Tell(ErrorBoxText(text));
    else
        ShowError(record.Window, text);
}

// The axes of `outcome` that cannot be padded and whose user has not been told so yet:
// the rest are Padded.
PadOutcome NotYetTold(PadOutcome outcome, PadOutcome told)
{
    if (outcome.X == told.X)
        outcome.X = AxisPadding::Padded;
    if (outcome.Y == told.Y)
        outcome.Y = AxisPadding::Padded;
    return outcome;
}

// The axes that PaddingMessage names for `outcome`: a span beyond the range is told first.
PadOutcome NamedBy(PadOutcome outcome)
{
    const bool tooWide = outcome.X == AxisPadding::TooWide || outcome.Y == AxisPadding::TooWide;
    const AxisPadding named = tooWide ? AxisPadding::TooWide : AxisPadding::NoRoom;
    if (outcome.X != named)
        outcome.X = AxisPadding::Padded;
    if (outcome.Y != named)
        outcome.Y = AxisPadding::Padded;
    return outcome;
}

}  // namespace

LoadResult LoadDataFile(PlotRecord& record, data::Points& points, const DataFileRead& reader,
                        std::vector<Extent>* blockExtents)
{
    const std::string& path = record.FilePathBuffer;
    const DataFileResult read = reader ? reader(path, points) : ReadDataFile(path, points, record.ReaderOptions);
    if (read.Stopped)
        return LoadResult::Stopped;
    if (!read.Opened) {
        record.Loads.push_back(LoadedFile {});
        Tell(record, WithFile("", path, " not found"));
        return LoadResult::NotRead;
    }
    const bool readWhole = read.Outcome.Problem == ReadProblem::None;
    if (!readWhole) {
        // Without a window the file is not drawn at all, so what was kept of it is left out.
        const std::optional<std::size_t> kept = record.Messages == nullptr ? std::optional(points.size()) : std::nullopt;
        Tell(record, ReadProblemMessage(path, read.Outcome, kept));
    }
    if (read.Outcome.SkippedRows > 0) {
        if (record.HeldSkippedRows != nullptr) {
            try {
                record.HeldSkippedRows->push_back({ path, read.Outcome.SkippedRows });
            } catch (const std::bad_alloc&) {
                Tell(record, SkippedRowsMessage(path, read.Outcome.SkippedRows));
            }
        } else {
            Tell(record, SkippedRowsMessage(path, read.Outcome.SkippedRows));
        }
    }

    // The bounds start afresh with the first file since they were last reset, and so does
    // what the user has been told of them.
    if (!record.DataLoaded)
        record.PaddingTold = PadOutcome {};
    LoadedFile load { true, {} };
    if (blockExtents != nullptr) {
        try {
            *blockExtents = ExtentsOfBlocks(points, DataSet::ExtentBlockPoints);
        } catch (const std::bad_alloc&) {
            blockExtents->clear();
        }
    }
    if (blockExtents != nullptr && !blockExtents->empty()) {
        for (const Extent& block : *blockExtents)
            WidenExtent(load.Points, block);
    } else {
        WidenExtent(load.Points, points);
    }
    record.Loads.push_back(load);
    WidenWorldBounds(record.WorldBounds, load.Points, record.DataLoaded);
    const PadOutcome padding = PadWorldBounds(record.WorldBounds);
    // An axis that cannot be padded stays so for every further file, so each is told once.
    const PadOutcome untold = NamedBy(NotYetTold(padding, record.PaddingTold));
    if (!untold.Ok()) {
        Tell(record, PaddingMessage(path, untold));
        if (untold.X != AxisPadding::Padded)
            record.PaddingTold.X = untold.X;
        if (untold.Y != AxisPadding::Padded)
            record.PaddingTold.Y = untold.Y;
    }
    // After the box: a repaint while it showed came before the new data set was appended.
    platform::InvalidateRect(record.Window, nullptr, true);
    record.DataLoaded = true;
    return readWhole ? LoadResult::ReadWhole : LoadResult::ReadInPart;
}

void TellSkippedRows(PlotRecord& record, const std::vector<SkippedRowsNote>& notes)
{
    if (!notes.empty())
        Tell(record, SkippedRowsMessage(notes));
}

LoadResult OpenDataSet(PlotRecord& record, bool accepted, const DataFileRead& read, bool plainRead)
{
    if (record.DataSets.Count() >= DataSets::MaxEntries) {
        Tell(record, "There are already " + std::to_string(DataSets::MaxEntries) +
                         " data sets, the most there can be: no further one is added.");
        return LoadResult::NotRead;
    }
    const std::string& path = record.FilePathBuffer;
    const auto notAdded = [&] {
        Tell(record, WithFile("Not enough memory for a new data set: ", path, " was not added."));
        return LoadResult::NotRead;
    };
    // The data set is made before the file is read, so that running out of memory for it
    // leaves everything as it was.
    std::unique_ptr<DataSet> set;
    try {
        set = std::make_unique<DataSet>(data::Points {}, "RED", "BOTH", path);
        // And room for the load's entry, so that keeping it cannot fail after the read.
        if (record.Loads.size() == record.Loads.capacity())
            record.Loads.reserve(std::max<std::size_t>(8, 2 * record.Loads.capacity()));
    } catch (const std::bad_alloc&) {
        return notAdded();
    }
    const WorldBounds boundsBefore = record.WorldBounds;
    const bool dataLoadedBefore = record.DataLoaded;
    const PadOutcome toldBefore = record.PaddingTold;
    const std::size_t loadsBefore = record.Loads.size();
    const bool stays = !read || plainRead;
    const LoadResult loaded = accepted ? LoadDataFile(record, set->Points, read, stays ? &set->BlockExtents : nullptr) : LoadResult::ReadWhole;
    if (loaded == LoadResult::Stopped)
        return loaded;
    // The plain read's points stay as they were read; another reader's may change later
    // (a followed file's), so the set does not claim to know their extent.
    if (!stays)
        set->PointsExtent.reset();
    else if (record.Loads.size() > loadsBefore)
        set->PointsExtent = record.Loads.back().Points;
    try {
        // The count checked above leaves room for one more.
        [[maybe_unused]] const bool appended = record.DataSets.Append(std::move(set));
        assert(appended);
    } catch (const std::bad_alloc&) {
        // The list could not grow: the bounds go back to what they were without this file.
        record.WorldBounds = boundsBefore;
        record.DataLoaded = dataLoadedBefore;
        record.PaddingTold = toldBefore;
        record.Loads.resize(loadsBefore);
        platform::InvalidateRect(record.Window, nullptr, true);
        return notAdded();
    }
    return loaded;
}

void RebuildWorldBounds(PlotRecord& record)
{
    record.WorldBounds = BoundsOfLoads(record.Loads, record.DataLoaded);
}

}  // namespace data
