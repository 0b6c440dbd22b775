#include "platform/PictureFile.hpp"

#include "platform/SignalCleanup.hpp"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

namespace {

PictureWriteResult Last;

// The folder a name lies in, as a name of its own: "." for a bare name, "/" at the top.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool MayWrite(const std::string& path, int how)
{
    return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

// A new file beside `target` (same folder, so it can be renamed onto it) that no one else
// has opened: "<folder>/.<name>.<pid>-<n>", with as much of the name as a folder's entry
// of 255 bytes leaves room for. Its mode is 0666 less the umask, as for any new file. A
// signal that ends the program from now on removes it; the caller holds those signals back.
int CreateFileBeside(const std::string& target, std::string& name)
{
    constexpr std::size_t LongestName = 255;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tail = "." + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        name = folder + "." + base.substr(0, LongestName - 1 - tail.size()) + tail;
        // Named before it is made: a signal may be taken by another thread of the program,
        // which the caller's holding back does not reach.
        if (!RemoveOnSignal(LeftOver::TemporaryFile, name.c_str())) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0)
            return fd;
        const int error = errno;
        KeepOnSignal(LeftOver::TemporaryFile);
        errno = error;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The whole picture into a new file beside `path`, then renamed onto it; `old` is the file
// there (its permissions are kept), or nullptr for a new name.
PictureWriteResult ReplaceAtOnce(const std::string& path, std::string_view bytes, const struct stat* old)
{
    std::string temporary;
    int fd;
    int error;
    {
        const SignalsHeldBack held;
        errno = 0;
        fd = CreateFileBeside(path, temporary);
        error = errno != 0 ? errno : EEXIST;
    }
    if (fd < 0)
        return { PictureWrite::Failed, error };
    error = WriteAll(fd, bytes);
    if (error == 0 && old != nullptr && ::fchmod(fd, old->st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    const SignalsHeldBack held;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    KeepOnSignal(LeftOver::TemporaryFile);
    return { error == 0 ? PictureWrite::Written : PictureWrite::Failed, error };
}

// Whether the link `link` lies where the kernel's protected_symlinks would not follow it:
// in a sticky folder that everyone may write, made by neither the user nor the folder's owner.
bool ForeignLink(const std::string& path, const struct stat& link)
{
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// The picture written through the name as given, as `>` writes it.
PictureWriteResult WriteInPlace(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return { PictureWrite::Failed, errno };
    struct stat opened {};
    const bool cut = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return {};
    return { cut ? PictureWrite::Damaged : PictureWrite::Failed, error };
}

PictureWriteResult Write(const std::string& path, std::string_view bytes)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT ? ReplaceAtOnce(path, bytes, nullptr) : WriteInPlace(path, bytes);
    if (S_ISLNK(named.st_mode) && ForeignLink(path, named))
        return { PictureWrite::ForeignLink, EACCES };
    const bool own = S_ISREG(named.st_mode) && named.st_uid == ::geteuid() && named.st_nlink == 1
        && MayWrite(path, W_OK) && MayWrite(FolderOf(path), W_OK | X_OK);
    return own ? ReplaceAtOnce(path, bytes, &named) : WriteInPlace(path, bytes);
}

}  // namespace

PictureWriteResult WritePictureFile(const std::string& path, std::string_view bytes)
{
    Last = path.find('\0') == std::string::npos ? Write(path, bytes) : PictureWriteResult { PictureWrite::Failed, ENOENT };
    return Last;
}

PictureWriteResult LastPictureWrite() { return Last; }

}  // namespace platform
