// The data file reader on any bytes, in the plain format and as a table. Beyond surviving
// them, it checks that reading in blocks gives what one read of the whole gives (a token,
// a row, a CR LF or a byte 26 may be cut by a block's end), that reading in pieces on
// several threads gives what reading in order on one gives, and that what it reports is
// consistent with the bytes.
#include "data/DataFileReader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "ReaderFuzz: %s\n", what);
        std::abort();
    }
}

bool IsSeparator(unsigned char c) { return c <= 32 && c != 26; }

// The options a byte chooses: the plain format, with skipped lines and comments or not,
// or a table parted by blanks, by separators, or found from a .csv name.
data::ReaderOptions OptionsOf(unsigned char choice)
{
    data::ReaderOptions options;
    const int kind = choice & 3;
    if (kind == 0)
        return options;
    options.SkipLines = (choice >> 2) & 1;
    if ((choice & 8) != 0)
        options.CommentChars = "#";
    if (kind == 1)
        return options;
    options.Table = true;
    options.XColumn = (choice >> 4) & 3;  // 0 to 3
    options.YColumn = 1 + ((choice >> 6) & 1);
    if (kind == 3)
        options.Separators = ",;";
    if ((choice & 0x80) != 0 && kind == 3)
        return data::ForFile({}, "fuzz.csv");
    return options;
}

data::ReadOutcome ReadInBlocks(std::string_view bytes, const data::ReaderOptions& options, std::size_t blockBytes,
                               unsigned threads, std::size_t pieceBytes, data::Points& points)
{
    data::DataFileReader reader(points, options);
    reader.SetThreads(threads, pieceBytes);
    bool going = true;
    for (std::size_t from = 0; going && from < bytes.size(); from += blockBytes)
        going = reader.Feed(bytes.substr(from, blockBytes));
    if (going)
        reader.Finish();
    return reader.Outcome();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // The first bytes choose the block size, the options and the pieces; the rest is the file.
    const std::size_t blockBytes = std::size_t(data[0] % 17) + 1;
    const data::ReaderOptions options = OptionsOf(data[1]);
    const std::size_t pieceBytes = std::size_t(data[2] % 13) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);

    data::Points whole;
    const data::ReadOutcome outcome = ReadInBlocks(bytes, options, bytes.size() + 1, 1, 1, whole);

    data::Points inBlocks;
    Require(ReadInBlocks(bytes, options, blockBytes, 1, 1, inBlocks) == outcome,
            "blocks and whole read disagree on the outcome");
    Require(inBlocks == whole, "blocks and whole read disagree on the points");

    // Large blocks in small pieces on threads, and the whole at once.
    for (const std::size_t block : { bytes.size() + 1, blockBytes * 8 }) {
        data::Points inPieces;
        Require(ReadInBlocks(bytes, options, block, 4, pieceBytes, inPieces) == outcome,
                "pieces and a read in order disagree on the outcome");
        Require(inPieces == whole, "pieces and a read in order disagree on the points");
    }

    const auto lineEnds = std::size_t(std::count(bytes.begin(), bytes.end(), '\n') +
                                      std::count(bytes.begin(), bytes.end(), '\r'));
    if (!options.Table) {
        // Each point takes two tokens and a separator at least.
        Require(whole.size() <= (bytes.size() + 1) / 4, "more points than the bytes can hold");
        Require(outcome.SkippedRows == 0, "rows skipped outside a table");
    } else {
        // A row takes a byte and a line end at least.
        Require(whole.size() + outcome.SkippedRows <= lineEnds + 1, "more rows than lines");
    }

    if (outcome.Problem == data::ReadProblem::BadToken) {
        Require(outcome.Token.size() <= data::DataFileScanner::MaxTokenBytes, "a bad token of an impossible length");
        Require(outcome.TokenLength >= outcome.Token.size(), "a token shorter than its text");
        if (!options.Table) {
            Require(!outcome.Token.empty(), "an empty bad token");
            Require(std::none_of(outcome.Token.begin(), outcome.Token.end(),
                                 [](char c) { return IsSeparator(static_cast<unsigned char>(c)) || c == 26; }),
                    "a separator inside a token");
        }
        Require(outcome.Token.find_first_of("\r\n\x1a") == std::string::npos, "a line end inside a token");
        Require(!real::ParseToken(outcome.Token).Ok(), "a bad token that parses");
        Require(outcome.Line >= 1 && outcome.Line <= lineEnds + 1, "a line number beyond the file");
    } else {
        Require(outcome.Problem == data::ReadProblem::None, "a problem no byte can cause");
    }
    return 0;
}
