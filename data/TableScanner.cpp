/*
 * Turns the bytes of a table into pairs of numbers, one pair for each usable row. Feed looks up
 * the kind of each byte and moves a small state machine through the fields, while the text of the
 * two chosen columns collects in X and Y. A line end or byte 26 hands the row to EndRow, which
 * parses that text, appends the point and clears the row's state. That state lives in members, so
 * a block may end anywhere, even inside a number or a quoted field. Finish belongs after the last
 * Feed, for a last line without a line end.
 */
#include "data/TableScanner.hpp"

#include <new>

namespace data {

TableScanner::TableScanner(const ReaderOptions& options, bool headerPossible)
    : Runs(options.Separators.empty()), XColumn(options.XColumn), YColumn(options.YColumn),
      LinesToSkip(options.SkipLines), HeaderPending(headerPossible), Ignoring(options.SkipLines > 0)
{
    // Later entries overwrite earlier ones, so the order sets the precedence: a tab given as
    // separator stops being a blank, a separator wins over a comment byte, and no option can take
    // over line ends or byte 26.
    for (int c = 0; c < 256; ++c)
        Kinds[c] = c > 32 ? Other : Blank;
    if (!Runs)
        Kinds['"'] = Quote;
    for (const char c : options.CommentChars)
        if (static_cast<unsigned char>(c) > 32)
            Kinds[static_cast<unsigned char>(c)] = CommentByte;
    for (const char c : options.Separators)
        Kinds[static_cast<unsigned char>(c)] = Separator;
    Kinds['\r'] = CarriageReturn;
    Kinds['\n'] = LineFeed;
    Kinds[DataFileScanner::EndOfData] = End;
    X.Stored = X.ContentEnd = 0;
    Y.Stored = Y.ContentEnd = 0;
    // With separators, field 1 exists before any byte, so ",5" has an empty first field. With
    // runs, the first field byte raises the number from 0 to 1.
    FieldNumber = Runs ? 0 : 1;
    CaptureX = !Runs && XColumn == 1;
    CaptureY = !Runs && YColumn == 1;
}

inline void TableScanner::Byte(char c, bool content)
{
    // Two separate tests, as X and Y may be the same column.
    if (CaptureX)
        X.Add(c, content);
    if (CaptureY)
        Y.Add(c, content);
}

inline const char* TableScanner::Run(const char* from, const char* end)
{
    // The caller has already classified the first byte, so the run takes at least one and Feed
    // moves on.
    const char* to = from + 1;
    while (to < end && Kinds[static_cast<unsigned char>(*to)] == Other)
        ++to;
    if (CaptureX)
        X.AddRun(from, std::size_t(to - from));
    if (CaptureY)
        Y.AddRun(from, std::size_t(to - from));
    return to;
}

inline void TableScanner::StartField()
{
    // The captures need no clearing here: a column number comes up once in a row, and EndRow
    // clears them.
    ++FieldNumber;
    CaptureX = FieldNumber == XColumn;
    CaptureY = FieldNumber == YColumn;
}

bool TableScanner::Number(const Capture& capture, real::Real& value)
{
    const real::ParseResult parsed = real::ParseToken(capture.Text());
    if (parsed.Ok()) {
        value = parsed.Value;
        return true;
    }
    Result.Problem = Stop::Why::BadToken;
    Result.TokenError = parsed.Error;
    Result.Line = CurrentLine;
    // The token is a view into X or Y, not a copy, and may be shorter than TokenLength.
    Result.Token = capture.Text();
    Result.TokenLength = capture.ContentEnd;
    return false;
}

void TableScanner::EndRow(std::vector<real::Real>& values, std::vector<std::uint64_t>* rowNumbers)
{
    if (HasContent) {
        // Counted before the checks below, so skipped rows use up numbers too: if row 2 lacks its
        // Y, the next point has row number 3.
        ++RowCount;
        const bool xMissing = XColumn != 0 && (FieldNumber < XColumn || X.ContentEnd == 0);
        const bool yMissing = FieldNumber < YColumn || Y.ContentEnd == 0;
        real::Real x, y;
        if (HeaderPending) {
            // A first row whose chosen columns are not both numbers names them.
            HeaderPending = false;
            const auto number = [](const Capture& capture) { return real::ParseToken(capture.Text()).Ok(); };
            if (xMissing || yMissing || (XColumn != 0 && !number(X)) || !number(Y)) {
                // The header gives its number back, so the first data row is row 1; with
                // HasContent cleared it is neither a point nor a skipped row.
                --RowCount;
                HasContent = false;
            }
        }
        if (!HasContent) {
        } else if (xMissing || yMissing) {
            ++Skipped;
        } else {
            // Of two bad numbers, the one further left in the row is told.
            const bool xFirst = XColumn != 0 && XColumn <= YColumn;
            const bool ok = xFirst ? Number(X, x) && Number(Y, y)
                                   : Number(Y, y) && (XColumn == 0 || Number(X, x));
            // Returns before the captures are reset, because Result.Token still points into one of
            // them.
            if (!ok)
                return;
            if (XColumn == 0)
                x = real::Real::FromInt(std::int64_t(RowCount));
            try {
                values.push_back(x);
                values.push_back(y);
                if (rowNumbers != nullptr && XColumn == 0)
                    rowNumbers->push_back(RowCount);
            } catch (const std::bad_alloc&) {
                // A point is kept whole or not at all: its X and Y, and its row number
                // when X is the row's.
                if (values.size() % 2 != 0)
                    values.pop_back();
                // Here the point went in but its row number did not: with 6 values and 2 row
                // numbers, values shrinks to 4. This relies on both lists matching point for point
                // from the start.
                if (rowNumbers != nullptr && XColumn == 0 && rowNumbers->size() < values.size() / 2)
                    values.resize(2 * rowNumbers->size());
                Result.Problem = Stop::Why::OutOfMemory;
                return;
            }
        }
    }
    HasContent = false;
    State = Field::Start;
    X.Stored = X.ContentEnd = 0;
    Y.Stored = Y.ContentEnd = 0;
    FieldNumber = Runs ? 0 : 1;
    CaptureX = !Runs && XColumn == 1;
    CaptureY = !Runs && YColumn == 1;
}

void TableScanner::EndLine(std::vector<real::Real>& values, std::vector<std::uint64_t>* rowNumbers)
{
    // Must come before the line count goes up, so that a bad number is reported on its own line.
    // Skipped lines pass through too, but have no content and so make no row.
    EndRow(values, rowNumbers);
    ++CurrentLine;
    if (LinesToSkip > 0)
        --LinesToSkip;
    // Also ends a comment, which reaches no further than its line. With 2 lines to skip, this
    // stays true after the first and turns false after the second.
    Ignoring = LinesToSkip > 0;
}

bool TableScanner::Feed(std::string_view block, std::vector<real::Real>& values,
                        std::vector<std::uint64_t>* rowNumbers)
{
    if (EndReached || Result.Problem != Stop::Why::None)
        return false;
    const char* const end = block.data() + block.size();
    for (const char* p = block.data(); p < end;) {
        const char c = *p;
        const Kind kind = Kinds[static_cast<unsigned char>(c)];
        if (kind == LineFeed || kind == CarriageReturn) {
            ++p;
            // CR LF is one line end: the CR ended the row, so the LF right after it is dropped.
            // The flag is a member because a block may end between the two.
            const bool sameLineEnd = kind == LineFeed && AfterCarriageReturn;
            AfterCarriageReturn = kind == CarriageReturn;
            if (sameLineEnd)
                continue;
            EndLine(values, rowNumbers);
            if (Result.Problem != Stop::Why::None)
                return false;
            continue;
        }
        AfterCarriageReturn = false;
        // Tested before Ignoring and the quote state, so byte 26 ends the data even in a skipped
        // line, a comment or quotes.
        if (kind == End) {
            EndRow(values, rowNumbers);
            EndReached = true;
            return false;
        }
        if (Ignoring) {
            ++p;
            continue;
        }
        if (Runs) {
            if (kind == Blank) {
                State = Field::Start;
                ++p;
            } else if (kind == CommentByte) {
                // What stands before the comment still counts: "1 2 #x" gives the point (1, 2).
                State = Field::Start;
                Ignoring = true;
                ++p;
            } else {
                // A field cut by the block's end is still in state Run, so "12" and then "3" make
                // one field, 123.
                if (State == Field::Start) {
                    StartField();
                    State = Field::Run;
                    HasContent = true;
                }
                p = Run(p, end);
            }
            continue;
        }
        if (kind == Other && State != Field::Quoted) {
            // The common case: a field's digits, read at once.
            HasContent = true;
            State = Field::Plain;
            p = Run(p, end);
            continue;
        }
        ++p;
        switch (kind) {
        case Blank:
            if (State == Field::Quoted) {
                Byte(c, true);
            } else if (State != Field::Start) {
                // Leading blanks are dropped. Later ones are stored but not yet counted as
                // content: "4 2 " stores 4 bytes with ContentEnd 3, so the inner blank stays and
                // the last one goes.
                State = Field::Plain;
                Byte(c, false);
            }
            break;
        case Separator:
            if (State == Field::Quoted) {
                Byte(c, true);
            } else {
                // A separator alone makes a row: "," has two empty fields and is counted as
                // skipped, unlike an empty line.
                HasContent = true;
                StartField();
                State = Field::Start;
            }
            break;
        case Quote:
            HasContent = true;
            if (State == Field::Start) {
                State = Field::Quoted;
            } else if (State == Field::Quoted) {
                // Either the closing quote or the first half of a pair; the next byte decides, so
                // nothing is stored yet.
                State = Field::QuoteSeen;
            } else {
                // "" inside quotes is one quote; a quote inside a plain field is kept.
                State = State == Field::QuoteSeen ? Field::Quoted : Field::Plain;
                Byte(c, true);
            }
            break;
        case CommentByte:
            if (State == Field::Quoted) {
                Byte(c, true);
            } else {
                // The field read so far is kept, and EndRow still uses it at the line's end.
                Ignoring = true;
            }
            break;
        default:
            HasContent = true;
            if (State != Field::Quoted)
                State = Field::Plain;
            Byte(c, true);
            break;
        }
    }
    return true;
}

void TableScanner::Finish(std::vector<real::Real>& values, std::vector<std::uint64_t>* rowNumbers)
{
    // After a bad number the row's content is still in place, so without this check it would be
    // parsed again. A second call adds nothing, as EndRow has cleared the row.
    if (!EndReached && Result.Problem == Stop::Why::None)
        EndRow(values, rowNumbers);
}

}  // namespace data
