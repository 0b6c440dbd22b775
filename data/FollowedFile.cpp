/*
 * Reads a file or standard input into a point list and later adds what has arrived since.
 * ReadFirst makes the first read; each LookAgain decides whether the file is still the one read so
 * far, then goes on from Offset or starts afresh. Both read through ReadOn, which passes blocks to
 * one Reader that lives on between looks, so a number or pair cut by the end of a look can be
 * completed by the next. Stopped also lasts, until StartAfresh clears it.
 */
#include "data/FollowedFile.hpp"

#include "data/FileDescriptor.hpp"
#include "data/ReadProgress.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <poll.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace data {

namespace {

// How many of the last bytes read are kept to tell a file rewritten in place from one
// that only grew.
constexpr std::size_t TailBytes = 64;

// The zero timeout makes poll return at once. A hang-up or error counts as readable too, so that
// the following read meets the end or the failure.
bool Readable(int fd)
{
    pollfd ready { fd, POLLIN, 0 };
    return ::poll(&ready, 1, 0) > 0;
}

}  // namespace

FollowedFile::FollowedFile(std::string path, data::Points& points, const ReaderOptions& options)
    : Name(std::move(path))
    , Target(points)
    , Options(ForFile(options, Name))
    , Stream(Name == StandardInputPath)
{
    Reader.emplace(Target, Options);
    Tail.reserve(2 * TailBytes);  // so that keeping the tail never allocates
}

FollowedFile::~FollowedFile() = default;

void FollowedFile::StartAfresh()
{
    // Cleared before the new Reader is made, since a reader notes how many points its target holds
    // when it begins.
    Target.clear();
    Reader.emplace(Target, Options);
    Offset = 0;
    Tail.clear();
    PointsRead = Extent {};
    Stopped = false;
}

// Gives false only when the progress asks to stop; problems are told through look. For a regular
// file Finish is not called at its end, as the last number may still be growing: "3.1" now and "4
// " at the next look make 3.14.
bool FollowedFile::ReadOn(int fd, std::uint64_t end, std::size_t budget, ReadProgress* progress, Look& look)
{
    std::unique_ptr<char[]> block(new (std::nothrow) char[DataFileBlockBytes]);
    const std::size_t pointsBefore = Target.size();
    // A stop without a problem, such as a byte 26 or the end of the stream, only sets Stopped and
    // leaves look alone.
    const auto stop = [&](const ReadOutcome& outcome) {
        Stopped = true;
        if (outcome.Problem != ReadProblem::None) {
            look.NewProblem = true;
            look.Outcome = outcome;
        }
    };
    bool going = true;
    std::size_t taken = 0;
    if (!block) {
        Reader->Fail(ReadProblem::OutOfMemory);
        stop(Reader->Outcome());
    }
    while (!Stopped && (Stream || Offset < end)) {
        // Tested before Readable, so for a stream More means that the budget is used up, not that
        // bytes are waiting.
        if (taken >= budget) {
            look.More = true;
            break;
        }
        if (Stream && !Readable(fd))
            break;  // the rest has not arrived yet
        // With a budget of 100, 40 taken and 25 bytes left before end, at most 25 are asked for.
        std::size_t wanted = std::min(DataFileBlockBytes, budget - taken);
        if (!Stream)
            wanted = std::size_t(std::min<std::uint64_t>(wanted, end - Offset));
        // A regular file is opened anew for each look, with its position at 0, so the place to
        // read comes from Offset; a pipe has no such places and is read in order.
        const ssize_t got = Stream ? ::read(fd, block.get(), wanted) : ::pread(fd, block.get(), wanted, off_t(Offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Nothing to read just now is no failure: Offset stays and the next look tries again.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            Reader->Fail(ReadProblem::ReadFailed, errno);
            stop(Reader->Outcome());
            break;
        }
        if (got == 0) {
            // A file that ends before its size was cut short meanwhile: the next look
            // reads it afresh. Standard input has ended: its last number is complete.
            if (Stream) {
                StreamEnded = true;
                Reader->Finish();
                stop(Reader->Outcome());
            }
            break;
        }
        const std::string_view bytes(block.get(), std::size_t(got));
        Offset += std::uint64_t(got);
        taken += std::size_t(got);
        // At most 64 bytes join at most 64 kept ones, which fits the room reserved. Blocks of 40
        // and 50 bytes make 90, and the first 26 are dropped.
        Tail.append(bytes.substr(bytes.size() > TailBytes ? bytes.size() - TailBytes : 0));
        if (Tail.size() > TailBytes)
            Tail.erase(0, Tail.size() - TailBytes);
        if (progress != nullptr)
            progress->Read(Offset, Stream ? 0 : end);
        if (!Reader->Feed(bytes))
            stop(Reader->Outcome());
        // Asked only while something is left to read, so a read that has just completed is not
        // reported as stopped.
        if (progress != nullptr && !Stopped && (Stream || Offset < end) && !progress->KeepReading(Offset, Stream ? 0 : end)) {
            going = false;
            break;
        }
    }
    // The next look may be long in coming: the reader's threads do not wait for it.
    Reader->Rest();
    // Only the points added by this call are looked at; the earlier ones are in PointsRead
    // already.
    WidenExtent(PointsRead, std::span<const DataPoint>(Target).subspan(pointsBefore));
    return going;
}

// Compares the bytes just before Offset with those kept: at Offset 1000 with a full tail, the 64
// bytes from 936 on. A failed or short read counts as changed.
bool FollowedFile::TailUnchanged(int fd) const
{
    if (Tail.empty())
        return true;
    std::string now(Tail.size(), '\0');
    const off_t at = off_t(Offset - Tail.size());
    return ::pread(fd, now.data(), now.size(), at) == ssize_t(now.size()) && now == Tail;
}

DataFileResult FollowedFile::ReadFirst()
{
    DataFileResult result;
    ReadProgress* progress = CurrentReadProgress();
    Look look;
    if (Stream) {
        // What has arrived, but no more than one look's worth: a writer that never pauses
        // must not keep the first read going for ever. The rest is read as it is followed.
        result.Opened = true;
        result.Stopped = !ReadOn(STDIN_FILENO, 0, FollowLookBytes, progress, look);
        result.Outcome = Reader->Outcome();
        if (progress != nullptr)
            progress->Closed();
        return result;
    }
    // As ReadDataFile: only a regular file, checked before and after it is opened.
    struct stat named {};
    // A name with a zero byte would be cut there by c_str() and could open another file.
    if (Name.find('\0') != std::string::npos || ::stat(Name.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return result;
    // O_NONBLOCK keeps open from waiting for a writer if the name has become a FIFO since stat;
    // fstat then judges the file really opened.
    const FileDescriptor file(::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return result;
    result.Opened = true;
    Present = true;
    Device = status.st_dev;
    Inode = status.st_ino;
    if (progress != nullptr)
        progress->Opened(Name);
    // The size at opening is the end of this read, without a budget; what is appended meanwhile is
    // left to the next look.
    result.Stopped = !ReadOn(file.Get(), std::uint64_t(status.st_size), SIZE_MAX, progress, look);
    if (progress != nullptr)
        progress->Closed();
    result.Outcome = Reader->Outcome();
    return result;
}

FollowedFile::Look FollowedFile::LookAgain(std::size_t budget)
{
    Look look;
    if (Stream) {
        if (StreamEnded || Stopped)
            return look;
        const std::size_t before = Target.size();
        ReadOn(STDIN_FILENO, 0, budget, nullptr, look);
        if (Target.size() != before)
            look.What = Change::Grew;
        return look;
    }
    struct stat named {};
    if (::stat(Name.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
        // Gone is reported once and the points stay. With Present false, a file that comes back is
        // read afresh, even if it is the same one.
        if (Present) {
            Present = false;
            look.What = Change::Gone;
        }
        return look;
    }
    const FileDescriptor file(::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return look;
    const std::uint64_t size = std::uint64_t(status.st_size);
    // The size is tested before the tail, so the kept bytes are looked for only within the file.
    // With Offset at 300, a size of 500 can go on with 200 more bytes, while a size of 200 means a
    // fresh read.
    const bool same = Present && status.st_dev == Device && status.st_ino == Inode && size >= Offset
                      && TailUnchanged(file.Get());
    const std::size_t before = Target.size();
    if (!same) {
        StartAfresh();
        Present = true;
        Device = status.st_dev;
        Inode = status.st_ino;
        look.What = Change::ReadAfresh;
    }
    if (!Stopped && Offset < size) {
        ReadOn(file.Get(), size, budget, nullptr, look);
        // Bytes that complete no point, such as a lone X, leave the look without a change.
        if (look.What == Change::None && Target.size() != before)
            look.What = Change::Grew;
    }
    return look;
}

}  // namespace data
