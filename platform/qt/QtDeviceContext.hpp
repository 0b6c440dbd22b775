#pragma once

#include "platform/Types.hpp"
#include "platform/qt/Drawing.hpp"

#include <QPoint>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;

namespace platform {

// A device context: a QPainter on one paint device (a window's image, a PNG's image, a
// printer page, an SVG or PDF file), the selected pen, the current position, and the
// Drawing chosen when it begins, which turns the calls of platform/Gdi.hpp into pixels
// or shapes: aliased one-unit pens, Rectangle covering l..r-1 x t..b-1 filled white,
// LineTo without its end point, TextOut with the text's top-left corner at (x, y),
// black on opaque white. Subclasses own the device and say what DeleteDC does (Close).
// Selecting a pen or moving never draws, so restoring a pen is safe while an exception
// unwinds; a drawing call may throw std::bad_alloc. A painter that cannot even be ended
// after running out of memory is given up (Abandoned), never touched again.
class DeviceContext {
public:
    DeviceContext();
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Starts painting on `device` with the defaults; false when it cannot begin.
    bool Begin(QPaintDevice* device);
    // Draws what is pending and ends painting; false when the device reports a failure
    // or memory ran out.
    bool End();
    // Forgets what is pending, then ends painting.
    bool EndWithoutPending();
    bool Active() const { return Strategy != nullptr; }
    // Whether ending the painter failed, so that it and its device must be left alone.
    bool Abandoned() const { return Painter == nullptr; }
    // Whether memory ran out where the context itself caught it (beginning, ending).
    bool RanOutOfMemory() const { return OutOfMemory; }
    // What DeleteDC does with this context: end it; subclasses that write a file or a
    // print job finish them here. The result is DeleteDC's.
    virtual bool Close() { return End(); }

    // The calls of platform/Gdi.hpp.
    GdiObject* StockPen() { return &Stock; }
    GdiObject* Select(GdiObject* pen);
    void MoveTo(int x, int y);
    bool LineTo(int x, int y)
    {
        if (!Active())
            return false;
        CountCall();
        const QPoint from = Position;
        const QPoint to(x, y);  // not read back from Position, which was just written in halves
        Position = to;
        Strategy->Line(*Selected, from, to);
        return true;
    }
    // LineTo `times` times in a row (at least once).
    bool LineTo(int x, int y, std::size_t times);
    // Rectangle `times` times in a row (at least once).
    bool Rectangle(int left, int top, int right, int bottom, std::size_t times = 1);
    // LineTo each point in turn (at least one).
    bool PolylineTo(const POINT* points, std::size_t count);
    // Rectangle around each point in turn.
    bool RectanglesAround(const POINT* points, std::size_t count, int halfWidth, int halfHeight);
    bool TextOut(int x, int y, const char* text, int length);
    // Draws what is pending now.
    void Flush();

    // Calls `whenSlow` once, from inside a drawing call, should the drawing still be going
    // on `after` from now: how a long drawing can show that it is busy.
    void TellWhenSlow(std::chrono::steady_clock::duration after, std::function<void()> whenSlow);

protected:
    QPainter& Paint() { return *Painter; }

private:
    void CountCall()
    {
        if (WhenSlow && ++CallsSinceClock >= CallsPerClock)
            LookAtClock();
    }
    void CountCalls(std::size_t calls)
    {
        if (!WhenSlow)
            return;
        if (calls >= CallsPerClock - CallsSinceClock)
            LookAtClock();
        else
            CallsSinceClock += uint32_t(calls);
    }
    void LookAtClock();
    bool EndPainter();

    std::unique_ptr<QPainter> Painter;  // null once abandoned
    std::unique_ptr<Drawing> Strategy;  // exactly while the painter is active
    GdiObject Stock { PS_SOLID, 1, 0, true };
    GdiObject* Selected = &Stock;
    QPoint Position;  // of MoveTo / LineTo
    bool OutOfMemory = false;
    // Whether the same LineTo or Rectangle again, right after itself, changes nothing with
    // the selected pen: the drawing's answer, asked when it or the pen changes.
    bool RepeatsFree = false;

    std::function<void()> WhenSlow;
    std::chrono::steady_clock::time_point SlowAt;
    uint32_t CallsSinceClock = 0;
    static constexpr uint32_t CallsPerClock = 1 << 14;
};

}  // namespace platform
