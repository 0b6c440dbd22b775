#pragma once

#include "platform/Types.hpp"

#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>

class QPaintDevice;

namespace platform {

// A pen as the logic sees it: style, width and colour. Owned by the backend until
// DeleteObject.
struct GdiObject {
    int Style = PS_SOLID;
    int Width = 1;
    COLORREF Color = 0;
    bool Stock = false;  // a device context's own default pen: never deleted
    int SelectedIn = 0;  // how many live device contexts have this pen selected
};

// A QPainter on any paint device (a window, an image, a printer page, an SVG or PDF file)
// that draws the logic's calls pixel for pixel: no antialiasing for pens, 1-unit cosmetic
// pens, Rectangle covering l..r-1 and t..b-1 filled white, LineTo without its end point,
// TextOut with the text's top-left corner at (x, y), black on opaque white.
// Consecutive LineTo calls with one pen are drawn as one polyline; whatever changes the
// picture otherwise flushes it first.
struct DeviceContext {
    DeviceContext();
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Starts painting on `device` with the defaults; false when the painter cannot begin.
    bool Begin(QPaintDevice* device);
    // Draws what is pending and ends painting; false when the device reports a failure.
    bool End();
    bool Active() const { return Painter.isActive(); }
    // Draws the pending polyline now.
    void Flush();

    // What DeleteDC does with this context: end it; subclasses that write a file or a
    // print job finish them here. The result is DeleteDC's.
    virtual bool Close() { return End(); }

    // Puts the selected pen on the painter if text drawing or a new selection left
    // another one there.
    void ApplyPen();
    // Draws the pending polyline on a pixel device exactly as line after line would.
    void DrawPixelExactLine();

    GdiObject StockPen { PS_SOLID, 1, 0, true };
    GdiObject* SelectedPen = &StockPen;
    QPoint Position;       // the current position of MoveTo / LineTo
    QPolygon PendingLine;  // LineTo points not yet drawn, starting at a MoveTo point
    QPainter Painter;
    bool PenApplied = false;  // the painter holds SelectedPen's QPen
    bool PixelExact = false;  // drawing into pixels (an image, a window), not a vector file
    QPolygon ReversedStarts;  // scratch for DrawPixelExactLine
};

}  // namespace platform
