/*
 * Picks a file's reading options from the ending of its name: a .csv or .tsv name turns a copy of
 * the given options into a table's, and other names get them back unchanged.
 */
#include "data/ReaderOptions.hpp"

namespace data {

namespace {

bool EndsInAnyCase(std::string_view path, std::string_view ending)
{
    // Without this, the subtraction below would wrap around and substr would throw.
    if (path.size() < ending.size())
        return false;
    const std::string_view tail = path.substr(path.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        // Folds only the path's letters, so `ending` must be lower case.
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

}  // namespace

ReaderOptions ForFile(const ReaderOptions& given, std::string_view path)
{
    const bool csv = EndsInAnyCase(path, ".csv");
    if (!csv && !EndsInAnyCase(path, ".tsv"))
        return given;
    ReaderOptions table = given;
    table.Table = true;
    if (given.Separators.empty()) {
        table.FindSeparator = true;
        table.Separators.assign(1, csv ? ',' : '\t');
    }
    table.FindHeader = given.SkipLines == 0;
    return table;
}

}  // namespace data
