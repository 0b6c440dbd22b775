#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Draws one-pixel lines and markers straight into the memory of a 32-bit image (0xAARRGGBB
// pixels, row after row). It keeps no state but where the pixels are, allocates nothing,
// and sets only pixels inside the image; it knows nothing of pens, batches or QPainter.
//
// A line from (x0, y0) to (x1, y1) is the integer Bresenham walk: dx = |x1 - x0|,
// dy = -|y1 - y0|, err = dx + dy; at each step the pixel is set, then e2 = 2 err; if
// e2 >= dy, x steps towards x1 and err += dy; if e2 <= dx, y steps towards y1 and
// err += dx; the walk stops on reaching (x1, y1), which is not set. Worked out, the walk
// steps the longer axis every time (M = the longer length, m = the shorter), and its i-th
// pixel (0 <= i < M) is i steps along that axis and floor((2 m i + M) / (2 M)) steps
// along the other: e.g. (0,0) to (5,2) sets (0,0) (1,0) (2,1) (3,1) (4,2). That form lets
// a line reaching far outside the image start and stop at its first and last pixel
// inside it, with exactly the pixels the whole walk would set there.
// A raster may be restricted to a rectangle of its image (Within): it then sets only the
// pixels of that rectangle, exactly those that the whole image's raster would set there,
// so that rasters restricted to rectangles that tile the image together draw the same
// picture as one, each on its own thread.
class ImageRaster {
public:
    // `pixelsPerLine` is the distance from one row to the next, in pixels.
    ImageRaster(uint32_t* bits, std::ptrdiff_t pixelsPerLine, int width, int height)
        : Bits(bits)
        , PixelsPerLine(pixelsPerLine)
        , Left(0)
        , Top(0)
        , Right(width)
        , Bottom(height)
    {
    }

    // The same raster, setting only pixels in left..right-1 x top..bottom-1 as well.
    ImageRaster Within(int left, int top, int right, int bottom) const
    {
        ImageRaster within = *this;
        within.Left = left > Left ? left : Left;
        within.Top = top > Top ? top : Top;
        within.Right = right < Right ? right : Right;
        within.Bottom = bottom < Bottom ? bottom : Bottom;
        if (within.Right < within.Left)
            within.Right = within.Left;
        if (within.Bottom < within.Top)
            within.Bottom = within.Top;
        return within;
    }

    // Sets the pixels of the walk from (x0, y0) up to, not including, (x1, y1).
    void Line(int x0, int y0, int x1, int y1, uint32_t color) const;

    // Outlines l..r-1 x t..b-1 in `pen` and fills the inside with `fill`; nothing when
    // r <= l or b <= t.
    void Marker(int left, int top, int right, int bottom, uint32_t pen, uint32_t fill) const;

    // Sets column x from row `from` to row `to`, both included, where it is inside.
    void Column(int64_t x, int64_t from, int64_t to, uint32_t color) const;

    // Whether the walk from (x0, y0) to (x1, y1) lies in one or two columns, as the walk of
    // a segment longer in y than in x and at most one column wide does. Then it calls
    // span(x, from, to) for each of them, with the rows from..to (from <= to) that the walk
    // sets there, and so describes every pixel of the walk, inside the raster or not.
    template <typename Span>
    static bool ColumnSpans(int x0, int y0, int x1, int y1, Span span)
    {
        const int64_t dx = int64_t(x1) - x0;
        const int64_t dy = int64_t(y1) - y0;
        const int64_t M = dy < 0 ? -dy : dy;
        if (dx < -1 || dx > 1 || M <= (dx < 0 ? -dx : dx))
            return false;
        // Pixel i of the walk (0 <= i < M) is i rows from y0, in column x0 + dx q(i) with
        // q(i) = floor((2 |dx| i + M) / (2 M)): for |dx| = 1 that is 0 while i < M / 2, so
        // the first ceil(M / 2) pixels lie in x0 and the rest in x1.
        const int64_t inFirst = dx == 0 ? M : (M + 1) / 2;
        const int64_t s = dy < 0 ? -1 : 1;
        auto rows = [&](int64_t x, int64_t i0, int64_t i1) {
            const int64_t a = y0 + s * i0, b = y0 + s * (i1 - 1);
            span(x, a < b ? a : b, a < b ? b : a);
        };
        rows(x0, 0, inFirst);
        if (inFirst < M)
            rows(x1, inFirst, M);
        return true;
    }

private:
    // Line for a segment with an end outside the image.
    void Clipped(int x0, int y0, int x1, int y1, uint32_t color) const;
    // Sets `left` + 1 pixels from `p` on: the walk of a line M by m long from a step whose
    // e (see Line) is `e`.
    void Walk(uint32_t* p, int64_t left, int64_t e, int64_t M, int64_t m, bool xMajor, int sa, int sb,
        uint32_t color) const;
    void Row(int64_t y, int64_t from, int64_t to, uint32_t color) const;  // x in from..to, clipped
    bool Inside(int x, int y) const
    {
        // Unsigned differences: one comparison for each axis, and no overflow at the ends
        // of the int range.
        return unsigned(x) - unsigned(Left) < unsigned(Right - Left) && unsigned(y) - unsigned(Top) < unsigned(Bottom - Top);
    }

    uint32_t* Bits;  // pixel (0, 0) of the image
    std::ptrdiff_t PixelsPerLine;
    // The pixels that may be set: Left..Right-1 x Top..Bottom-1.
    int Left;
    int Top;
    int Right;
    int Bottom;
};

inline void ImageRaster::Line(int x0, int y0, int x1, int y1, uint32_t color) const
{
    if (Inside(x0, y0) && Inside(x1, y1)) {
        // All of it in the image: the walk as defined, M steps.
        const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
        const int dy = y1 > y0 ? y0 - y1 : y1 - y0;
        const std::ptrdiff_t xStep = x1 >= x0 ? 1 : -1;
        const std::ptrdiff_t yStep = y1 >= y0 ? PixelsPerLine : -PixelsPerLine;
        uint32_t* p = Bits + std::ptrdiff_t(y0) * PixelsPerLine + x0;
        int err = dx + dy;
        for (int steps = dx > -dy ? dx : -dy; steps > 0; --steps) {
            *p = color;
            // Both steps chosen without a branch: which is taken does not repeat in any
            // pattern a processor would guess.
            const int e2 = 2 * err;
            const bool stepX = e2 >= dy;
            const bool stepY = e2 <= dx;
            err += (stepX ? dy : 0) + (stepY ? dx : 0);
            p += (stepX ? xStep : 0) + (stepY ? yStep : 0);
        }
        return;
    }
    Clipped(x0, y0, x1, y1, color);
}

}  // namespace platform
