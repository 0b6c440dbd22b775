#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace data {

// Splits the bytes of a data file into tokens, one block at a time, so that a file is
// read in large blocks and never held whole. Separators are the bytes 0..32 other than
// 26; a byte 26 ends the data. A token is a run of bytes above 32 (128..255 included);
// only its first MaxTokenBytes count, the rest is skipped. On request it also leaves out
// the first lines of the file and comments (a comment byte to the end of its line). The
// scanner knows nothing of numbers: what a token means is its caller's business.
class DataFileScanner {
public:
    static constexpr std::size_t MaxTokenBytes = 64;
    static constexpr unsigned char EndOfData = 26;  // Ctrl-Z

    struct Token {
        std::string_view Text;    // the first MaxTokenBytes bytes at most
        std::uint64_t Length = 0; // the whole token's length in the file
        std::uint64_t Line = 1;   // 1-based; CR, LF and CR LF each end one line
    };

    DataFileScanner() : DataFileScanner(0, {}) {}
    // Leaves out the first `skipLines` lines, and from any byte of `commentBytes` (bytes
    // above 32) to the end of its line. A comment byte also ends the token it follows.
    DataFileScanner(std::uint64_t skipLines, std::string_view commentBytes);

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

    // The line the scanner stands in, 1-based.
    std::uint64_t Line() const { return CurrentLine; }
    // The first lines are left behind: from the next line end on, every line counts.
    bool PastSkippedLines() const { return LinesToSkip == 0; }
    // Goes on after `lines` whole lines that were scanned elsewhere, for a block that
    // ended right after a line end (nothing held, no skipped lines left).
    void SkipPast(std::uint64_t lines)
    {
        CurrentLine += lines;
        AfterCarriageReturn = false;
    }

private:
    enum Kind : std::uint8_t { Blank, CarriageReturn, LineFeed, DataEnd, TokenByte, CommentByte };

    void EndLine();

    std::array<Kind, 256> Kinds {};
    const unsigned char* Pos = nullptr;
    const unsigned char* End = nullptr;
    std::uint64_t CurrentLine = 1;
    std::uint64_t LinesToSkip = 0;
    bool HasComments = false;
    bool Ignoring = false;             // inside a skipped line or a comment
    bool AfterCarriageReturn = false;  // an LF right after a CR ends no further line
    bool EndReached = false;

    // A token cut by the end of a block.
    bool Holding = false;
    std::uint64_t HeldLength = 0;
    std::uint64_t HeldLine = 1;
    char Held[MaxTokenBytes] {};
};

}  // namespace data
