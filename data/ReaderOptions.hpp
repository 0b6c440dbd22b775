#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace data {

// How the reader takes a data file apart, as the command line's reader options ask. The
// defaults are the plain format: numbers paired in file order, lines meaning nothing.
// With Table set, a file is read row by row instead: one point per line, X and Y from the
// chosen columns. A file whose name ends in .csv or .tsv is read as a table even without
// options (ForFile says how).
struct ReaderOptions {
    std::uint64_t SkipLines = 0;  // --skip N: the first N lines are no data (0: none)
    std::string CommentChars;     // --comment: from any of these bytes to the line's end is no data
    std::string Separators;       // --separator: the bytes between fields; empty: runs of blanks part them
    bool Table = false;           // one point per row (--separator or --columns)
    int XColumn = 1;              // 1-based column of X; 0: the row's number (1 for the first row)
    int YColumn = 2;              // 1-based column of Y
    // Set only by ForFile, for a .csv or .tsv name. FindSeparator: the separator is the
    // first of tab, "," and ";" found in the first line that is not empty (Separators when
    // none is: "," for .csv, tab for .tsv). FindHeader: a first row whose chosen columns
    // are not both numbers is a header and skipped.
    bool FindSeparator = false;
    bool FindHeader = false;

    // The plain format with `skipLines` left out and `commentChars` starting comments.
    static ReaderOptions PlainFormat(std::uint64_t skipLines, std::string commentChars = {})
    {
        ReaderOptions options;
        options.SkipLines = skipLines;
        options.CommentChars = std::move(commentChars);
        return options;
    }
    // A table of fields parted by `separators` (none: by blanks), X and Y from these columns.
    static ReaderOptions TableOf(std::string separators, int xColumn = 1, int yColumn = 2, std::uint64_t skipLines = 0,
                                 std::string commentChars = {})
    {
        ReaderOptions options = PlainFormat(skipLines, std::move(commentChars));
        options.Separators = std::move(separators);
        options.Table = true;
        options.XColumn = xColumn;
        options.YColumn = yColumn;
        return options;
    }

    // No option was given: the plain format.
    bool Plain() const { return *this == ReaderOptions {}; }
    friend bool operator==(const ReaderOptions&, const ReaderOptions&) = default;
};

// The options for the file named `path`: `given` when the name has no .csv or .tsv ending
// (in any case); otherwise a table with the options given, whose separator (unless
// --separator was given) and header (unless --skip was given) the reader finds in the
// file itself.
ReaderOptions ForFile(const ReaderOptions& given, std::string_view path);

}  // namespace data
