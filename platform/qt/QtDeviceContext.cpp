// Device contexts and pens on QPainter. The context keeps the pen, the position and the
// painter; how its calls become pixels or shapes is its Drawing's, chosen at Begin.

#include "platform/FileDC.hpp"
#include "platform/Gdi.hpp"
#include "platform/Printer.hpp"
#include "platform/qt/QtDeviceContext.hpp"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QString>

#include <exception>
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

bool Drawable(HDC dc) { return dc != nullptr && dc->Active(); }

}  // namespace

DeviceContext::DeviceContext()
    : Painter(std::make_unique<QPainter>())
{
}

DeviceContext::~DeviceContext()
{
    if (Active()) {
        // Leaving while an exception unwinds: what was pending is not drawn.
        if (std::uncaught_exceptions() > 0)
            EndWithoutPending();
        else
            End();
    }
    if (Selected != &Stock)
        --Selected->SelectedIn;
}

bool DeviceContext::Begin(QPaintDevice* device)
{
    if (device == nullptr || Painter == nullptr || Painter->isActive())
        return false;
    if (device->devType() == QInternal::Image)
        static_cast<QImage*>(device)->bits();  // its own copy of the pixels now, before the painter takes them
    try {
        if (!Painter->begin(device))
            return false;
        Painter->setRenderHint(QPainter::Antialiasing, false);
        Painter->setBrush(Qt::white);
        Painter->setBackground(Qt::white);
        Painter->setBackgroundMode(Qt::TransparentMode);
        Strategy = Drawing::For(device, *Painter);
        RepeatsFree = Strategy->RepeatsChangeNothing(*Selected);
    } catch (const std::bad_alloc&) {
        OutOfMemory = true;
        Strategy.reset();
        if (Painter->isActive())
            EndPainter();
        return false;
    }
    Position = QPoint();
    return true;
}

bool DeviceContext::EndPainter()
{
    try {
        return Painter->end();
    } catch (const std::bad_alloc&) {
        OutOfMemory = true;
        // The painter and its device are in a state nothing can finish: leave them be.
        (void)Painter.release();
        return false;
    }
}

bool DeviceContext::End()
{
    if (!Active())
        return false;
    if (!Painter->isActive()) {
        Strategy.reset();  // the device ended it (an aborted print job)
        return false;
    }
    bool drawn = true;
    try {
        Strategy->Flush();
    } catch (const std::bad_alloc&) {
        OutOfMemory = true;
        drawn = false;
    }
    Strategy.reset();
    return EndPainter() && drawn;
}

bool DeviceContext::EndWithoutPending()
{
    if (!Active())
        return false;
    Strategy->Drop();
    Strategy.reset();
    return EndPainter();
}

GdiObject* DeviceContext::Select(GdiObject* pen)
{
    GdiObject* previous = Selected;
    if (pen == previous)
        return previous;
    if (previous != &Stock)
        --previous->SelectedIn;
    if (pen != &Stock)
        ++pen->SelectedIn;
    Selected = pen;
    if (Strategy != nullptr) {
        Strategy->PenChanged();
        RepeatsFree = Strategy->RepeatsChangeNothing(*Selected);
    }
    return previous;
}

void DeviceContext::MoveTo(int x, int y)
{
    Position = QPoint(x, y);
    if (Strategy != nullptr)
        Strategy->Moved();
}

// Each later call is a line from (x, y) to itself. Where the drawing writes the image's
// pixels itself with a one-pixel solid pen, such a line sets no pixel and leaves the
// drawing as it was, so one call stands for all. Elsewhere each goes to the drawing as it
// comes: a vector file or a printer keeps the point in its polyline, and a dashed pen's
// polylines are cut by the count of their points.
bool DeviceContext::LineTo(int x, int y, std::size_t times)
{
    if (!LineTo(x, y))
        return false;
    if (RepeatsFree) {
        CountCalls(times - 1);
        return true;
    }
    const QPoint at(x, y);
    for (std::size_t i = 1; i < times; ++i) {
        CountCall();
        Strategy->Line(*Selected, at, at);
    }
    return true;
}

bool DeviceContext::Rectangle(int left, int top, int right, int bottom, std::size_t times)
{
    if (!Active())
        return false;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (right == left || bottom == top) {
        // Covers no pixel, but a line goes on as after a MoveTo, however many times.
        CountCalls(times);
        Strategy->Moved();
        return true;
    }
    // The same marker again over its own pixels, with nothing in between, changes none.
    const MarkerRect marker { left, top, right, bottom };
    if (times == 1 || RepeatsFree) {
        CountCalls(times);
        Strategy->Marker(*Selected, marker);
        return true;
    }
    for (std::size_t i = 0; i < times; ++i) {
        CountCall();
        Strategy->Marker(*Selected, marker);
    }
    return true;
}

// The drawing takes the points at once; where it has no faster way, it makes the calls
// one by one.
bool DeviceContext::PolylineTo(const POINT* points, std::size_t count)
{
    if (!Active())
        return false;
    CountCalls(count);
    const QPoint from = Position;
    Position = QPoint(points[count - 1].X, points[count - 1].Y);
    Strategy->Lines(*Selected, from, points, count);
    return true;
}

bool DeviceContext::RectanglesAround(const POINT* points, std::size_t count, int halfWidth, int halfHeight)
{
    if (!Active())
        return false;
    if (halfWidth <= 0 || halfHeight <= 0) {
        // Empty or with its corners the other way round: each as Rectangle takes it.
        for (std::size_t i = 0; i < count; ++i) {
            const POINT& p = points[i];
            Rectangle(p.X - halfWidth, p.Y - halfHeight, p.X + halfWidth, p.Y + halfHeight);
        }
        return true;
    }
    CountCalls(count);
    Strategy->MarkersAround(*Selected, points, count, halfWidth, halfHeight);
    return true;
}

bool DeviceContext::TextOut(int x, int y, const char* text, int length)
{
    if (!Active() || length < 0 || (text == nullptr && length > 0))
        return false;
    if (length > 0)
        Strategy->Text(QPoint(x, y), QString::fromUtf8(text, length));
    return true;
}

void DeviceContext::Flush()
{
    if (Strategy != nullptr)
        Strategy->Flush();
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

HPEN CreatePen(int style, int width, COLORREF color)
{
    BeforeDrawAllocation();
    auto pen = std::make_unique<GdiObject>(GdiObject { style, width, color, false, 0 });
    LivePens().insert(pen.get());
    return pen.release();
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (dc == nullptr || object == nullptr)
        return nullptr;
    if (object != dc->StockPen() && !LivePens().contains(object))
        return nullptr;
    return dc->Select(object);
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

bool Rectangle(HDC dc, int left, int top, int right, int bottom, std::size_t times)
{
    return times == 0 || (dc != nullptr && dc->Rectangle(left, top, right, bottom, times));
}

void MoveTo(HDC dc, int x, int y)
{
    if (dc != nullptr)
        dc->MoveTo(x, y);
}

bool LineTo(HDC dc, int x, int y, std::size_t times)
{
    if (times == 1)
        return dc != nullptr && dc->LineTo(x, y);
    return times == 0 || (dc != nullptr && dc->LineTo(x, y, times));
}

bool PolylineTo(HDC dc, const POINT* points, std::size_t count)
{
    return count == 0 || (dc != nullptr && dc->PolylineTo(points, count));
}

bool RectanglesAround(HDC dc, const POINT* points, std::size_t count, int halfWidth, int halfHeight)
{
    return count == 0 || (dc != nullptr && dc->RectanglesAround(points, count, halfWidth, halfHeight));
}

bool TextOut(HDC dc, int x, int y, const char* text, int length)
{
    return Drawable(dc) && dc->TextOut(x, y, text, length);
}

// A context whose painter was given up keeps it, and its device, for good.
void DiscardFileDC(HDC dc)
{
    if (dc == nullptr)
        return;
    dc->EndWithoutPending();  // a picture file is written by Close only
    if (!dc->Abandoned())
        delete dc;
}

bool DeleteDC(HDC dc)
{
    if (dc == nullptr)
        return false;
    bool closed = false;
    try {
        closed = dc->Close();
    } catch (const std::bad_alloc&) {
        closed = false;
    }
    if (!dc->Abandoned())
        delete dc;
    return closed;
}

}  // namespace platform
