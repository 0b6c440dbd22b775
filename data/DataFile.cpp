#include "data/DataFile.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : Fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Get() const { return Fd; }

private:
    int Fd;
};

// After the first block: room for as many points as the whole file will likely give, so
// the list does not double its way up (and overshoot) on a long file. The estimate is a
// hint; a file denser further on simply grows the list.
void ReserveFromFileSize(data::Points& points, std::size_t bytesRead, std::uint64_t fileBytes)
{
    if (points.size() < 16 || bytesRead == 0 || fileBytes <= bytesRead)
        return;
    const double perByte = double(points.size()) / double(bytesRead);
    // Every point takes at least 4 bytes ("1 2" and a separator).
    const double most = double(fileBytes / 4 + 1);
    const double wanted = std::min(perByte * double(fileBytes) * 1.02 + 64.0, most);
    if (wanted <= double(points.capacity()))
        return;
    try {
        points.reserve(std::size_t(wanted));
    } catch (const std::exception&) {
        // Without the room the list grows point by point as far as memory lets it.
    }
}

// Gives back what growing left unused once it is more than a third of the points' size.
void TrimToSize(data::Points& points)
{
    if (points.capacity() - points.size() <= points.size() / 3)
        return;
    try {
        points.shrink_to_fit();
    } catch (const std::exception&) {
    }
}

// Reads `fd` from where it stands to its end into `points`. `fileBytes` is the size that
// is likely to come (0 when not known, as for a pipe).
ReadOutcome ReadToEnd(int fd, std::uint64_t fileBytes, data::Points& points)
{
    DataFileReader reader(points);
    std::unique_ptr<char[]> block(new (std::nothrow) char[DataFileBlockBytes]);
    if (!block) {
        reader.Fail(ReadProblem::OutOfMemory);
        return reader.Outcome();
    }
    std::size_t bytesRead = 0;
    bool first = true;
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), DataFileBlockBytes);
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
            reader.Finish();
            break;
        }
        bytesRead += std::size_t(got);
        if (!reader.Feed(std::string_view(block.get(), std::size_t(got))))
            break;
        if (first)
            ReserveFromFileSize(points, bytesRead, fileBytes);
        first = false;
    }
    TrimToSize(points);
    return reader.Outcome();
}

bool StandardInputClosed = false;

// Standard input is read as it is, whatever it is (a pipe, a terminal, a redirected
// file), to its end; it stays open.
DataFileResult ReadStandardInput(data::Points& points)
{
    DataFileResult result;
    result.Opened = true;
    if (StandardInputClosed) {
        DataFileReader reader(points);
        reader.Fail(ReadProblem::ReadFailed, EBADF);
        result.Outcome = reader.Outcome();
        return result;
    }
    struct stat status {};
    std::uint64_t fileBytes = 0;
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (at >= 0 && at < status.st_size)
            fileBytes = std::uint64_t(status.st_size - at);
    }
    result.Outcome = ReadToEnd(STDIN_FILENO, fileBytes, points);
    return result;
}

}  // namespace

void HoldStandardInput()
{
    if (::fcntl(STDIN_FILENO, F_GETFD) >= 0 || errno != EBADF)
        return;
    StandardInputClosed = true;
    // Descriptor 0 is the lowest free one: /dev/null gets it, or it stays free and the mark
    // alone keeps it from being read.
    [[maybe_unused]] const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

DataFileResult ReadDataFile(const std::string& path, data::Points& points)
{
    if (path == StandardInputPath)
        return ReadStandardInput(points);
    DataFileResult result;
    if (path.find('\0') != std::string::npos)
        return result;  // no file has such a name
    // Without O_NONBLOCK, opening a named pipe would wait for a writer and freeze the program.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return result;
    // Only a regular file holds data: a folder holds none, a device such as /dev/zero could
    // feed separators forever, and a pipe or socket could keep the program waiting.
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return result;
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    result.Opened = true;
    result.Outcome = ReadToEnd(file.Get(), std::uint64_t(status.st_size), points);
    return result;
}

}  // namespace data
