#pragma once

#include "data/DataFileScanner.hpp"
#include "data/ReaderOptions.hpp"
#include "real/Real.hpp"
#include "real/RealParse.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace data {

// Reads a data file as a table, one block at a time: each line is a row, split into fields,
// and the row's chosen columns give one point. With separator bytes, a field is what lies
// between them, its blanks at both ends trimmed; a field in double quotes may hold
// separators and "" for a quote, but a line end always ends the row. Without separators,
// fields are runs of bytes above 32. Lines without any field (empty, blank, or only a
// comment) are no rows; a row whose chosen column is empty or missing is skipped and
// counted. A byte 26 ends the data, as in the plain format. It does not find the separator
// of a .csv file: its owner decides before the first byte.
class TableScanner {
public:
    // Where a read stopped; Problem None while it goes on.
    struct Stop {
        enum class Why : std::uint8_t { None, BadToken, OutOfMemory } Problem = Why::None;
        real::ParseError TokenError = real::ParseError::None;
        std::uint64_t Line = 0;  // the bad token's line, 1-based in what this scanner saw
        std::string_view Token;  // its first 64 bytes, valid until the next Feed
        std::uint64_t TokenLength = 0;
    };

    // `options` with its separators decided. `headerPossible`: the first row is a header
    // when its chosen columns are not both numbers.
    TableScanner(const ReaderOptions& options, bool headerPossible);

    // Reads the rows that end in `block`, appending X and Y of each point to `values`; a row
    // cut by the block's end is completed by the next Feed. When X is column 0 and
    // `rowNumbers` is given, each point's row number goes there too. False once the read
    // stopped (a byte 26, a bad number, memory ran out).
    bool Feed(std::string_view block, std::vector<real::Real>& values, std::vector<std::uint64_t>* rowNumbers);
    // The end of the file: the last line, if it has no line end, is a row too.
    void Finish(std::vector<real::Real>& values, std::vector<std::uint64_t>* rowNumbers);

    bool Ended() const { return EndReached; }
    const Stop& Stopped() const { return Result; }
    std::uint64_t Line() const { return CurrentLine; }
    std::uint64_t Rows() const { return RowCount; }
    std::uint64_t SkippedRows() const { return Skipped; }
    // The skipped lines and a possible header are behind: every further line is alike.
    bool Steady() const { return LinesToSkip == 0 && !HeaderPending; }
    // Goes on after `lines` whole lines holding `rows` rows that were read elsewhere, for
    // a block that ended right after a line end.
    void SkipPast(std::uint64_t lines, std::uint64_t rows)
    {
        CurrentLine += lines;
        RowCount += rows;
        AfterCarriageReturn = false;
    }

private:
    enum Kind : std::uint8_t { Blank, CarriageReturn, LineFeed, End, Separator, Quote, CommentByte, Other };
    enum class Field : std::uint8_t { Start, Plain, Quoted, QuoteSeen, Run };

    // The first MaxTokenBytes bytes of a chosen field and how long it is, its trailing
    // blanks left out.
    struct Capture {
        char Bytes[DataFileScanner::MaxTokenBytes];
        std::uint64_t Stored = 0;      // bytes seen since the field's first one
        std::uint64_t ContentEnd = 0;  // Stored up to its last byte that is not a trailing blank
        void Add(char c, bool content)
        {
            if (Stored < DataFileScanner::MaxTokenBytes)
                Bytes[Stored] = c;
            ++Stored;
            if (content)
                ContentEnd = Stored;
        }
        void AddRun(const char* bytes, std::size_t count)
        {
            if (Stored < DataFileScanner::MaxTokenBytes) {
                const std::size_t room = std::size_t(DataFileScanner::MaxTokenBytes - Stored);
                std::memcpy(Bytes + Stored, bytes, count < room ? count : room);
            }
            Stored += count;
            ContentEnd = Stored;
        }
        std::string_view Text() const
        {
            return { Bytes, std::size_t(ContentEnd < DataFileScanner::MaxTokenBytes ? ContentEnd
                                                                                  : DataFileScanner::MaxTokenBytes) };
        }
    };

    void Byte(char c, bool content);
    // The run of field bytes (Other) that starts at `from`; where it ends.
    const char* Run(const char* from, const char* end);
    void StartField();
    void EndLine(std::vector<real::Real>& values, std::vector<std::uint64_t>* rowNumbers);
    void EndRow(std::vector<real::Real>& values, std::vector<std::uint64_t>* rowNumbers);
    bool Number(const Capture& capture, real::Real& value);

    std::array<Kind, 256> Kinds {};
    bool Runs = false;  // fields are runs of bytes above 32
    int XColumn;
    int YColumn;
    std::uint64_t CurrentLine = 1;
    std::uint64_t LinesToSkip;
    std::uint64_t RowCount = 0;
    std::uint64_t Skipped = 0;
    bool HeaderPending;
    bool Ignoring;
    bool AfterCarriageReturn = false;
    bool EndReached = false;

    // The row being read.
    bool HasContent = false;
    int FieldNumber = 0;  // 1-based number of the field being read; 0 before the first
    Field State = Field::Start;
    bool CaptureX = false;
    bool CaptureY = false;
    Capture X;
    Capture Y;
    Stop Result;
};

}  // namespace data
