// Device contexts and pens on QPainter. Every context draws the same way whatever its
// device: aliased cosmetic pens, rectangles filled with the white brush, lines without
// their end point, labels black on opaque white. Runs of LineTo with one pen are kept as
// one polyline and runs of Rectangle as one batch, drawn in fixed chunks when something
// else happens, so a long data set costs a few QPainter calls (or none, straight into an
// image) instead of one per point; the picture is the same as call by call.

#include "platform/FileDC.hpp"
#include "platform/Gdi.hpp"
#include "platform/Printer.hpp"
#include "platform/qt/QtDeviceContext.hpp"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRect>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_set>
#include <utility>

namespace platform {

namespace {

// Pens made by CreatePen and not yet deleted: anything else is not a pen of ours.
std::unordered_set<GdiObject*>& LivePens()
{
    static std::unordered_set<GdiObject*> pens;
    return pens;
}

Qt::PenStyle QtStyle(int style) { return style == PS_DASH ? Qt::DashLine : Qt::SolidLine; }

QPen QtPen(const GdiObject& pen)
{
    // Width 0 and 1 are both the one-unit cosmetic pen: one device pixel on every device.
    const int width = pen.Width > 1 ? pen.Width : 0;
    return QPen(QColor(GetRValue(pen.Color), GetGValue(pen.Color), GetBValue(pen.Color)), width, QtStyle(pen.Style),
        Qt::FlatCap, Qt::MiterJoin);
}

bool Drawable(HDC dc) { return dc != nullptr && dc->Active(); }

}  // namespace

DeviceContext::DeviceContext() = default;

DeviceContext::~DeviceContext()
{
    if (Painter.isActive())
        End();
    if (SelectedPen != &StockPen)
        --SelectedPen->SelectedIn;
}

bool DeviceContext::Begin(QPaintDevice* device)
{
    if (device == nullptr || Painter.isActive())
        return false;
    Raster.reset();
    QImage* image = nullptr;
    if (UseDirectRaster && device->devType() == QInternal::Image) {
        image = static_cast<QImage*>(device);
        const QImage::Format format = image->format();
        if ((format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
            && image->devicePixelRatio() == 1.0)
            image->bits();  // its own copy of the pixels now, before the painter takes them
        else
            image = nullptr;
    }
    if (!Painter.begin(device))
        return false;
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(Qt::white);
    Painter.setBackground(Qt::white);
    Painter.setBackgroundMode(Qt::TransparentMode);
    PenApplied = false;
    ApplyPen();
    PixelExact = Painter.paintEngine() != nullptr && Painter.paintEngine()->type() == QPaintEngine::Raster;
    if (image != nullptr && PixelExact) {
        try {
            auto* bits = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image->constBits()));
            Raster = std::make_unique<DirectRaster>(bits, image->bytesPerLine() / 4, image->width(), image->height());
        } catch (const std::bad_alloc&) {
            Raster.reset();  // QPainter draws the same, only slower
        }
    }
    Position = QPoint();
    PendingLine.clear();
    PendingMarkers.clear();
    return true;
}

bool DeviceContext::End()
{
    if (!Painter.isActive())
        return false;
    Flush();
    Raster.reset();
    return Painter.end();
}

void DeviceContext::ApplyPen()
{
    if (!PenApplied) {
        Painter.setPen(QtPen(*SelectedPen));
        PenApplied = true;
    }
}

void DeviceContext::Flush()
{
    EndLine();
    DrawPendingMarkers();
}

void DeviceContext::EndLine()
{
    if (Raster != nullptr)
        Raster->EndRun();
    DrawPendingLine();
    ++PolylineNumber;
}

void DeviceContext::TellWhenSlow(std::chrono::steady_clock::duration after, std::function<void()> whenSlow)
{
    SlowAt = std::chrono::steady_clock::now() + after;
    WhenSlow = std::move(whenSlow);
    CallsSinceClock = 0;
}

void DeviceContext::LookAtClock()
{
    CallsSinceClock = 0;
    if (std::chrono::steady_clock::now() < SlowAt)
        return;
    const std::function<void()> tell = std::move(WhenSlow);
    WhenSlow = nullptr;
    tell();
}

bool DeviceContext::DrawsDirect() const
{
    return Raster != nullptr && QtStyle(SelectedPen->Style) == Qt::SolidLine && SelectedPen->Width <= 1;
}

void DeviceContext::DrawPendingLine()
{
    if (PendingLine.size() >= 2 && Painter.isActive()) {
        ApplyPen();
        if (PixelExact)
            DrawPixelExactLine();
        else
            Painter.drawPolyline(PendingLine);
    }
    PendingLine.clear();
}

namespace {

uint32_t PenPixel(const GdiObject& pen)
{
    return 0xFF000000u | (uint32_t(GetRValue(pen.Color)) << 16) | (uint32_t(GetGValue(pen.Color)) << 8)
        | GetBValue(pen.Color);
}

bool Int16(int v) { return v >= -32768 && v <= 32767; }

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

}  // namespace

// Draws the markers in order, leaving out every one whose rectangle comes again later in
// the batch: the later one paints each of its pixels over it in the same pen and brush.
void DeviceContext::DrawPendingMarkers()
{
    const std::size_t count = PendingMarkers.size();
    if (count == 0 || !Painter.isActive()) {
        PendingMarkers.clear();
        return;
    }
    std::size_t tableSize = 16;
    while (tableSize < 2 * count)
        tableSize *= 2;
    if (MarkerTable.size() < tableSize)
        MarkerTable.resize(tableSize);
    if (MarkerKept.size() < count)
        MarkerKept.resize(count);
    std::fill(MarkerTable.begin(), MarkerTable.begin() + std::ptrdiff_t(tableSize), 0u);
    for (std::size_t i = count; i-- > 0;) {
        const Marker& m = PendingMarkers[i];
        uint64_t h = Mix((uint64_t(uint32_t(m.Left)) << 32 | uint32_t(m.Top)) ^ Mix(uint64_t(uint32_t(m.Right)) << 32 | uint32_t(m.Bottom)));
        std::size_t slot = h & (tableSize - 1);
        bool later = false;
        while (MarkerTable[slot] != 0) {
            if (PendingMarkers[MarkerTable[slot] - 1] == m) {
                later = true;
                break;
            }
            slot = (slot + 1) & (tableSize - 1);
        }
        MarkerKept[i] = !later || !DropRepeats;
        if (!later)
            MarkerTable[slot] = uint32_t(i + 1);
    }

    if (DrawsDirect()) {
        const uint32_t pen = PenPixel(*SelectedPen);
        for (std::size_t i = 0; i < count; ++i) {
            const Marker& m = PendingMarkers[i];
            if (MarkerKept[i])
                Raster->Rectangle(m.Left, m.Top, m.Right, m.Bottom, pen, 0xFFFFFFFFu);
        }
    } else {
        ApplyPen();
        for (std::size_t i = 0; i < count; ++i) {
            const Marker& m = PendingMarkers[i];
            // The outline of a cosmetic pen lies on l..l+w, so w = r-l-1 keeps it inside l..r-1.
            if (MarkerKept[i])
                Painter.drawRect(QRect(m.Left, m.Top, m.Right - m.Left - 1, m.Bottom - m.Top - 1));
        }
    }
    PendingMarkers.clear();
}

bool DeviceContext::SeenSegment(QPoint to)
{
    const QPoint from = Position;
    if (!DropRepeats || PixelExact || QtStyle(SelectedPen->Style) != Qt::SolidLine || from == to || !Int16(from.x())
        || !Int16(from.y()) || !Int16(to.x()) || !Int16(to.y()))
        return false;
    constexpr std::size_t slotCount = std::size_t(1) << 14;
    if (Segments.size() != slotCount)
        Segments.resize(slotCount);
    const uint64_t key = uint64_t(uint16_t(from.x())) << 48 | uint64_t(uint16_t(from.y())) << 32
        | uint64_t(uint16_t(to.x())) << 16 | uint16_t(to.y());
    SegmentSlot& slot = Segments[Mix(key) & (slotCount - 1)];
    if (slot.Polyline == PolylineNumber && slot.Key == key)
        return true;
    slot = { key, PolylineNumber };
    return false;
}

namespace {

bool Degenerate(QPoint from, QPoint to) { return from == to; }

// Whether QPainter walks the line from `to` to `from`: it always steps along the major
// axis (x when |dx| >= |dy|) from the smaller coordinate, so a line drawn leftwards or
// upwards gets its end point and loses its start point.
bool Reversed(QPoint from, QPoint to)
{
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    return std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
}

}  // namespace

// The raster engine draws each line from its smaller end, without the larger one. Lines
// run leftwards or upwards would get their end point and lose their start point: the
// start points are added back, and the end point of the whole run, if its last line runs
// backwards, is clipped away. Every other end point is the next line's start.
void DeviceContext::DrawPixelExactLine()
{
    const QPoint* points = PendingLine.constData();
    const qsizetype count = PendingLine.size();
    qsizetype last = count - 2;  // the last line that covers any pixel
    while (last >= 0 && Degenerate(points[last], points[last + 1]))
        --last;
    if (last < 0)
        return;

    ReversedStarts.clear();
    for (qsizetype i = 0; i <= last; ++i)
        if (!Degenerate(points[i], points[i + 1]) && Reversed(points[i], points[i + 1]))
            ReversedStarts.append(points[i]);

    if (!Reversed(points[last], points[last + 1])) {
        Painter.drawPolyline(points, int(last + 2));
    } else {
        if (last > 0)
            Painter.drawPolyline(points, int(last + 1));
        const QPoint end = points[last + 1];
        const QRect device(0, 0, Painter.device()->width(), Painter.device()->height());
        Painter.save();
        Painter.setClipRegion(QRegion(device.united(QRect(end, end))) - QRegion(end.x(), end.y(), 1, 1));
        Painter.drawLine(points[last], end);
        Painter.restore();
    }
    if (!ReversedStarts.isEmpty())
        Painter.drawPoints(ReversedStarts);
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto* pen = new GdiObject { style, width, color, false, 0 };
    LivePens().insert(pen);
    return pen;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (dc == nullptr || object == nullptr)
        return nullptr;
    if (object != &dc->StockPen && !LivePens().contains(object))
        return nullptr;
    GdiObject* previous = dc->SelectedPen;
    if (object == previous)
        return previous;
    dc->Flush();
    if (previous != &dc->StockPen)
        --previous->SelectedIn;
    if (object != &dc->StockPen)
        ++object->SelectedIn;
    dc->SelectedPen = object;
    dc->PenApplied = false;
    return previous;
}

bool DeleteObject(HGDIOBJ object)
{
    auto& pens = LivePens();
    auto found = pens.find(object);
    if (found == pens.end() || object->SelectedIn > 0)
        return false;
    pens.erase(found);
    delete object;
    return true;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    if (!Drawable(dc))
        return false;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    dc->EndLine();
    dc->CountCall();
    if (right == left || bottom == top)
        return true;  // covers no pixel
    if (dc->PendingMarkers.capacity() < std::min(dc->ChunkPoints, DeviceContext::DefaultChunkPoints))
        dc->PendingMarkers.reserve(std::min(dc->ChunkPoints, DeviceContext::DefaultChunkPoints));
    dc->PendingMarkers.push_back({ left, top, right, bottom });
    if (dc->PendingMarkers.size() >= dc->ChunkPoints)
        dc->DrawPendingMarkers();
    return true;
}

void MoveTo(HDC dc, int x, int y)
{
    if (dc == nullptr)
        return;
    dc->EndLine();
    dc->Position = QPoint(x, y);
}

bool LineTo(HDC dc, int x, int y)
{
    if (!Drawable(dc))
        return false;
    if (!dc->PendingMarkers.empty())
        dc->DrawPendingMarkers();
    dc->CountCall();
    const QPoint to(x, y);
    if (dc->DrawsDirect()) {
        if (!dc->Raster->InRun())
            dc->Raster->StartRun(dc->Position.x(), dc->Position.y(), PenPixel(*dc->SelectedPen));
        dc->Raster->RunTo(x, y);
    } else {
        if (dc->PendingLine.isEmpty()) {
            const std::size_t chunk = std::min(dc->ChunkPoints, DeviceContext::DefaultChunkPoints);
            if (std::size_t(dc->PendingLine.capacity()) < chunk)
                dc->PendingLine.reserve(qsizetype(chunk));
            dc->PendingLine.append(dc->Position);
        }
        if (dc->SeenSegment(to)) {
            // Drawn before in this polyline: it ends here and the next one starts at `to`.
            dc->DrawPendingLine();
            dc->PendingLine.append(to);
        } else {
            dc->PendingLine.append(to);
            if (std::size_t(dc->PendingLine.size()) >= dc->ChunkPoints) {
                dc->DrawPendingLine();
                dc->PendingLine.append(to);
            }
        }
    }
    dc->Position = to;
    return true;
}

bool TextOut(HDC dc, int x, int y, const char* text, int length)
{
    if (!Drawable(dc) || length < 0 || (text == nullptr && length > 0))
        return false;
    dc->Flush();
    if (length == 0)
        return true;
    QPainter& painter = dc->Painter;
    const QString shown = QString::fromUtf8(text, length);
    painter.setPen(Qt::black);
    dc->PenApplied = false;
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), shown);
    painter.setBackgroundMode(Qt::TransparentMode);
    return true;
}

void DiscardFileDC(HDC dc)
{
    if (dc == nullptr)
        return;
    dc->End();  // a picture file is written by Close only
    delete dc;
}

bool DeleteDC(HDC dc)
{
    if (dc == nullptr)
        return false;
    const bool closed = dc->Close();
    delete dc;
    return closed;
}

}  // namespace platform
