#include "data/DataFileLoader.hpp"

#include "data/DataFile.hpp"
#include "data/ShowError.hpp"
#include "platform/Window.hpp"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace data {

namespace {

constexpr std::size_t ShownTokenChars = 32;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// prefix + path + suffix, the path shortened in its middle ("/home/ann/.../run3.txt")
// when the whole would pass ErrorTextLimit. Cuts fall between UTF-8 characters.
std::string WithPath(std::string_view prefix, std::string_view path, std::string_view suffix)
{
    std::string text(prefix);
    const std::size_t fixed = prefix.size() + suffix.size();
    const std::size_t room = fixed + 20 < ErrorTextLimit ? ErrorTextLimit - fixed : 20;
    if (path.size() <= room) {
        text += path;
    } else {
        constexpr std::string_view dots = "...";
        std::size_t head = (room - dots.size()) / 2;
        std::size_t tail = path.size() - (room - dots.size() - head);
        while (head > 0 && IsContinuationByte(path[head]))
            --head;
        while (tail < path.size() && IsContinuationByte(path[tail]))
            ++tail;
        text += path.substr(0, head);
        text += dots;
        text += path.substr(tail);
    }
    text += suffix;
    return text;
}

std::string PointsKept(std::size_t count, std::string_view when)
{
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
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t used = 0;
    for (; used < token.size(); ++used) {
        const auto c = static_cast<unsigned char>(token[used]);
        const bool printable = c > 32 && c < 127;
        if (shown.size() + (printable ? 1 : 4) > ShownTokenChars)
            break;
        if (printable) {
            shown += char(c);
        } else {
            shown += "\\x";
            shown += Hex[c >> 4];
            shown += Hex[c & 15];
        }
    }
    if (used < token.size() || lengthInFile > token.size())
        shown += "...";
    return shown;
}

std::string ReadProblemMessage(std::string_view path, const ReadOutcome& outcome, std::size_t pointsKept)
{
    switch (outcome.Problem) {
    case ReadProblem::BadToken:
        return WithPath("Line " + std::to_string(outcome.Line) + " of file ", path,
                        ": \"" + ShownToken(outcome.Token, outcome.TokenLength) + "\"" +
                            std::string(TokenFault(outcome.TokenError)) +
                            PointsKept(pointsKept, "before it"));
    case ReadProblem::ReadFailed:
        return WithPath("Reading file ", path, " failed: " + std::string(std::strerror(outcome.SystemError)) + "." +
                                                 PointsKept(pointsKept, "read so far"));
    case ReadProblem::OutOfMemory:
        return WithPath("Not enough memory to read all of file ", path, "." + PointsKept(pointsKept, "read so far"));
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
        return WithPath("The values loaded with file ", path,
                        " span more than the range of numbers (about 1.7E+38) on the " +
                            AxesNamed(outcome, AxisPadding::TooWide) +
                            ": it is shown without a margin and its points cannot be spread out along it.");
    return WithPath("With file ", path,
                    " the " + AxesNamed(outcome, AxisPadding::NoRoom) +
                        " would reach beyond the range of numbers (about 1.7E+38): it is shown without a margin.");
}

bool LoadDataFile(PlotRecord& record, data::Points& points)
{
    const std::string& path = record.FilePathBuffer;
    const DataFileResult read = ReadDataFile(path, points);
    if (!read.Opened) {
        ShowError(record.Window, WithPath("File ", path, " not found"));
        return false;
    }
    const bool readWhole = read.Outcome.Problem == ReadProblem::None;
    if (!readWhole)
        ShowError(record.Window, ReadProblemMessage(path, read.Outcome, points.size()));

    WidenWorldBounds(record.WorldBounds, points, record.DataLoaded);
    const PadOutcome padding = PadWorldBounds(record.WorldBounds);
    platform::InvalidateRect(record.Window, nullptr, true);
    record.DataLoaded = true;
    if (!padding.Ok())
        ShowError(record.Window, PaddingMessage(path, padding));
    return readWhole && padding.Ok();
}

bool OpenDataSet(PlotRecord& record, bool accepted)
{
    if (record.DataSets.Count() >= DataSets::MaxEntries) {
        ShowError(record.Window, "There are already " + std::to_string(DataSets::MaxEntries) +
                                     " data sets, the most there can be: no further one is added.");
        return false;
    }
    const std::string& path = record.FilePathBuffer;
    const auto notAdded = [&] {
        ShowError(record.Window, WithPath("Not enough memory for a new data set: file ", path, " was not added."));
        return false;
    };
    // The data set is made before the file is read, so that running out of memory for it
    // leaves everything as it was.
    std::unique_ptr<DataSet> set;
    try {
        set = std::make_unique<DataSet>(data::Points {}, "RED", "BOTH", path);
    } catch (const std::bad_alloc&) {
        return notAdded();
    }
    const WorldBounds boundsBefore = record.WorldBounds;
    const bool dataLoadedBefore = record.DataLoaded;
    const bool loaded = !accepted || LoadDataFile(record, set->Points);
    try {
        // The count checked above leaves room for one more.
        [[maybe_unused]] const bool appended = record.DataSets.Append(std::move(set));
        assert(appended);
    } catch (const std::bad_alloc&) {
        // The list could not grow: the bounds go back to what they were without this file.
        record.WorldBounds = boundsBefore;
        record.DataLoaded = dataLoadedBefore;
        platform::InvalidateRect(record.Window, nullptr, true);
        return notAdded();
    }
    return loaded;
}

}  // namespace data
