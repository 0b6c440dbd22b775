#include "data/DataFile.hpp"
#include "data/FileDescriptor.hpp"

#include "data/ReadProgress.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <unistd.h>

namespace data {

namespace {

// After each block: room for as many points as the whole file will likely give, so the
// list does not double its way up (and overshoot) on a long file. The estimate is a hint,
// made with a tenth to spare, which costs no memory while it is not written: the bytes
// of a file's first block are often a little longer than its later ones, and a list that
// grows once the room is full is copied whole, and then copied again to give back what
// doubling left unused.
void ReserveFromFileSize(data::Points& points, std::uint64_t bytesRead, std::uint64_t fileBytes)
{
    if (points.size() < 16 || bytesRead == 0 || fileBytes <= bytesRead)
        return;
    const double perByte = double(points.size()) / double(bytesRead);
    // Every point takes at least 4 bytes ("1 2" and a separator).
    const double most = double(fileBytes / 4 + 1);
    const double likely = perByte * double(fileBytes) * 1.02 + 64.0;
    if (likely <= double(points.capacity()))
        return;
    try {
        points.reserve(std::size_t(std::min(likely * 1.1, most)));
    } catch (const std::exception&) {
        // Without the room the list grows point by point as far as memory lets it.
    }
}

// A list this large gives its unused room back to the system where it lies.
constexpr std::size_t ReleaseInPlaceBytes = std::size_t(64) << 20;

// Gives back what growing left unused once it is more than a third of the points' size.
// A large list keeps its room and gives back its whole pages instead (which the list may
// still use, found empty): copying it to a list of its size would cost as long as a tenth
// of its load, and the room of an estimate that was too high is mostly never written.
void TrimToSize(data::Points& points)
{
    if (points.capacity() - points.size() <= points.size() / 3)
        return;
    if (points.capacity() * sizeof(data::DataPoint) >= ReleaseInPlaceBytes) {
        constexpr std::uintptr_t page = 4096;
        const auto from = (reinterpret_cast<std::uintptr_t>(points.data() + points.size()) + page - 1) & ~(page - 1);
        const auto to = reinterpret_cast<std::uintptr_t>(points.data() + points.capacity()) & ~(page - 1);
        if (from < to && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0)
            return;
    }
    try {
        points.shrink_to_fit();
    } catch (const std::exception&) {
    }
}

// Reads `fd` from where it stands into `points`: a regular file of `sizeAtOpen` bytes as
// ReadOpenDataFile says, or, without a size, a stream (a pipe, a terminal) to its end.
// A stream that has nothing to read: waits for bytes StreamWaitMilliseconds at a time,
// asking `progress` between the waits. False when it stopped the read.
bool WaitForBytes(int fd, ReadProgress& progress, std::uint64_t done)
{
    for (;;) {
        pollfd ready { fd, POLLIN, 0 };
        const int got = ::poll(&ready, 1, StreamWaitMilliseconds);
        if (got != 0 && !(got < 0 && errno == EINTR))
            return true;  // bytes, the end, or a failure: the read tells which
        if (!progress.KeepReading(done, 0))
            return false;
    }
}

// The next block of a regular file, read on a thread of its own while the block before is
// parsed, so that copying the bytes out of the system's cache costs the load no time of
// its own. Reads are made in the file's order, each as the loop would make it.
class ReadAhead {
public:
    explicit ReadAhead(std::size_t blockBytes) : Spare(new (std::nothrow) char[blockBytes]) { }
    ~ReadAhead() { Wait(); }

    // Starts reading `wanted` bytes of `fd` into the spare block; false when it cannot.
    bool Start(int fd, std::size_t wanted)
    {
        if (!Spare)
            return false;
        try {
            Reader = std::thread([this, fd, wanted] { Read(fd, wanted); });
        } catch (const std::exception&) {
            // No thread to give (std::system_error), or no memory for its start (std::bad_alloc):
            // the loop reads the block itself.
            return false;
        }
        return true;
    }

    // The read started last, once it has ended: its bytes are then in `block`, whose
    // former buffer becomes the spare. Got < 0 with Error set when it failed.
    void Take(std::unique_ptr<char[]>& block, ssize_t& got, int& error)
    {
        Wait();
        std::swap(block, Spare);
        got = Got;
        error = Error;
    }

    void Wait()
    {
        if (Reader.joinable())
            Reader.join();
    }

private:
    void Read(int fd, std::size_t wanted)
    {
        for (;;) {
            Got = ::read(fd, Spare.get(), wanted);
            Error = Got < 0 ? errno : 0;
            if (Got >= 0 || Error != EINTR)
                return;
        }
    }

    std::unique_ptr<char[]> Spare;
    std::thread Reader;
    ssize_t Got = 0;
    int Error = 0;
};

ReadOutcome ReadBlocks(int fd, std::optional<std::uint64_t> sizeAtOpen, data::Points& points,
                       const ReaderOptions& options, bool& stopped)
{
    stopped = false;
    DataFileReader reader(points, options);
    // A file that grows while it is read is read as it was when it was opened: it could
    // otherwise be followed for as long as its writer goes on. A stream has no size.
    const std::uint64_t fileBytes = sizeAtOpen.value_or(0);
    const std::uint64_t limit = !sizeAtOpen ? std::numeric_limits<std::uint64_t>::max() : fileBytes > 0 ? fileBytes : DataFileBlockBytes;
    // A file is read in blocks large enough to be read on several threads, a stream in
    // what it gives at a time; on one core, in blocks that stay in the cache from the
    // read to the parse.
    const std::size_t blockBytes = !sizeAtOpen || reader.ThreadCount() == 1
        ? DataFileBlockBytes
        : std::size_t(std::min<std::uint64_t>(limit, DataFileLargeBlockBytes));
    std::unique_ptr<char[]> block(new (std::nothrow) char[blockBytes]);
    if (!block) {
        reader.Fail(ReadProblem::OutOfMemory);
        return reader.Outcome();
    }
    // A file read in large blocks reads the next one ahead.
    std::optional<ReadAhead> ahead;
    if (sizeAtOpen && blockBytes > DataFileBlockBytes)
        ahead.emplace(blockBytes);
    bool aheadStarted = false;
    std::uint64_t bytesRead = 0;
    bool first = true;
    ReadProgress* progress = CurrentReadProgress();
    for (;;) {
        if (bytesRead == limit) {
            reader.Finish();
            break;
        }
        // The first block is small: what it gives sizes the point list before the large ones.
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(first ? DataFileBlockBytes : blockBytes, limit - bytesRead));
        // A stream that stalls keeps the program answering while it waits.
        if (!sizeAtOpen && progress != nullptr && !WaitForBytes(fd, *progress, bytesRead)) {
            stopped = true;
            break;
        }
        ssize_t got = 0;
        if (aheadStarted) {
            int error = 0;
            ahead->Take(block, got, error);
            aheadStarted = false;
            errno = error;
        } else {
            got = ::read(fd, block.get(), wanted);
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // A pipe that its writer left non-blocking: wait for the next bytes.
            pollfd ready { fd, POLLIN, 0 };
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&ready, 1, -1) >= 0)
                continue;
            reader.Fail(ReadProblem::ReadFailed, errno);
            break;
        }
        if (got == 0) {
            // The kernel's attribute files in /sys claim a size of 4096 bytes and hold a few:
            // only a file that is smaller now than when it was opened was cut short.
            struct stat now {};
            if (bytesRead < fileBytes && ::fstat(fd, &now) == 0 && std::uint64_t(now.st_size) < fileBytes) {
                // Cut short while it was read: the token at the cut may be cut too, so it
                // is left out with the pair it belongs to.
                reader.Cut(bytesRead, fileBytes);
            } else {
                reader.Finish();
            }
            break;
        }
        bytesRead += std::uint64_t(got);
        if (progress != nullptr)
            progress->Read(bytesRead, fileBytes);
        if (ahead && bytesRead < limit)
            aheadStarted = ahead->Start(fd, std::size_t(std::min<std::uint64_t>(blockBytes, limit - bytesRead)));
        if (!reader.Feed(std::string_view(block.get(), std::size_t(got))))
            break;
        ReserveFromFileSize(points, bytesRead, fileBytes);
        first = false;
        if (progress != nullptr && bytesRead < limit && !progress->KeepReading(bytesRead, fileBytes)) {
            stopped = true;
            break;
        }
    }
    // A read ahead that is not wanted (the read stopped) ends before the file is closed.
    if (ahead)
        ahead->Wait();
    if (progress != nullptr)
        progress->Closed();
    TrimToSize(points);
    return reader.Outcome();
}

bool StandardInputClosed = false;

// Standard input is read as it is, whatever it is (a pipe, a terminal, a redirected
// file), to its end; it stays open.
DataFileResult ReadStandardInput(data::Points& points, const ReaderOptions& options)
{
    DataFileResult result;
    result.Opened = true;
    if (StandardInputClosed) {
        DataFileReader reader(points, options);
        reader.Fail(ReadProblem::ReadFailed, EBADF);
        result.Outcome = reader.Outcome();
        return result;
    }
    result.Outcome = ReadBlocks(STDIN_FILENO, std::nullopt, points, options, result.Stopped);
    return result;
}

}  // namespace

ReadOutcome ReadOpenDataFile(int fd, std::uint64_t sizeAtOpen, data::Points& points, const ReaderOptions& options,
                             bool* stopped)
{
    bool stoppedHere = false;
    const ReadOutcome outcome = ReadBlocks(fd, sizeAtOpen, points, options, stoppedHere);
    if (stopped != nullptr)
        *stopped = stoppedHere;
    return outcome;
}

void HoldStandardInput()
{
    if (::fcntl(STDIN_FILENO, F_GETFD) >= 0 || errno != EBADF)
        return;
    StandardInputClosed = true;
    // Descriptor 0 is the lowest free one: /dev/null gets it, or it stays free and the mark
    // alone keeps it from being read.
    [[maybe_unused]] const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

DataFileResult ReadDataFile(const std::string& path, data::Points& points, const ReaderOptions& options)
{
    // Standard input is no named file: it is read before any name is looked at.
    if (path == StandardInputPath)
        return ReadStandardInput(points, options);
    DataFileResult result;
    if (path.find('\0') != std::string::npos)
        return result;  // no file has such a name
    // Only a regular file holds data: a folder holds none, a device such as /dev/zero could
    // feed separators forever, and a pipe or socket could keep the program waiting. Opening
    // some devices does something by itself (a watchdog starts counting, a serial line
    // raises its control lines), so the type is checked before anything is opened.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return result;
    // The name may stand for something else by the time it is opened: without O_NONBLOCK a
    // named pipe would wait for a writer, and O_NOCTTY keeps a terminal from becoming the
    // program's own. What was opened is checked once more.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0)
        return result;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return result;
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    result.Opened = true;
    if (ReadProgress* progress = CurrentReadProgress())
        progress->Opened(path);
    result.Outcome = ReadOpenDataFile(file.Get(), std::uint64_t(status.st_size), points, ForFile(options, path),
                                      &result.Stopped);
    return result;
}

}  // namespace data
