#include "platform/FileDC.hpp"

#include "platform/qt/QtDeviceContext.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Why the last picture file could not be written; see LastFileDCError.
int LastWriteError = 0;

// Writes all of `bytes` to `fd`; 0 or the system's error number.
int WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= std::size_t(written);
    }
    return 0;
}

// A new file beside `target` (same folder, so it can be renamed onto it) that no one else
// has opened: "<folder>/.<name>.<pid>-<n>". Its mode is 0666 less the umask, as for any new file.
int CreateFileBeside(const std::string& target, std::string& name)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes `bytes` to the file whose name is exactly the bytes of `path` (whatever they are
// in any character set), as a whole; 0 or the system's error number. A regular file, or a
// new one, is replaced only once all of it is on disk: it is written beside the old one and
// then renamed onto it, with the old one's permissions, so a failed export leaves neither a
// half-written picture nor a damaged old one. A link is followed to the file it names.
// Anything else at `path` (a device, a pipe) is written straight; a folder is refused.
int WriteWholeFile(const std::string& path, const QByteArray& bytes)
{
    std::string target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return errno;
        int error = WriteAll(fd, bytes);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        return error;
    }

    std::string temporary;
    const int fd = CreateFileBeside(target, temporary);
    if (fd < 0)
        return errno != 0 ? errno : EEXIST;
    int error = WriteAll(fd, bytes);
    if (error == 0 && exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

// Writes the finished picture; false, with LastWriteError set, when it could not be.
bool WritePicture(const std::string& path, bool encoded, const QByteArray& bytes)
{
    LastWriteError = encoded ? WriteWholeFile(path, bytes) : 0;
    return encoded && LastWriteError == 0;
}

// A PNG: drawn into an image of width x height pixels on white, saved on Close.
class PngFileDC final : public DeviceContext {
public:
    PngFileDC(std::string path, int width, int height)
        : Path(std::move(path))
        , Image(width, height, QImage::Format_RGB32)
    {
        if (!Image.isNull())
            Image.fill(Qt::white);
    }
    ~PngFileDC() override
    {
        if (Active())
            End();
    }

    bool Start() { return !Image.isNull() && Begin(&Image); }

    bool Close() override
    {
        bool ended = End();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool encoded = ended && Image.save(&buffer, "PNG");
        return WritePicture(Path, encoded, bytes);
    }

private:
    std::string Path;
    QImage Image;
};

// A vector picture of width x height units, built in memory on a white ground and
// written whole on Close. The subclass supplies the paint device.
class VectorFileDC : public DeviceContext {
public:
    VectorFileDC(std::string path, int width, int height)
        : Path(std::move(path))
        , Width(width)
        , Height(height)
    {
        Buffer.open(QIODevice::WriteOnly);
    }

    bool Start()
    {
        if (!Begin(Device()))
            return false;
        Painter.fillRect(QRect(0, 0, Width, Height), Qt::white);
        return true;
    }

    bool Close() override
    {
        bool ended = End();
        Finish();
        Buffer.close();
        return WritePicture(Path, ended && !Bytes.isEmpty(), Bytes);
    }

protected:
    virtual QPaintDevice* Device() = 0;
    // Lets the device flush what it still holds into the buffer.
    virtual void Finish() {}

    std::string Path;
    int Width;
    int Height;
    QByteArray Bytes;
    QBuffer Buffer { &Bytes };
};

// An SVG: labels stay text, lines stay vector shapes.
class SvgFileDC final : public VectorFileDC {
public:
    SvgFileDC(std::string path, int width, int height)
        : VectorFileDC(std::move(path), width, height)
    {
        Generator.setOutputDevice(&Buffer);
        Generator.setSize(QSize(width, height));
        Generator.setViewBox(QRect(0, 0, width, height));
        Generator.setTitle(QStringLiteral("Plotrax"));
    }
    // Painting must end while the generator still exists.
    ~SvgFileDC() override
    {
        if (Active())
            End();
    }

private:
    QPaintDevice* Device() override { return &Generator; }
    QSvgGenerator Generator;
};

// A one-page PDF whose page is width x height points, one device unit a point.
class PdfFileDC final : public VectorFileDC {
public:
    PdfFileDC(std::string path, int width, int height)
        : VectorFileDC(std::move(path), width, height)
        , Writer(std::make_unique<QPdfWriter>(&Buffer))
    {
        Writer->setResolution(72);
        Writer->setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point, QMarginsF(0, 0, 0, 0)));
        Writer->setCreator(QStringLiteral("Plotrax"));
        Writer->setTitle(QStringLiteral("Plotrax"));
    }
    // Painting must end while the writer still exists.
    ~PdfFileDC() override
    {
        if (Active())
            End();
    }

private:
    QPaintDevice* Device() override { return Writer.get(); }
    void Finish() override { Writer.reset(); }
    std::unique_ptr<QPdfWriter> Writer;
};

template <typename FileDC>
HDC Started(const char* path, int width, int height)
{
    auto dc = std::make_unique<FileDC>(std::string(path), width, height);
    if (!dc->Start())
        return nullptr;
    return dc.release();
}

}  // namespace

int LastFileDCError() { return LastWriteError; }

HDC CreateFileDC(const char* path, int width, int height)
{
    if (path == nullptr || width < 1 || height < 1)
        return nullptr;
    switch (PictureFormatOf(path)) {
    case PictureFormat::Png:
        return Started<PngFileDC>(path, width, height);
    case PictureFormat::Svg:
        return Started<SvgFileDC>(path, width, height);
    case PictureFormat::Pdf:
        return Started<PdfFileDC>(path, width, height);
    case PictureFormat::None:
        break;
    }
    return nullptr;
}

}  // namespace platform
