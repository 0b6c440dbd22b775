#include "data/DataFileScanner.hpp"

#include <algorithm>
#include <cstring>

namespace data {

namespace {

constexpr bool IsTokenByte(unsigned char c) { return c > 32; }

}  // namespace

void DataFileScanner::Feed(std::string_view block)
{
    Pos = reinterpret_cast<const unsigned char*>(block.data());
    End = Pos + block.size();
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
        while (p < end && IsTokenByte(*p))
            ++p;
        const auto more = std::size_t(p - start);
        if (more > 0 && HeldLength < MaxTokenBytes) {
            const auto room = std::size_t(MaxTokenBytes - HeldLength);
            std::memcpy(Held + HeldLength, start, std::min(room, more));
        }
        HeldLength += more;
        Pos = p;
        if (p == end)
            return false;
        Holding = false;
        token = { std::string_view(Held, std::size_t(std::min<std::uint64_t>(HeldLength, MaxTokenBytes))), HeldLength,
                  HeldLine };
        return true;
    }

    while (p < end && !IsTokenByte(*p)) {
        const unsigned char c = *p;
        if (c == EndOfData) {
            EndReached = true;
            Pos = p;
            return false;
        }
        if (c == '\n') {
            if (!AfterCarriageReturn)
                ++Line;
            AfterCarriageReturn = false;
        } else {
            if (c == '\r')
                ++Line;
            AfterCarriageReturn = c == '\r';
        }
        ++p;
    }
    if (p == end) {
        Pos = p;
        return false;
    }

    AfterCarriageReturn = false;
    const unsigned char* start = p;
    while (p < end && IsTokenByte(*p))
        ++p;
    const auto length = std::size_t(p - start);
    Pos = p;
    if (p == end) {
        Holding = true;
        HeldLength = length;
        HeldLine = Line;
        std::memcpy(Held, start, std::min(length, MaxTokenBytes));
        return false;
    }
    token = { std::string_view(reinterpret_cast<const char*>(start), std::min(length, MaxTokenBytes)), length, Line };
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
