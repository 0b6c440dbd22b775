#pragma once

#include "data/DataFileScanner.hpp"
#include "data/DataSet.hpp"
#include "data/ReaderOptions.hpp"
#include "data/TableScanner.hpp"
#include "real/RealParse.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    std::uint64_t SkippedRows = 0;  // a table's rows left out: their chosen column empty or missing
    friend bool operator==(const ReadOutcome&, const ReadOutcome&) = default;
};

// Turns the bytes of a data file into points. In the plain format the values pair up in
// file order (X, Y), and a last value without its partner is dropped; as a table (see
// ReaderOptions) each row gives one point. Reading stops at the end of the data or at the
// first bad token. It reads bytes, not files: ReadDataFile gives it the blocks, in any
// sizes. A large block is cut at line ends into pieces read on several threads, which have
// all been read when Feed returns (the threads wait for the next block, and end with the
// read: Finish, Fail, Cut, a stop in the bytes or the reader's end); the result is the
// same as reading it in order, except that when memory runs out the points kept may stop
// at another point (they are always the first ones of the file).
class DataFileReader {
public:
    explicit DataFileReader(data::Points& points, const ReaderOptions& options = {});
    ~DataFileReader();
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

    // Ends the threads and gives back the pieces' room until the next large block, for a
    // caller whose next block may be long in coming (a followed file between its looks).
    void Rest() { ReleasePieces(); }

    const ReadOutcome& Outcome() const { return Result; }

    // The most threads a block is read on, the calling thread included; 1 reads every block
    // in order on the calling thread. The default is the number of the machine's cores.
    // No piece is smaller than `pieceBytes`, and a block is cut only when it holds four
    // such pieces: below MinPieceBytes, starting a thread costs more than it saves.
    void SetThreads(unsigned threads, std::size_t pieceBytes = MinPieceBytes)
    {
        Threads = threads == 0 ? 1 : threads;
        PieceBytes = pieceBytes == 0 ? 1 : pieceBytes;
    }

    unsigned ThreadCount() const { return Threads; }

    static constexpr std::size_t MinPieceBytes = std::size_t(1) << 16;
    static constexpr unsigned PiecesPerThread = 4;
    static constexpr std::size_t ParallelBytes = 4 * MinPieceBytes;  // the least block cut, by default

private:
    struct Piece;
    class Crew;

    void FeedBlock(std::string_view block);
    void FeedInOrder(std::string_view bytes);
    void ReadPieces(std::string_view bytes);
    void ReadPiece(Piece& piece) const;
    bool Steady() const;
    bool Append(std::vector<real::Real>& values);
    bool TakeValue(const DataFileScanner::Token& token);
    void TakeTableStop();
    bool DecideSeparators(std::string_view bytes, bool whole);
    void FlushProbe();
    void CountSkipped();
    void ReleasePieces();
    bool GoesOn();
    std::size_t LikelyPoints(std::size_t bytes) const;

    data::Points& Target;
    ReaderOptions Options;  // for a .csv or .tsv name, with its separator once it is found
    std::optional<DataFileScanner> PlainScanner;
    std::optional<TableScanner> Table;
    bool Probing = false;  // the separator is not known yet: the bytes wait in Probe
    std::string Probe;
    std::vector<real::Real> Values;  // read in order, not yet paired into Target
    real::Real PendingX;
    bool HavePendingX = false;
    bool Stopped = false;
    unsigned Threads;
    std::size_t PieceBytes = MinPieceBytes;
    std::uint64_t SkippedInPieces = 0;
    std::vector<Piece> Pieces;      // kept from block to block, with the room of their values
    std::unique_ptr<Crew> Helpers;  // the threads that read pieces, once a block was cut
    bool Joining = false;           // they may still be reading the pieces
    std::size_t PointsBefore;       // in Target when the read began
    std::uint64_t BytesFed = 0;     // the blocks so far, the current one included
    std::size_t PointsSoFar = 0;    // the points of the blocks before the current one
    std::uint64_t BytesSoFar = 0;   // and their bytes
    ReadOutcome Result;
};

// For the program's tests: at most `threads` more threads start for reading pieces; the
// next start fails as it does when the system has no thread to give. Negative: no limit.
void LimitReaderThreads(int threads);

// Reads a whole file's bytes, already in memory, into `points`.
ReadOutcome ReadDataBytes(std::string_view bytes, data::Points& points, const ReaderOptions& options = {});

}  // namespace data
