#include "data/DataFile.hpp"

#include "data/ReadProgress.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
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

}  // namespace

DataFileResult ReadDataFile(const std::string& path, data::Points& points)
{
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

    DataFileReader reader(points);
    std::unique_ptr<char[]> block(new (std::nothrow) char[DataFileBlockBytes]);
    if (!block) {
        reader.Fail(ReadProblem::OutOfMemory);
        result.Outcome = reader.Outcome();
        return result;
    }
    const std::uint64_t fileBytes = std::uint64_t(status.st_size);
    std::size_t bytesRead = 0;
    bool first = true;
    ReadProgress* progress = CurrentReadProgress();
    for (;;) {
        const ssize_t got = ::read(file.Get(), block.get(), DataFileBlockBytes);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            reader.Fail(ReadProblem::ReadFailed, errno);
            break;
        }
        if (got == 0) {
            reader.Finish();
            break;
        }
        bytesRead += std::size_t(got);
        if (progress != nullptr)
            progress->Read(path, bytesRead, fileBytes);
        if (!reader.Feed(std::string_view(block.get(), std::size_t(got))))
            break;
        if (first)
            ReserveFromFileSize(points, bytesRead, fileBytes);
        first = false;
    }
    if (progress != nullptr)
        progress->Closed();
    TrimToSize(points);
    result.Outcome = reader.Outcome();
    return result;
}

}  // namespace data
