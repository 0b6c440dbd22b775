// Device contexts and pens on QPainter. Every context draws the same way whatever its
// device: aliased cosmetic pens, rectangles filled with the white brush, lines without
// their end point, labels black on opaque white. Runs of LineTo with one pen are kept as
// one polyline and drawn when something else happens, so a long data set costs one
// QPainter call instead of one per point; the picture is the same as line by line.

#include "platform/Gdi.hpp"
#include "platform/Printer.hpp"
#include "platform/qt/QtDeviceContext.hpp"

#include <QColor>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdlib>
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
    if (device == nullptr || Painter.isActive() || !Painter.begin(device))
        return false;
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(Qt::white);
    Painter.setBackground(Qt::white);
    Painter.setBackgroundMode(Qt::TransparentMode);
    PenApplied = false;
    ApplyPen();
    PixelExact = Painter.paintEngine() != nullptr && Painter.paintEngine()->type() == QPaintEngine::Raster;
    Position = QPoint();
    PendingLine.clear();
    return true;
}

bool DeviceContext::End()
{
    if (!Painter.isActive())
        return false;
    Flush();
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
    if (!dc->PendingLine.isEmpty())
        dc->Flush();
    if (right == left || bottom == top)
        return true;  // covers no pixel
    dc->ApplyPen();
    // The outline of a cosmetic pen lies on l..l+w, so w = r-l-1 keeps it inside l..r-1.
    dc->Painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    return true;
}

void MoveTo(HDC dc, int x, int y)
{
    if (dc == nullptr)
        return;
    if (!dc->PendingLine.isEmpty())
        dc->Flush();
    dc->Position = QPoint(x, y);
}

bool LineTo(HDC dc, int x, int y)
{
    if (!Drawable(dc))
        return false;
    if (dc->PendingLine.isEmpty())
        dc->PendingLine.append(dc->Position);
    dc->Position = QPoint(x, y);
    dc->PendingLine.append(dc->Position);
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

bool DeleteDC(HDC dc)
{
    if (dc == nullptr)
        return false;
    const bool closed = dc->Close();
    delete dc;
    return closed;
}

}  // namespace platform
