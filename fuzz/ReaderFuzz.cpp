// The data file reader on any bytes. Beyond surviving them, it checks that reading in
// blocks gives what one read of the whole gives (a token, a CR LF or a byte 26 may be cut
// by a block's end), and that what it reports is consistent with the bytes.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the block size, the rest is the file.
    const std::size_t blockBytes = std::size_t(data[0] % 17) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    data::Points whole;
    const data::ReadOutcome outcome = data::ReadDataBytes(bytes, whole);

    data::Points inBlocks;
    data::DataFileReader reader(inBlocks);
    bool going = true;
    for (std::size_t from = 0; going && from < bytes.size(); from += blockBytes)
        going = reader.Feed(bytes.substr(from, blockBytes));
    if (going)
        reader.Finish();
    Require(reader.Outcome() == outcome, "blocks and whole read disagree on the outcome");
    Require(inBlocks == whole, "blocks and whole read disagree on the points");

    // Each point takes two tokens and a separator at least.
    Require(whole.size() <= (bytes.size() + 1) / 4, "more points than the bytes can hold");

    if (outcome.Problem == data::ReadProblem::BadToken) {
        Require(!outcome.Token.empty() && outcome.Token.size() <= data::DataFileScanner::MaxTokenBytes,
                "a bad token of an impossible length");
        Require(outcome.TokenLength >= outcome.Token.size(), "a token shorter than its text");
        Require(std::none_of(outcome.Token.begin(), outcome.Token.end(),
                             [](char c) { return IsSeparator(static_cast<unsigned char>(c)) || c == 26; }),
                "a separator inside a token");
        Require(bytes.find(outcome.Token) != std::string_view::npos, "a token that is not in the file");
        Require(!real::ParseToken(outcome.Token).Ok(), "a bad token that parses");
        const auto lineEnds = std::size_t(std::count(bytes.begin(), bytes.end(), '\n') +
                                          std::count(bytes.begin(), bytes.end(), '\r'));
        Require(outcome.Line >= 1 && outcome.Line <= lineEnds + 1, "a line number beyond the file");
    } else {
        Require(outcome.Problem == data::ReadProblem::None, "a problem no byte can cause");
    }
    return 0;
}
