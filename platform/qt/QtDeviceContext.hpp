#pragma once

#include "platform/Types.hpp"
#include "platform/qt/DirectRaster.hpp"

#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QRect>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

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
// Consecutive LineTo calls with one pen are one polyline and consecutive Rectangle calls
// one batch; whatever changes the picture otherwise draws them first. Neither is kept
// whole: a polyline is drawn in chunks of at most ChunkPoints points and a batch of
// markers once it holds ChunkPoints, so what is pending never grows with the data.
// In a batch, a marker that a later one of the same rectangle covers again is dropped,
// and on a vector device so is a line segment drawn before in the same polyline: neither
// changes what is seen. On a 32-bit image, solid one-unit lines and rectangles are drawn
// straight into its memory (DirectRaster) with the same pixels as QPainter's.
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
    // Draws the pending polyline and markers now.
    void Flush();
    // Draws the pending polyline now; the next LineTo starts a new one.
    void EndLine();

    // What DeleteDC does with this context: end it; subclasses that write a file or a
    // print job finish them here. The result is DeleteDC's.
    virtual bool Close() { return End(); }

    // Puts the selected pen on the painter if text drawing or a new selection left
    // another one there.
    void ApplyPen();
    // Draws the pending polyline chunk on a pixel device through QPainter exactly as line
    // after line would.
    void DrawPixelExactLine();
    // Whether the selected pen's lines and rectangles go straight into the image.
    bool DrawsDirect() const;
    void DrawPendingLine();
    void DrawPendingMarkers();
    // Whether the segment from the current position to `to` was drawn before in this
    // polyline (vector devices only); remembers it otherwise.
    bool SeenSegment(QPoint to);

    // Calls `whenSlow` once, from inside a drawing call, should the drawing still be going
    // on `after` from now: how a long drawing can show that it is busy.
    void TellWhenSlow(std::chrono::steady_clock::duration after, std::function<void()> whenSlow);
    // Counts a drawing call; now and then looks at the clock for TellWhenSlow.
    void CountCall()
    {
        if (WhenSlow && ++CallsSinceClock >= CallsPerClock)
            LookAtClock();
    }
    void LookAtClock();

    static constexpr std::size_t DefaultChunkPoints = std::size_t(1) << 16;

    GdiObject StockPen { PS_SOLID, 1, 0, true };
    GdiObject* SelectedPen = &StockPen;
    QPoint Position;       // the current position of MoveTo / LineTo
    QPolygon PendingLine;  // LineTo points not yet drawn, starting at a MoveTo point or
                           // at the last point of the chunk drawn before
    struct Marker {
        int Left, Top, Right, Bottom;
        friend bool operator==(const Marker&, const Marker&) = default;
    };
    std::vector<Marker> PendingMarkers;  // Rectangle calls not yet drawn, non-empty
    QPainter Painter;
    bool PenApplied = false;  // the painter holds SelectedPen's QPen
    bool PixelExact = false;  // drawing into pixels (an image, a window), not a vector file
    QPolygon ReversedStarts;  // scratch for DrawPixelExactLine
    // The image's memory while drawing straight into it; null for other devices, or when
    // UseDirectRaster is off.
    std::unique_ptr<DirectRaster> Raster;
    bool UseDirectRaster = true;  // off: everything through QPainter
    bool DropRepeats = true;      // off: every marker and segment is drawn
    std::size_t ChunkPoints = DefaultChunkPoints;
    // The directed segments of the polyline under way on a vector device, in slots by
    // hash; a slot of an earlier polyline counts as empty.
    struct SegmentSlot {
        uint64_t Key = 0;
        uint32_t Polyline = 0;
    };
    std::vector<SegmentSlot> Segments;
    uint32_t PolylineNumber = 0;
    std::function<void()> WhenSlow;
    std::chrono::steady_clock::time_point SlowAt;
    uint32_t CallsSinceClock = 0;
    static constexpr uint32_t CallsPerClock = 1 << 14;
    std::vector<uint32_t> MarkerTable;  // scratch for dropping covered markers
    std::vector<uint8_t> MarkerKept;
};

}  // namespace platform
