#pragma once

#include "platform/Types.hpp"
#include "platform/qt/RepeatFilter.hpp"

#include <QPoint>

#include <cstddef>
#include <memory>

class QPainter;
class QPaintDevice;
class QString;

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

// How one device context turns its drawing calls into pixels or shapes, chosen once when
// the context begins: straight into a 32-bit image's memory (solid lines by the
// Bresenham walk, markers as outlined fills; dashed lines and text through QPainter on
// the same image), or everything through QPainter (SVG, PDF, printer pages and any other
// device). Each call brings its own pen, by value, so work that is still pending keeps
// the pen it was asked for; RepeatFilter decides what is left out.
// Changing the pen or the current position only ends runs: it never draws, allocates or
// throws, so it is safe while an exception unwinds. Line, Marker, Text and Flush may
// throw std::bad_alloc; what was pending then is forgotten.
class Drawing {
public:
    virtual ~Drawing() = default;

    // Chooses the drawing for `device`, on which `painter` has begun. Throws
    // std::bad_alloc.
    static std::unique_ptr<Drawing> For(QPaintDevice* device, QPainter& painter);

    // LineTo from `from` to `to`: up to, not including, `to`.
    virtual void Line(const GdiObject& pen, QPoint from, QPoint to) = 0;
    // Rectangle: outline in `pen` on l..r-1 x t..b-1, the inside white.
    virtual void Marker(const GdiObject& pen, const MarkerRect& marker) = 0;
    // Line from `from` to to[0], then from each point to the next: what a call for each
    // would draw.
    virtual void Lines(const GdiObject& pen, QPoint from, const POINT* to, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const QPoint next(to[i].X, to[i].Y);
            Line(pen, from, next);
            from = next;
        }
    }
    // Marker on X-halfWidth..X+halfWidth-1 x Y-halfHeight..Y+halfHeight-1 for each
    // point in turn; both halves are above 0.
    virtual void MarkersAround(const GdiObject& pen, const POINT* at, std::size_t count, int halfWidth, int halfHeight)
    {
        for (std::size_t i = 0; i < count; ++i)
            Marker(pen, { at[i].X - halfWidth, at[i].Y - halfHeight, at[i].X + halfWidth, at[i].Y + halfHeight });
    }
    // TextOut: black on opaque white, the top-left corner at `at`.
    virtual void Text(QPoint at, const QString& text) = 0;
    // MoveTo: the next Line starts a new polyline.
    virtual void Moved() = 0;
    // SelectObject: what follows is another pen's run.
    virtual void PenChanged() = 0;
    // Whether the same Line again from its end to itself, or the same Marker again right
    // after itself, leaves the drawing as it was for `pen`: then one call stands for a run
    // of such repeats.
    virtual bool RepeatsChangeNothing(const GdiObject& pen) const = 0;
    // Draws everything pending.
    virtual void Flush() = 0;
    // Forgets everything pending.
    virtual void Drop() = 0;
};

}  // namespace platform
