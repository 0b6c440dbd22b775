#include "data/DataFileReader.hpp"

#include "platform/Cores.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <type_traits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>
#include <sys/resource.h>

namespace data {

// Values are paired into points by copying their bytes: a point is its X and its Y.
static_assert(sizeof(DataPoint) == 2 * sizeof(real::Real) && std::is_trivially_copyable_v<DataPoint>);

namespace {

constexpr std::size_t NoCut = std::size_t(-1);
// The bytes of a .csv or .tsv file held back, at most, while its first line is looked for.
constexpr std::size_t ProbeLimit = std::size_t(1) << 20;

std::atomic<int> ThreadsLeft { -1 };

// A thread for `work`, unless the limit of the tests is reached: then it fails as
// std::thread fails when the system cannot start one.
template <typename Work>
std::thread StartThread(Work&& work)
{
    int left = ThreadsLeft.load();
    while (left > 0 && !ThreadsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::forward<Work>(work));
}

// The cores this process may run on: a process held to one core (taskset, a container's
// share) reads in order, without threads that could only take turns on it.
unsigned MachineThreads()
{
    static const unsigned threads = [] {
        unsigned cores = std::thread::hardware_concurrency();
        if (const int allowed = platform::UsableCores(); allowed > 0)
            cores = cores == 0 ? unsigned(allowed) : std::min(cores, unsigned(allowed));
        return std::clamp(cores, 1u, 64u);
    }();
    return threads;
}

// As many of `threads` as a limit on the process's address space (ulimit -v) leaves room
// for: each thread besides the calling one takes its stack and, once it allocates, a heap
// of its own that reserves 64 MiB of address space. Without this, the threads' reserves
// took the room that the point list needed, and a file that one thread reads within the
// limit ran out of memory. They may use a quarter of the limit.
unsigned WithinAddressSpace(unsigned threads)
{
    rlimit space {};
    if (threads <= 1 || ::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return threads;
    rlimit stack {};
    const std::uint64_t stackBytes = ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
        ? std::uint64_t(stack.rlim_cur)
        : std::uint64_t(8) << 20;
    const std::uint64_t perThread = (std::uint64_t(64) << 20) + stackBytes;
    const std::uint64_t helpers = std::uint64_t(space.rlim_cur) / 4 / perThread;
    return unsigned(std::min<std::uint64_t>(threads, helpers + 1));
}

// Whether a piece may start at `at`: right after an LF, or after a CR that no LF follows,
// so that no token, row or CR LF is split and each piece counts its own lines.
bool CutAfter(std::string_view bytes, std::size_t at)
{
    const char c = bytes[at];
    return c == '\n' || (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] != '\n');
}

// The first place after `from` where a piece may start, or NoCut.
std::size_t NextCut(std::string_view bytes, std::size_t from)
{
    for (std::size_t at = from; at < bytes.size(); ++at)
        if (CutAfter(bytes, at))
            return at + 1;
    return NoCut;
}

std::size_t LastCut(std::string_view bytes)
{
    for (std::size_t at = bytes.size(); at-- > 0;)
        if (CutAfter(bytes, at))
            return at + 1;
    return NoCut;
}

}  // namespace

// The threads that read the pieces, started with the first block that is cut and kept,
// waiting, until the read ends: starting a thread costs about as long as reading a piece,
// and threads started one after another for each block left the later ones little to do.
// Each round runs one job on every thread of the crew and on the calling thread, and ends
// when all of them have returned from it.
class DataFileReader::Crew {
public:
    ~Crew() { Stop(); }

    // Runs job(true) on up to `helpers` threads (as many as the system starts) and
    // job(false) on the calling thread; returns once every call has returned.
    template <typename Job>
    void Run(std::size_t helpers, Job& job)
    {
        try {
            // The room comes first: a thread started must be kept to be joined.
            Threads.reserve(helpers);
            // A thread started now waits for the round after the last one.
            while (Threads.size() < helpers)
                Threads.push_back(StartThread([this, seen = Round] { Serve(seen); }));
        } catch (const std::exception&) {
            // A thread that cannot be started leaves its share to the others and to the
            // calling thread.
        }
        {
            std::lock_guard lock(Lock);
            Work = [](void* j) { (*static_cast<Job*>(j))(true); };
            WorkOn = &job;
            Busy = Threads.size();
            ++Round;
        }
        Wake.notify_all();
        // The helpers work on the caller's objects: the round ends only once they are done,
        // however the calling thread leaves it.
        struct WaitForHelpers {
            Crew& Of;
            ~WaitForHelpers()
            {
                std::unique_lock lock(Of.Lock);
                Of.Done.wait(lock, [this] { return Of.Busy == 0; });
            }
        } waitForHelpers { *this };
        job(false);
    }

    // Ends the threads; the next round starts them afresh.
    void Stop()
    {
        {
            std::lock_guard lock(Lock);
            Quit = true;
        }
        Wake.notify_all();
        for (std::thread& thread : Threads)
            thread.join();
        Threads.clear();
        Quit = false;
    }

private:
    void Serve(std::uint64_t seen)
    {
        std::unique_lock lock(Lock);
        for (;;) {
            Wake.wait(lock, [this, seen] { return Quit || Round != seen; });
            if (Quit)
                return;
            seen = Round;
            void (*work)(void*) = Work;
            void* on = WorkOn;
            lock.unlock();
            work(on);
            lock.lock();
            if (--Busy == 0)
                Done.notify_one();
        }
    }

    std::vector<std::thread> Threads;
    std::mutex Lock;
    std::condition_variable Wake;
    std::condition_variable Done;
    void (*Work)(void*) = nullptr;
    void* WorkOn = nullptr;
    std::size_t Busy = 0;
    std::uint64_t Round = 0;
    bool Quit = false;
};

namespace {

// Notes in `to` (the read's outcome, or a piece's) that the read stops at a bad token.
template <typename To>
void NoteBadToken(To& to, real::ParseError error, std::uint64_t line, std::uint64_t length, std::string_view text)
{
    to.Problem = ReadProblem::BadToken;
    to.TokenError = error;
    to.Line = line;
    to.TokenLength = length;
    to.Token.assign(text);
}

}  // namespace

// One piece of a block, read on its own thread as if it were a file of its own.
struct DataFileReader::Piece {
    std::string_view Bytes;
    std::vector<real::Real> Values;
    std::vector<std::uint64_t> RowNumbers;  // X is column 0: each point's row in the piece
    std::uint64_t Lines = 0;                // the line ends in the piece
    std::uint64_t Rows = 0;
    std::uint64_t Skipped = 0;
    bool Ended = false;                     // a byte 26
    ReadProblem Problem = ReadProblem::None;  // BadToken or OutOfMemory
    real::ParseError TokenError = real::ParseError::None;
    std::uint64_t Line = 0;  // the bad token's, 1-based within the piece
    std::string Token;
    std::uint64_t TokenLength = 0;

    // Starts on `bytes`, keeping the room of the values of the piece before.
    void Start(std::string_view bytes)
    {
        Bytes = bytes;
        Values.clear();
        RowNumbers.clear();
        Lines = Rows = Skipped = 0;
        Ended = false;
        Problem = ReadProblem::None;
        Line = 0;
    }
};

DataFileReader::DataFileReader(data::Points& points, const ReaderOptions& options)
    : Target(points), Options(options), Threads(WithinAddressSpace(MachineThreads())), PointsBefore(points.size())
{
    if (!Options.Table)
        PlainScanner.emplace(Options.SkipLines, Options.CommentChars);
    else if (Options.FindSeparator)
        Probing = true;
    else
        Table.emplace(Options, Options.FindHeader);
}

DataFileReader::~DataFileReader() = default;

// Once the read has ended, the pieces' room is given back.
void DataFileReader::ReleasePieces()
{
    if (Joining)
        return;
    std::vector<Piece>().swap(Pieces);
    if (Helpers)
        Helpers->Stop();
}

bool DataFileReader::Steady() const
{
    return PlainScanner ? PlainScanner->PastSkippedLines() : Table->Steady();
}

void DataFileReader::CountSkipped()
{
    Result.SkippedRows = (Table ? Table->SkippedRows() : 0) + SkippedInPieces;
}

// Pairs `values` into Target after what it holds (and a pending X); clears them.
bool DataFileReader::Append(std::vector<real::Real>& values)
{
    const std::size_t count = values.size();
    std::size_t used = 0;
    try {
        if (HavePendingX && count > 0) {
            Target.push_back(DataPoint { PendingX, values[0] });
            HavePendingX = false;
            used = 1;
        }
        const std::size_t pairs = (count - used) / 2;
        if (pairs > 0) {
            const std::size_t before = Target.size();
            Target.resize(before + pairs);
            std::memcpy(static_cast<void*>(Target.data() + before), values.data() + used, pairs * sizeof(DataPoint));
            used += 2 * pairs;
        }
    } catch (const std::bad_alloc&) {
        // The list is as it was before the point that did not fit.
        values.clear();
        Fail(ReadProblem::OutOfMemory);
        return false;
    }
    if (used < count) {
        PendingX = values[used];
        HavePendingX = true;
    }
    values.clear();
    return true;
}

// Writes a point as two stores of whole words. A Real is six bytes: a point built of its
// two Reals and then copied is read back before its parts have left the store buffer, which
// stalls every point.
static inline void StorePoint(DataPoint& slot, real::Real x, real::Real y)
{
    static_assert(sizeof(DataPoint) == 12 && sizeof(real::Real) == 6);
    std::uint64_t xw = 0, yw = 0;
    std::memcpy(&xw, &x, 6);
    std::memcpy(&yw, &y, 6);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&slot);
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t low = xw | (yw << 48);
        const auto high = std::uint32_t(yw >> 16);
        std::memcpy(bytes, &low, 8);
        std::memcpy(bytes + 8, &high, 4);
    } else {
        std::memcpy(bytes, &x, 6);
        std::memcpy(bytes + 6, &y, 6);
    }
}

// Pairs the value of `token` with the pending X into Target, or keeps it as the next X.
// False when the read stops: a bad token, or the list could not grow.
bool DataFileReader::TakeValue(const DataFileScanner::Token& token)
{
    const real::ParseResult value = real::ParseToken(token.Text);
    if (!value.Ok()) {
        NoteBadToken(Result, value.Error, token.Line, token.Length, token.Text);
        Stopped = true;
        return false;
    }
    if (!HavePendingX) {
        PendingX = value.Value;
        HavePendingX = true;
        return true;
    }
    try {
        Target.push_back(DataPoint { PendingX, value.Value });
    } catch (const std::bad_alloc&) {
        // push_back leaves the list as it was: every point before this one stays.
        Fail(ReadProblem::OutOfMemory);
        return false;
    }
    HavePendingX = false;
    return true;
}

void DataFileReader::TakeTableStop()
{
    const TableScanner::Stop& stop = Table->Stopped();
    if (stop.Problem == TableScanner::Stop::Why::BadToken) {
        NoteBadToken(Result, stop.TokenError, stop.Line, stop.TokenLength, stop.Token);
        Stopped = true;
    } else if (stop.Problem == TableScanner::Stop::Why::OutOfMemory) {
        Fail(ReadProblem::OutOfMemory);
    } else if (Table->Ended()) {
        Stopped = true;
    }
}

// Reads `bytes` on the calling thread, going on from the bytes before.
void DataFileReader::FeedInOrder(std::string_view bytes)
{
    if (PlainScanner) {
        PlainScanner->Feed(bytes);
        DataFileScanner::Token token;
        // A point goes from the registers its values are read into straight to the list, X
        // and Y in turn; a bad token and a full list take the longer way of TakeValue.
        data::Points& target = Target;
        DataFileScanner& scanner = *PlainScanner;
        for (;;) {
            if (!HavePendingX) {
                if (!scanner.Next(token))
                    break;
                const real::ParseResult x = real::ParseToken(token.Text);
                if (!x.Ok()) {
                    TakeValue(token);
                    return;
                }
                PendingX = x.Value;
                HavePendingX = true;
            }
            if (!scanner.Next(token))
                break;
            const real::ParseResult y = real::ParseToken(token.Text);
            if (!y.Ok() || target.size() == target.capacity()) {
                if (!TakeValue(token))
                    return;
                continue;
            }
            // Room is there: emplace_back cannot fail.
            StorePoint(target.emplace_back(), PendingX, y.Value);
            HavePendingX = false;
        }
        if (PlainScanner->Ended())
            Stopped = true;
        return;
    }
    // In slices, so that the values waiting to be paired stay few.
    constexpr std::size_t slice = std::size_t(1) << 16;
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += slice) {
        const bool going = Table->Feed(bytes.substr(at, slice), Values, nullptr);
        if (!Append(Values) || !going)
            break;
    }
    if (!Stopped)
        TakeTableStop();
    CountSkipped();
}

void DataFileReader::ReadPiece(Piece& piece) const
{
    try {
        piece.Values.reserve(piece.Bytes.size() / 6);
        if (PlainScanner) {
            DataFileScanner scanner(0, Options.CommentChars);
            scanner.Feed(piece.Bytes);
            DataFileScanner::Token token;
            while (scanner.Next(token)) {
                const real::ParseResult value = real::ParseToken(token.Text);
                if (!value.Ok()) {
                    NoteBadToken(piece, value.Error, token.Line, token.Length, token.Text);
                    return;
                }
                piece.Values.push_back(value.Value);
            }
            piece.Ended = scanner.Ended();
            piece.Lines = scanner.Line() - 1;
            return;
        }
        ReaderOptions steady = Options;
        steady.SkipLines = 0;
        TableScanner scanner(steady, false);
        scanner.Feed(piece.Bytes, piece.Values, Options.XColumn == 0 ? &piece.RowNumbers : nullptr);
        piece.Ended = scanner.Ended();
        piece.Lines = scanner.Line() - 1;
        piece.Rows = scanner.Rows();
        piece.Skipped = scanner.SkippedRows();
        const TableScanner::Stop& stop = scanner.Stopped();
        if (stop.Problem == TableScanner::Stop::Why::BadToken) {
            NoteBadToken(piece, stop.TokenError, stop.Line, stop.TokenLength, stop.Token);
        } else if (stop.Problem == TableScanner::Stop::Why::OutOfMemory) {
            piece.Problem = ReadProblem::OutOfMemory;
        }
    } catch (const std::bad_alloc&) {
        // What was read of the piece stays, in whole points; the points after it are not
        // wanted.
        if (piece.Values.size() % 2 != 0 && Table)
            piece.Values.pop_back();
        if (!PlainScanner && Options.XColumn == 0)
            piece.Values.resize(std::min(piece.Values.size(), 2 * piece.RowNumbers.size()));
        piece.Problem = ReadProblem::OutOfMemory;
    }
}

// The memory of the points that a block is likely to add, in whole pages: the room after
// the list's points, at most `points` of them.
struct Room {
    std::uintptr_t From = 0;
    std::uintptr_t To = 0;
};

static Room RoomFor(const data::Points& target, std::size_t points)
{
    const std::size_t room = std::min(points, target.capacity() - target.size());
    constexpr std::uintptr_t page = 4096;
    const auto from = reinterpret_cast<std::uintptr_t>(target.data() + target.size());
    const auto to = reinterpret_cast<std::uintptr_t>(target.data() + target.size() + room);
    return { (from + page - 1) & ~(page - 1), to & ~(page - 1) };
}

// Makes the room ready for the points, while the threads read them: a long list would
// otherwise have each of its pages found empty and filled in turn on the calling thread,
// at the cost of a fifth of the whole read. The memory's contents are not touched, so the
// points may be written into it meanwhile; if the list has moved by then, the pages made
// ready are the system's or another allocation's, whose contents stay as well.
static void PrepareRoom(Room room)
{
#ifdef MADV_POPULATE_WRITE
    if (room.From < room.To)
        ::madvise(reinterpret_cast<void*>(room.From), room.To - room.From, MADV_POPULATE_WRITE);
#else
    (void)room;
#endif
}

// As many points as `bytes` likely hold, from what the blocks before gave.
std::size_t DataFileReader::LikelyPoints(std::size_t bytes) const
{
    return PointsSoFar > 0 && BytesSoFar > 0
        ? std::size_t(double(bytes) * double(PointsSoFar) / double(BytesSoFar) * 1.05)
        : bytes / 16;
}

// Reads `bytes`, which start and end at line ends, in pieces on several threads, and
// takes their points in order as if they had been read in order.
void DataFileReader::ReadPieces(std::string_view bytes)
{
    // More pieces than threads, taken in turn, so that a thread the system holds back
    // delays only its own piece.
    const std::size_t count = std::min<std::size_t>(std::size_t(Threads) * PiecesPerThread, bytes.size() / PieceBytes);
    std::vector<Piece>& pieces = Pieces;
    try {
        pieces.resize(count);
        std::size_t from = 0;
        std::size_t used = 0;
        for (std::size_t i = 1; i < count; ++i) {
            const std::size_t cut = NextCut(bytes, std::max(from, bytes.size() / count * i));
            if (cut == NoCut || cut >= bytes.size())
                break;
            pieces[used++].Start(bytes.substr(from, cut - from));
            from = cut;
        }
        pieces[used++].Start(bytes.substr(from));
        pieces.resize(used);
    } catch (const std::bad_alloc&) {
        pieces.clear();
        FeedInOrder(bytes);
        return;
    }
    if (pieces.size() < 2) {
        FeedInOrder(bytes);
        return;
    }

    const std::uint64_t firstLine = PlainScanner ? PlainScanner->Line() : Table->Line();
    const std::uint64_t rowsBefore = Table ? Table->Rows() : 0;
    std::uint64_t lines = 0;
    std::uint64_t rows = 0;
    // Takes the points of the next piece in order; false once the read stops there.
    const auto take = [&](Piece& piece) {
        if (piece.Problem == ReadProblem::OutOfMemory) {
            // A helper thread may run short where the calling thread does not: the system
            // can refuse a thread the room of its own heap. Only a second failure here is
            // the file's.
            std::vector<real::Real>().swap(piece.Values);
            std::vector<std::uint64_t>().swap(piece.RowNumbers);
            piece.Start(piece.Bytes);
            ReadPiece(piece);
        }
        if (!piece.RowNumbers.empty()) {
            for (std::size_t k = 0; k < piece.RowNumbers.size(); ++k)
                piece.Values[2 * k] = real::Real::FromInt(std::int64_t(rowsBefore + rows + piece.RowNumbers[k]));
        }
        SkippedInPieces += piece.Skipped;
        CountSkipped();
        if (!Append(piece.Values))
            return false;
        if (piece.Problem == ReadProblem::BadToken) {
            NoteBadToken(Result, piece.TokenError, firstLine + lines + piece.Line - 1, piece.TokenLength, piece.Token);
            Stopped = true;
            return false;
        }
        if (piece.Problem == ReadProblem::OutOfMemory) {
            Fail(ReadProblem::OutOfMemory);
            return false;
        }
        if (piece.Ended) {
            Stopped = true;
            return false;
        }
        lines += piece.Lines;
        rows += piece.Rows;
        return true;
    };

    // The calling thread reads pieces too, and between them takes in order the points of
    // every piece read so far, so that little is left to take once the last piece is read.
    // The helpers touch only their pieces and the room, never the list or the reader.
    std::vector<std::atomic<bool>> read;  // each piece's, once it is read
    try {
        read = std::vector<std::atomic<bool>>(pieces.size());
        if (!Helpers)
            Helpers = std::make_unique<Crew>();
    } catch (const std::bad_alloc&) {
        FeedInOrder(bytes);
        return;
    }
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> wanted { true };  // false once the read stopped: no further piece is read
    // The room is made ready in slices of 2 MiB, each by the first helper free to take it:
    // on one thread it took longer than the threads took to read the block, and every
    // round waited for it.
    constexpr std::uintptr_t slice = std::uintptr_t(2) << 20;
    const Room room = RoomFor(Target, LikelyPoints(bytes.size()));
    const std::size_t slices = room.From < room.To ? std::size_t((room.To - room.From + slice - 1) / slice) : 0;
    std::atomic<std::size_t> nextSlice { 0 };
    bool going = true;
    auto job = [&](bool helper) {
        for (std::size_t k; helper && (k = nextSlice.fetch_add(1, std::memory_order_relaxed)) < slices;) {
            const std::uintptr_t from = room.From + k * slice;
            PrepareRoom({ from, std::min<std::uintptr_t>(room.To, from + slice) });
        }
        std::size_t taken = 0;
        const auto takeRead = [&] {
            while (going && taken < pieces.size() && read[taken].load(std::memory_order_acquire))
                going = take(pieces[taken++]);
            if (!going)
                wanted.store(false, std::memory_order_relaxed);
        };
        for (std::size_t i; wanted.load(std::memory_order_relaxed) && (i = next.fetch_add(1, std::memory_order_relaxed)) < pieces.size();) {
            ReadPiece(pieces[i]);
            read[i].store(true, std::memory_order_release);
            read[i].notify_one();
            if (!helper)
                takeRead();
        }
        if (helper)
            return;
        while (going && taken < pieces.size()) {
            read[taken].wait(false, std::memory_order_acquire);
            takeRead();
        }
    };
    // A failure while the helpers still read gives the pieces back only once they are done.
    Joining = true;
    Helpers->Run(std::min<std::size_t>(Threads, pieces.size()) - 1, job);
    Joining = false;
    if (!going) {
        if (Result.Problem == ReadProblem::OutOfMemory)
            ReleasePieces();
        return;
    }
    if (PlainScanner)
        PlainScanner->SkipPast(lines);
    else
        Table->SkipPast(lines, rows);
}

void DataFileReader::FeedBlock(std::string_view block)
{
    std::size_t at = 0;
    PointsSoFar = Target.size() - std::min(Target.size(), PointsBefore);
    BytesSoFar = BytesFed;
    BytesFed += block.size();
    // The room of the pieces is kept while large blocks come, not while a file is followed
    // in small steps.
    if (block.size() < 4 * PieceBytes && !Pieces.empty())
        ReleasePieces();
    if (Threads > 1 && block.size() >= 4 * PieceBytes) {
        // The first line goes on from the block before; the lines that are skipped, and a
        // row that may be a header, are read in order.
        do {
            const std::size_t cut = NextCut(block, at);
            if (cut == NoCut)
                break;
            FeedInOrder(block.substr(at, cut - at));
            at = cut;
            if (Stopped)
                return;
        } while (!Steady());
        const std::size_t last = LastCut(block);
        if (last != NoCut && last > at && last - at >= 4 * PieceBytes) {
            ReadPieces(block.substr(at, last - at));
            at = last;
            if (Stopped)
                return;
        }
    } else if (Threads == 1 && block.size() - at >= 4 * PieceBytes) {
        // On one core the points go straight into the list: its pages made ready in one
        // step cost less than each found empty in turn.
        PrepareRoom(RoomFor(Target, LikelyPoints(block.size() - at)));
    }
    FeedInOrder(block.substr(at));
}

// For a .csv or .tsv file: finds the separator in the first line that holds data (not
// skipped, not empty once its comment is left out), once that line has ended in `bytes`
// (or `bytes` is all there is), and makes the table's scanner. False while it has not.
bool DataFileReader::DecideSeparators(std::string_view bytes, bool whole)
{
    std::uint64_t line = 0;
    std::size_t lineStart = 0;
    std::size_t contentEnd = std::string_view::npos;  // where the line's data ends: its comment
    bool content = false;
    std::size_t at = 0;
    for (; at < bytes.size(); ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c == DataFileScanner::EndOfData)
            break;
        if (c == '\r' || c == '\n') {
            if (content)
                break;
            // A CR LF ends one line.
            if (!(c == '\n' && at > 0 && bytes[at - 1] == '\r'))
                ++line;
            lineStart = at + 1;
            contentEnd = std::string_view::npos;
        } else if (line < Options.SkipLines || contentEnd != std::string_view::npos) {
        } else if (Options.CommentChars.find(char(c)) != std::string::npos) {
            contentEnd = at;
        } else if (c > 32) {
            content = true;
        }
    }
    if (at == bytes.size() && !whole)
        return false;
    const std::string_view data = bytes.substr(lineStart, std::min(at, contentEnd) - lineStart);
    for (const char separator : { '\t', ',', ';' }) {
        if (data.find(separator) != std::string_view::npos) {
            Options.Separators.assign(1, separator);
            break;
        }
    }
    Table.emplace(Options, Options.FindHeader);
    Probing = false;
    return true;
}

void DataFileReader::FlushProbe()
{
    if (!Probing)
        return;
    DecideSeparators(Probe, true);
    const std::string probe = std::move(Probe);
    Probe.clear();
    FeedBlock(probe);
}

// False once the read has stopped; its threads and the pieces' room are then given back at
// once, since a followed file's reader is kept long after its read stopped.
bool DataFileReader::GoesOn()
{
    if (Stopped)
        ReleasePieces();
    return !Stopped;
}

bool DataFileReader::Feed(std::string_view block)
{
    if (Stopped)
        return false;
    if (Probing) {
        if (Probe.empty() && DecideSeparators(block, false)) {
            FeedBlock(block);
            return GoesOn();
        }
        try {
            Probe.append(block);
        } catch (const std::bad_alloc&) {
            Probe.clear();
            Probing = false;
            Fail(ReadProblem::OutOfMemory);
            return false;
        }
        if (!DecideSeparators(Probe, Probe.size() >= ProbeLimit))
            return true;
        Probing = true;
        FlushProbe();
        return GoesOn();
    }
    FeedBlock(block);
    return GoesOn();
}

void DataFileReader::Finish()
{
    FlushProbe();
    if (Stopped)
        return;
    if (PlainScanner) {
        DataFileScanner::Token token;
        if (PlainScanner->Finish(token))
            TakeValue(token);
    } else {
        Table->Finish(Values, nullptr);
        if (Append(Values))
            TakeTableStop();
        CountSkipped();
    }
    Stopped = true;
    ReleasePieces();
}

void DataFileReader::Fail(ReadProblem problem, int systemError)
{
    // The rows that a .csv file's first bytes held are read before the read stops.
    if (!Stopped && Probing && problem != ReadProblem::OutOfMemory)
        FlushProbe();
    if (!Stopped || Result.Problem == ReadProblem::None) {
        Result.Problem = problem;
        Result.SystemError = systemError;
    }
    Stopped = true;
    CountSkipped();
    ReleasePieces();
}

void DataFileReader::Cut(std::uint64_t bytesRead, std::uint64_t bytesAtOpen)
{
    Fail(ReadProblem::Truncated);
    Result.BytesRead = bytesRead;
    Result.BytesAtOpen = bytesAtOpen;
}

void LimitReaderThreads(int threads) { ThreadsLeft.store(threads < 0 ? -1 : threads); }

ReadOutcome ReadDataBytes(std::string_view bytes, data::Points& points, const ReaderOptions& options)
{
    DataFileReader reader(points, options);
    if (reader.Feed(bytes))
        reader.Finish();
    return reader.Outcome();
}

}  // namespace data
