#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace data {

// Splits the bytes of a data file into tokens, one block at a time, so that a file is
// read in large blocks and never held whole. Separators are the bytes 0..32 other than
// 26; a byte 26 ends the data. A token is a run of bytes above 32 (128..255 included);
// only its first MaxTokenBytes count, the rest is skipped. The scanner knows nothing of
// numbers: what a token means is its caller's business.
class DataFileScanner {
public:
    static constexpr std::size_t MaxTokenBytes = 64;
    static constexpr unsigned char EndOfData = 26;  // Ctrl-Z

    struct Token {
        std::string_view Text;    // the first MaxTokenBytes bytes at most
        std::uint64_t Length = 0; // the whole token's length in the file
        std::uint64_t Line = 1;   // 1-based; CR, LF and CR LF each end one line
    };

    // Starts on the next block of the file. The block must stay alive until Next gives
    // false; a token cut by the block's end is kept and completed by the next block.
    void Feed(std::string_view block);

    // The next whole token of the current block. False when the block is used up (a token
    // running to its end is held back for the next Feed or for Finish) or the data ended.
    // Text stays valid until the next call.
    [[nodiscard]] bool Next(Token& token);

    // At the end of the file: the held-back token, if there is one.
    [[nodiscard]] bool Finish(Token& token);

    // A byte 26 was reached: nothing after it is data.
    bool Ended() const { return EndReached; }

private:
    const unsigned char* Pos = nullptr;
    const unsigned char* End = nullptr;
    std::uint64_t Line = 1;
    bool AfterCarriageReturn = false;  // an LF right after a CR ends no further line
    bool EndReached = false;

    // A token cut by the end of a block.
    bool Holding = false;
    std::uint64_t HeldLength = 0;
    std::uint64_t HeldLine = 1;
    char Held[MaxTokenBytes] {};
};

}  // namespace data
