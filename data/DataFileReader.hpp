#pragma once

#include "data/DataFileScanner.hpp"
#include "data/DataSet.hpp"
#include "real/RealParse.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace data {

// What stopped a read short of the end of the data. The points of the complete pairs read
// before it are kept in every case.
enum class ReadProblem : uint8_t {
    None,
    BadToken,     // a token is not a number of the data file syntax, or out of range
    ReadFailed,   // the system failed to read the file (SystemError says why)
    OutOfMemory,  // the point list could not grow
    Truncated,    // the file ended short of the size it had when it was opened
};

struct ReadOutcome {
    ReadProblem Problem = ReadProblem::None;
    real::ParseError TokenError = real::ParseError::None;  // BadToken: what is wrong
    std::uint64_t Line = 0;                                // BadToken: 1-based line
    std::string Token;                                     // BadToken: its first 64 bytes
    std::uint64_t TokenLength = 0;                         // BadToken: its whole length
    int SystemError = 0;                                   // ReadFailed: the errno value
    std::uint64_t BytesRead = 0;                           // Truncated: what the file still gave
    std::uint64_t BytesAtOpen = 0;                         // Truncated: its size when it was opened
    friend bool operator==(const ReadOutcome&, const ReadOutcome&) = default;
};

// Turns the tokens of a data file into points: the values pair up in file order (X, Y),
// and a last value without its partner is dropped. Reading stops at the end of the data
// or at the first bad token. It reads bytes, not files: ReadDataFile gives it the blocks.
class DataFileReader {
public:
    explicit DataFileReader(data::Points& points) : Target(points) {}
    DataFileReader(const DataFileReader&) = delete;
    DataFileReader& operator=(const DataFileReader&) = delete;

    // Reads the next block of the file; false once nothing further is wanted (a byte 26,
    // a bad token, memory ran out), so the caller may stop reading the file.
    bool Feed(std::string_view block);
    // The end of the file: the last token cut by it, if any, is read.
    void Finish();
    // Stops the read for a failure found outside the bytes (a read error).
    void Fail(ReadProblem problem, int systemError = 0);
    // Stops the read as Truncated: the file ended after `bytesRead` of the `bytesAtOpen`
    // bytes it had when it was opened. A token cut by that end is left out.
    void Cut(std::uint64_t bytesRead, std::uint64_t bytesAtOpen);

    const ReadOutcome& Outcome() const { return Result; }

private:
    void Take(const DataFileScanner::Token& token);

    DataFileScanner Scanner;
    data::Points& Target;
    real::Real PendingX;
    bool HavePendingX = false;
    bool Stopped = false;
    ReadOutcome Result;
};

// Reads a whole file's bytes, already in memory, into `points`.
ReadOutcome ReadDataBytes(std::string_view bytes, data::Points& points);

}  // namespace data
