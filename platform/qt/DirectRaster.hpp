#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Draws one-pixel solid lines and pen-outlined, filled rectangles straight into the memory
// of a 32-bit image (one uint32_t 0xAARRGGBB per pixel), pixel for pixel as Qt's raster
// engine draws them with an aliased cosmetic pen and flat caps: a run of LineTo is one
// polyline, with the engine's rounding, its clipping at one pixel beyond the image, and
// its joints (a pixel two segments share is set once, a corner gap is filled). A run is
// streamed point by point, so it needs no buffer whatever its length. It knows nothing of
// dashes, text, transforms or clipping regions: those stay on QPainter.
class DirectRaster {
public:
    DirectRaster(uint32_t* bits, std::ptrdiff_t pixelsPerLine, int width, int height);

    // A run of lines in one opaque colour: MoveTo (x, y), then LineTo for every later
    // point, then EndRun. What a run draws depends on its last segment, so the last one is
    // drawn by EndRun.
    void StartRun(int x, int y, uint32_t color);
    void RunTo(int x, int y);
    void EndRun();
    bool InRun() const { return Running; }

    // Rectangle(l, t, r, b) with l < r and t < b: the outline on l..r-1 and t..b-1 in
    // `pen`, the inside in `fill`; clipped to the image.
    void Rectangle(int left, int top, int right, int bottom, uint32_t pen, uint32_t fill);

private:
    struct Pixel {
        int X = INT_MIN;
        int Y = INT_MIN;
        friend bool operator==(const Pixel&, const Pixel&) = default;
    };
    // Where the polyline's joint logic stands after a segment: the segment's last pixel,
    // its direction and whether it was nearly axis-aligned.
    struct Joint {
        Pixel Last;
        uint8_t Direction = 0;
        bool AxisAligned = false;
        friend bool operator==(const Joint&, const Joint&) = default;
    };
    struct Point {
        int X = 0;
        int Y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Segment {
        Point From, To;
    };

    bool ClipSegment(double& x1, double& y1, double& x2, double& y2, Joint& joint) const;
    // One segment of a polyline from `joint`; plots its pixels when `plot` is set and
    // leaves `joint` as the next segment finds it.
    void Stroke(Segment s, Joint& joint, bool plot);
    // The joint that the segment leaves behind, without drawing it: how a closed polyline
    // meets its first segment.
    Joint LastPointOf(Segment s) const;
    void Plot(int x, int y)
    {
        if (unsigned(x) < unsigned(Width) && unsigned(y) < unsigned(Height))
            Bits[std::ptrdiff_t(y) * Stride + x] = Color;
    }
    struct CacheEntry;
    // A segment already drawn from the same joint in this run draws the same pixels and
    // leaves the same joint: it is looked up here instead of drawn again.
    CacheEntry& Slot(Segment s, const Joint& joint);
    // Draws a segment of the polyline that is not its last.
    void CommitSegment(Segment s);
    static bool Reversed(Segment s);

    uint32_t* Bits;
    std::ptrdiff_t Stride;
    int Width;
    int Height;
    double XMin, XMax, YMin, YMax;  // where segments are clipped: one pixel around the image

    // The run under way.
    bool Running = false;
    uint32_t Color = 0;
    Point Start;          // the run's first point
    Point Previous;       // the point before the one last taken
    Point Current;        // the point last taken
    Joint State;          // the polyline's joint after the segments committed so far
    bool HavePending = false;
    Segment Pending;      // the last non-empty segment so far, drawn once a later one comes
    Point BeforePending;  // the point before Pending.From
    bool HaveFirst = false;
    Segment First;        // the first non-empty segment: drawn last, once the run's end
                          // says whether the polyline closes on its start

    struct CacheEntry {
        Segment Key;
        Joint Before;
        Joint After;
        uint32_t Run = 0;  // the run it was drawn in; 0: empty
    };
    std::vector<CacheEntry> Cache;
    uint32_t RunNumber = 0;
};

}  // namespace platform
