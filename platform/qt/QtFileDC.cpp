#include "platform/FileDC.hpp"
#include "platform/PictureFile.hpp"

#include "platform/qt/QtDeviceContext.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// One picture unit is 1/96 inch in every format: the painting resolution of every picture
// device, whatever the screen's.
constexpr int PictureDpi = 96;
constexpr double MetresPerInch = 0.0254;
constexpr double PointsPerInch = 72;

// Makes the painter's font `scale` times larger than the device's default font.
void ScaleFont(QPainter& painter, double scale)
{
    if (scale == 1)
        return;
    QFont font = painter.font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    painter.setFont(font);
}

// Why the last picture file could not be written; see LastFileDCError.
int LastWriteError = 0;

// Writes `bytes` to standard output, as a whole; 0 or the system's error number. A reader
// that has closed its end gives EPIPE: the SIGPIPE that the write raises is held back in
// this thread while it writes and then taken, so that it does not end the program.
int WriteStandardOutput(const QByteArray& bytes)
{
    sigset_t pipe {};
    sigset_t before {};
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const int error = WriteAll(STDOUT_FILENO, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (error == EPIPE && !sigismember(&before, SIGPIPE)) {
        const timespec now {};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
}

// Writes the finished picture to `path`, or to standard output when `path` is empty;
// false, with LastWriteError set, when it could not be.
bool WritePicture(const std::string& path, bool encoded, const QByteArray& bytes)
{
    LastWriteError = !encoded ? 0
        : path.empty()         ? WriteStandardOutput(bytes)
                               : WritePictureFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size()))).Error;
    return encoded && LastWriteError == 0;
}

// Runs a Close: its result, or false with LastWriteError ENOMEM when memory ran out on the
// way. Nothing is written then: the file is renamed into place only once it is whole, and
// nothing after its creation allocates.
template <typename Closing>
bool Guarded(Closing close)
{
    try {
        return close();
    } catch (const std::bad_alloc&) {
        LastWriteError = ENOMEM;
        return false;
    }
}

// A PNG: drawn into an image of ScaledExtent(width) x ScaledExtent(height) pixels on
// white, saved on Close. It is painted at 96 dpi, and its pixels per metre say how large
// a picture unit is: 3780 at scale 1.
class PngFileDC final : public DeviceContext {
public:
    PngFileDC(std::string path, int width, int height, double scale)
        : Path(std::move(path))
        , Image(ScaledExtent(width, scale), ScaledExtent(height, scale), QImage::Format_RGB32)
        , Scale(scale)
    {
        if (!Image.isNull()) {
            Image.fill(Qt::white);
            SetDotsPerInch(PictureDpi);
        }
    }
    ~PngFileDC() override
    {
        if (Active())
            End();
    }

    bool Start()
    {
        if (Image.isNull() || !Begin(&Image))
            return false;
        ScaleFont(Paint(), Scale);
        return true;
    }

    bool Close() override
    {
        return Guarded([this] {
            bool ended = End();
            if (RanOutOfMemory())
                throw std::bad_alloc();
            SetDotsPerInch(PictureDpi * Scale);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            const bool encoded = ended && Image.save(&buffer, "PNG");
            return WritePicture(Path, encoded, bytes);
        });
    }

private:
    void SetDotsPerInch(double dpi)
    {
        const int perMetre = int(std::lround(dpi / MetresPerInch));
        Image.setDotsPerMeterX(perMetre);
        Image.setDotsPerMeterY(perMetre);
    }

    std::string Path;  // the picture file; empty for standard output
    QImage Image;
    double Scale;
};

// A vector picture of width x height picture units whose device area is Width x Height
// (the scaled extents), built in memory on a white ground and written whole on Close.
// The subclass supplies the paint device, at 96 dpi, and the scaling from the device
// area to the picture's size.
class VectorFileDC : public DeviceContext {
public:
    VectorFileDC(std::string path, int width, int height, double scale)
        : Path(std::move(path))
        , Width(ScaledExtent(width, scale))
        , Height(ScaledExtent(height, scale))
        , Scale(scale)
    {
        Buffer.open(QIODevice::WriteOnly);
    }

    bool Start()
    {
        if (!Begin(Device()))
            return false;
        Started();
        Paint().fillRect(QRect(0, 0, Width, Height), Qt::white);
        return true;
    }

    bool Close() override
    {
        return Guarded([this] {
            // Ending the painter writes the picture into Bytes.
            bool ended = End();
            if (RanOutOfMemory())
                throw std::bad_alloc();
            Finish();
            Buffer.close();
            return WritePicture(Path, ended && !Bytes.isEmpty(), Bytes);
        });
    }

protected:
    virtual QPaintDevice* Device() = 0;
    // Sets up the painter once it has begun, before the white ground.
    virtual void Started() { ScaleFont(Paint(), Scale); }
    // Lets the device flush what it still holds into the buffer.
    virtual void Finish() {}

    std::string Path;  // the picture file; empty for standard output
    int Width;   // the device area
    int Height;
    double Scale;
    QByteArray Bytes;
    QBuffer Buffer { &Bytes };
};

// An SVG: labels stay text, lines stay vector shapes. Its width and height are the
// picture's size (in mm, 25.4 to 96 picture units); the view box is the device area, so
// a viewer scales the drawing down by the scale. Labels name the generic font family
// sans-serif, which every viewer has.
class SvgFileDC final : public VectorFileDC {
public:
    SvgFileDC(std::string path, int width, int height, double scale)
        : VectorFileDC(std::move(path), width, height, scale)
    {
        Generator.setOutputDevice(&Buffer);
        Generator.setResolution(PictureDpi);
        Generator.setSize(QSize(width, height));
        Generator.setViewBox(QRect(0, 0, Width, Height));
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
    void Started() override
    {
        VectorFileDC::Started();
        QFont font = Paint().font();
        font.setFamily(QStringLiteral("sans-serif"));
        Paint().setFont(font);
    }
    QSvgGenerator Generator;
};

// Qt's PDF writer keeps a page's size in whole points. Gives the page box the exact size
// of `width` x `height` points by rewriting its numbers in place at the same length, so
// that every offset in the file stays right. The drawing hangs from the top of the
// whole-point page, so [0 0 263 226] for 262.5 x 225.75 points becomes
// [0 0.25 262.50 226]. Leaves a file of another shape as it is.
void ExactMediaBox(QByteArray& pdf, double width, double height)
{
    static constexpr QByteArrayView key = "/MediaBox [";
    const qsizetype at = pdf.indexOf(key);
    if (at < 0 || pdf.indexOf(key, at + 1) >= 0)
        return;
    const qsizetype from = at + key.size();
    const qsizetype end = pdf.indexOf(']', from);
    if (end < 0)
        return;
    const QList<QByteArray> numbers = pdf.mid(from, end - from).simplified().split(' ');
    bool ok = numbers.size() == 4 && numbers[0] == "0" && numbers[1] == "0";
    const double top = ok ? numbers[3].toDouble(&ok) : 0;
    if (!ok || (numbers[2].toDouble() == width && top == height))
        return;
    QByteArray box = "0 " + QByteArray::number(top - height, 'f', 2) + " " + QByteArray::number(width, 'f', 2) + " "
        + numbers[3];
    if (box.size() > end - from)
        return;
    box.resize(end - from, ' ');
    pdf.replace(from, end - from, box);
}

// A one-page PDF whose page is the picture's size, 0.75 point a picture unit: the page
// of 800 x 600 units is 600 x 450 points. The painter maps the device area onto it.
class PdfFileDC final : public VectorFileDC {
public:
    PdfFileDC(std::string path, int width, int height, double scale)
        : VectorFileDC(std::move(path), width, height, scale)
        , PageSize(width * PointsPerInch / PictureDpi, height * PointsPerInch / PictureDpi)
        , Writer(std::make_unique<QPdfWriter>(&Buffer))
    {
        Writer->setResolution(PictureDpi);
        Writer->setPageLayout(QPageLayout(QPageSize(PageSize, QPageSize::Point, QString(), QPageSize::ExactMatch),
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
    void Started() override
    {
        VectorFileDC::Started();
        if (Scale != 1)
            Paint().scale(1 / Scale, 1 / Scale);
    }
    void Finish() override
    {
        Writer.reset();
        ExactMediaBox(Bytes, PageSize.width(), PageSize.height());
    }
    QSizeF PageSize;  // points
    std::unique_ptr<QPdfWriter> Writer;
};

// The context started, or nullptr when it cannot be, for lack of memory too.
template <typename FileDC>
HDC Started(const std::string& path, int width, int height, double scale)
{
    try {
        auto dc = std::make_unique<FileDC>(path, width, height, scale);
        if (!dc->Start()) {
            if (dc->Abandoned())
                (void)dc.release();  // its painter holds on to its device
            return nullptr;
        }
        return dc.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A picture device context of `format` that writes to `path`, or to standard output when
// `path` is empty.
HDC CreatePictureDC(const std::string& path, PictureFormat format, int width, int height, double scale)
{
    if (!FileExtentsFit(width, height, scale))
        return nullptr;
    switch (format) {
    case PictureFormat::Png:
        return Started<PngFileDC>(path, width, height, scale);
    case PictureFormat::Svg:
        return Started<SvgFileDC>(path, width, height, scale);
    case PictureFormat::Pdf:
        return Started<PdfFileDC>(path, width, height, scale);
    case PictureFormat::None:
        break;
    }
    return nullptr;
}

}  // namespace

int LastFileDCError() { return LastWriteError; }

HDC CreateFileDC(const char* path, int width, int height, double scale, PictureFormat format)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    return CreatePictureDC(path, format != PictureFormat::None ? format : PictureFormatOf(path), width, height, scale);
}

HDC CreateStandardOutputDC(PictureFormat format, int width, int height, double scale)
{
    return CreatePictureDC(std::string(), format, width, height, scale);
}

}  // namespace platform
