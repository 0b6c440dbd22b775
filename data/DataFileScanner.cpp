/*
 * Splits fed blocks into tokens with a table that gives each byte value one kind. Next first
 * completes a token held from the block before, then passes separators, skipped lines and
 * comments, and cuts the next token. A token that touches the block's end is copied into Held, and
 * the following Feed or Finish settles where it ends. Line counting and the CR state also live on
 * between blocks, so the cuts may fall anywhere.
 */
#include "data/DataFileScanner.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace data {

namespace {

// The end of a token of the plain format that starts at p: the first byte of 32 or less,
// or end (bytes from 128 up are token bytes). Eight bytes are looked at together; of the
// marks, only the lowest is sure to be right, and only it is used.
const unsigned char* PlainTokenEnd(const unsigned char* p, const unsigned char* end)
{
    // Subtracting 0x21 sets the top bit of a byte of 32 or less, and ~v drops bytes from 128 up. A
    // borrow can falsely mark a 0x21 above a true mark, hence the lowest one is used. For "12
    // 34567" that is bit 23, and 23 >> 3 gives offset 2.
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        // The first byte in memory must be the lowest of v, or the lowest mark would not be the
        // first separator.
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        const std::uint64_t marks = (v - 0x2121212121212121) & ~v & 0x8080808080808080;
        if (marks != 0)
            return p + (std::countr_zero(marks) >> 3);
        p += 8;
    }
    // Fewer than eight bytes are left, and an eight-byte load would run past end.
    while (p < end && *p > 32)
        ++p;
    return p;
}

}  // namespace

DataFileScanner::DataFileScanner(std::uint64_t skipLines, std::string_view commentBytes)
    : LinesToSkip(skipLines), Ignoring(skipLines > 0)
{
    for (int c = 0; c < 256; ++c)
        Kinds[c] = c > 32 ? TokenByte : Blank;
    Kinds['\r'] = CarriageReturn;
    Kinds['\n'] = LineFeed;
    Kinds[EndOfData] = DataEnd;
    for (const char c : commentBytes) {
        // Bytes of 32 or less keep their kind; as comment bytes they would take away the
        // separators or line ends.
        if (static_cast<unsigned char>(c) > 32) {
            Kinds[static_cast<unsigned char>(c)] = CommentByte;
            HasComments = true;
        }
    }
}

void DataFileScanner::Feed(std::string_view block)
{
    Pos = reinterpret_cast<const unsigned char*>(block.data());
    End = Pos + block.size();
}

// Also ends a comment, since Ignoring stays set only while lines remain to be skipped. With two
// lines to skip, the first call leaves 1 and goes on ignoring, the second leaves 0 and lets tokens
// through.
void DataFileScanner::EndLine()
{
    ++CurrentLine;
    if (LinesToSkip > 0)
        --LinesToSkip;
    Ignoring = LinesToSkip > 0;
}

bool DataFileScanner::Next(Token& token)
{
    if (EndReached)
        return false;
    const unsigned char* p = Pos;
    const unsigned char* const end = End;

    if (Holding) {
        // The held token goes on at the front of this block.
        const unsigned char* start = p;
        while (p < end && Kinds[*p] == TokenByte)
            ++p;
        const auto more = std::size_t(p - start);
        // Only the bytes that still fit are stored, but all are counted: 60 held and 10 more copy
        // 4 and give a Length of 70.
        if (more > 0 && HeldLength < MaxTokenBytes) {
            const auto room = std::size_t(MaxTokenBytes - HeldLength);
            std::memcpy(Held + HeldLength, start, std::min(room, more));
        }
        HeldLength += more;
        Pos = p;
        // The token may go on in yet another block, so Holding stays set; an empty block ends here
        // too.
        if (p == end)
            return false;
        Holding = false;
        token = { std::string_view(Held, std::size_t(std::min<std::uint64_t>(HeldLength, MaxTokenBytes))), HeldLength,
                  HeldLine };
        return true;
    }

    // Without comments and skipped lines, a token byte is just any byte above 32, so both loops
    // below can do without the table.
    const bool simple = !HasComments && LinesToSkip == 0;
    if (simple) {
        // The plain format as it mostly comes: only separators, line ends and a byte 26.
        std::uint64_t line = CurrentLine;
        bool afterCarriageReturn = AfterCarriageReturn;
        while (p < end && *p <= 32) {
            const unsigned char c = *p;
            if (c == EndOfData) {
                CurrentLine = line;
                EndReached = true;
                Pos = p;
                return false;
            }
            if (c == '\n') {
                if (!afterCarriageReturn)
                    ++line;
                afterCarriageReturn = false;
            } else {
                if (c == '\r')
                    ++line;
                afterCarriageReturn = c == '\r';
            }
            ++p;
        }
        CurrentLine = line;
        AfterCarriageReturn = afterCarriageReturn;
    } else {
        // While Ignoring, token bytes are passed over as well; a byte 26 still ends the data
        // there.
        while (p < end && (Ignoring || Kinds[*p] != TokenByte)) {
            const Kind kind = Kinds[*p];
            if (kind == DataEnd) {
                EndReached = true;
                Pos = p;
                return false;
            }
            if (kind == LineFeed) {
                if (!AfterCarriageReturn)
                    EndLine();
                AfterCarriageReturn = false;
            } else {
                if (kind == CarriageReturn)
                    EndLine();
                else if (kind == CommentByte)
                    Ignoring = true;
                // Kept for the next byte, even in the next block, so that CR LF counts as one
                // line.
                AfterCarriageReturn = kind == CarriageReturn;
            }
            ++p;
        }
    }
    if (p == end) {
        Pos = p;
        return false;
    }

    AfterCarriageReturn = false;
    const unsigned char* start = p;
    if (simple) {
        p = PlainTokenEnd(p, end);
    } else {
        while (p < end && Kinds[*p] == TokenByte)
            ++p;
    }
    const auto length = std::size_t(p - start);
    Pos = p;
    // Nothing yet shows that the token is complete, and the block may be gone by the next call, so
    // its bytes are copied.
    if (p == end) {
        Holding = true;
        HeldLength = length;
        HeldLine = CurrentLine;
        std::memcpy(Held, start, std::min(length, MaxTokenBytes));
        return false;
    }
    token = { std::string_view(reinterpret_cast<const char*>(start), std::min(length, MaxTokenBytes)), length,
              CurrentLine };
    return true;
}

bool DataFileScanner::Finish(Token& token)
{
    if (!Holding || EndReached)
        return false;
    Holding = false;
    token = { std::string_view(Held, std::size_t(std::min<std::uint64_t>(HeldLength, MaxTokenBytes))), HeldLength, HeldLine };
    return true;
}

}  // namespace data
