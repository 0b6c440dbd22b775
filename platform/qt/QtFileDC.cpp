#include "platform/FileDC.hpp"

#include "platform/qt/QtDeviceContext.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <memory>

namespace platform {

namespace {

// Writes `bytes` to `path` as a whole: the file is replaced only once all of it is on
// disk, so a failed export leaves no half-written picture behind.
bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A PNG: drawn into an image of width x height pixels on white, saved on Close.
class PngFileDC final : public DeviceContext {
public:
    PngFileDC(QString path, int width, int height)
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
        return ended && Image.save(&buffer, "PNG") && WriteWholeFile(Path, bytes);
    }

private:
    QString Path;
    QImage Image;
};

// A vector picture of width x height units, built in memory on a white ground and
// written whole on Close. The subclass supplies the paint device.
class VectorFileDC : public DeviceContext {
public:
    VectorFileDC(QString path, int width, int height)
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
        return ended && !Bytes.isEmpty() && WriteWholeFile(Path, Bytes);
    }

protected:
    virtual QPaintDevice* Device() = 0;
    // Lets the device flush what it still holds into the buffer.
    virtual void Finish() {}

    QString Path;
    int Width;
    int Height;
    QByteArray Bytes;
    QBuffer Buffer { &Bytes };
};

// An SVG: labels stay text, lines stay vector shapes.
class SvgFileDC final : public VectorFileDC {
public:
    SvgFileDC(QString path, int width, int height)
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
    PdfFileDC(QString path, int width, int height)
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
    auto dc = std::make_unique<FileDC>(QFile::decodeName(path), width, height);
    if (!dc->Start())
        return nullptr;
    return dc.release();
}

}  // namespace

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
