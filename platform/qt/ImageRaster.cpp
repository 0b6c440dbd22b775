#include "platform/qt/ImageRaster.hpp"

#include <algorithm>

namespace platform {

namespace {

// Products of a length and a coordinate need up to 66 bits.
__extension__ typedef __int128 Wide;

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// floor(n / d) and ceil(n / d) for d > 0 and n >= 0.
Wide FloorDiv(Wide n, Wide d) { return n / d; }
Wide CeilDiv(Wide n, Wide d) { return (n + d - 1) / d; }

}  // namespace

void ImageRaster::Clipped(int x0, int y0, int x1, int y1, uint32_t color) const
{
    // Every pixel of the walk lies between its ends on each axis: both ends beyond the same
    // edge set nothing. Most segments that miss the rectangle end here, before the wide
    // arithmetic below.
    if ((x0 < Left && x1 < Left) || (x0 >= Right && x1 >= Right) || (y0 < Top && y1 < Top)
        || (y0 >= Bottom && y1 >= Bottom))
        return;
    const int64_t dx = Abs(int64_t(x1) - x0);
    const int64_t dy = Abs(int64_t(y1) - y0);
    if (dx == 0 && dy == 0)
        return;
    // The walk in terms of its longer ("major") axis a and its shorter one b: pixel i is
    // (a0 + sa i, b0 + sb q(i)) with q(i) = floor((2 m i + M) / (2 M)), 0 <= i < M. The
    // walk does not change when both ends move by the same amount: a0 and b0 are taken
    // from the rectangle's corner, which puts the rectangle at 0..aSize-1 x 0..bSize-1.
    const int64_t x0r = int64_t(x0) - Left;
    const int64_t y0r = int64_t(y0) - Top;
    const bool xMajor = dx >= dy;
    const int64_t M = xMajor ? dx : dy;
    const int64_t m = xMajor ? dy : dx;
    const int64_t a0 = xMajor ? x0r : y0r;
    const int64_t b0 = xMajor ? y0r : x0r;
    const int sa = (xMajor ? x1 >= x0 : y1 >= y0) ? 1 : -1;
    const int sb = (xMajor ? y1 >= y0 : x1 >= x0) ? 1 : -1;
    const int64_t aSize = xMajor ? Right - Left : Bottom - Top;
    const int64_t bSize = xMajor ? Bottom - Top : Right - Left;

    // The steps whose major coordinate lies in the image.
    Wide first = 0;
    Wide last = M - 1;
    if (sa > 0) {
        first = std::max<Wide>(first, -a0);
        last = std::min<Wide>(last, aSize - 1 - a0);
    } else {
        first = std::max<Wide>(first, a0 - (aSize - 1));
        last = std::min<Wide>(last, a0);
    }
    // ... and whose minor offset q lies in lowQ..highQ, so that the minor coordinate does.
    const int64_t lowQ = sb > 0 ? -b0 : b0 - (bSize - 1);
    const int64_t highQ = sb > 0 ? bSize - 1 - b0 : b0;
    if (highQ < 0)
        return;
    if (m == 0) {
        if (lowQ > 0)
            return;
    } else {
        // q(i) >= lowQ  <=>  i >= (2 M lowQ - M) / (2 m);  q(i) <= highQ  <=>  2 m i < 2 M highQ + M.
        if (lowQ > 0)
            first = std::max<Wide>(first, CeilDiv(Wide(2) * M * lowQ - M, Wide(2) * m));
        last = std::min<Wide>(last, FloorDiv(Wide(2) * M * highQ + M - 1, Wide(2) * m));
    }
    if (first > last)
        return;

    // The walk from step `first`: the minor axis steps after pixel i when
    // e(i) = 2 m (i + 1) - M (2 q(i) + 1) >= 0, and e(i + 1) = e(i) + 2 m, less 2 M if it did.
    const Wide scaled = Wide(2) * m * first + M;
    const int64_t q = int64_t(FloorDiv(scaled, Wide(2) * M));
    int64_t e = int64_t(scaled - Wide(2) * M * q) + 2 * m - 2 * M;
    const int64_t a = a0 + sa * int64_t(first);
    const int64_t b = b0 + sb * q;
    const int64_t x = (xMajor ? a : b) + Left;
    const int64_t y = (xMajor ? b : a) + Top;
    Walk(Bits + y * PixelsPerLine + x, int64_t(last - first), e, M, m, xMajor, sa, sb, color);
}

void ImageRaster::Walk(uint32_t* p, int64_t left, int64_t e, int64_t M, int64_t m, bool xMajor, int sa, int sb,
    uint32_t color) const
{
    if (m == 0) {
        if (xMajor && sa > 0) {
            std::fill(p, p + left + 1, color);
            return;
        }
        const std::ptrdiff_t step = xMajor ? sa : sa * PixelsPerLine;
        for (;; p += step) {
            *p = color;
            if (left-- == 0)
                return;
        }
    }

    const std::ptrdiff_t majorStep = xMajor ? sa : sa * PixelsPerLine;
    const std::ptrdiff_t minorStep = xMajor ? sb * PixelsPerLine : sb;
    const int64_t twoM = 2 * M;
    const int64_t twom = 2 * m;
    for (;;) {
        *p = color;
        if (left-- == 0)
            return;
        const bool minor = e >= 0;
        p += majorStep + (minor ? minorStep : 0);
        e += twom - (minor ? twoM : 0);
    }
}

void ImageRaster::Row(int64_t y, int64_t from, int64_t to, uint32_t color) const
{
    if (y < Top || y >= Bottom)
        return;
    from = std::max<int64_t>(from, Left);
    to = std::min<int64_t>(to, Right - 1);
    if (from <= to) {
        uint32_t* row = Bits + std::ptrdiff_t(y) * PixelsPerLine;
        std::fill(row + from, row + to + 1, color);
    }
}

void ImageRaster::Column(int64_t x, int64_t from, int64_t to, uint32_t color) const
{
    if (x < Left || x >= Right)
        return;
    from = std::max<int64_t>(from, Top);
    to = std::min<int64_t>(to, Bottom - 1);
    for (int64_t y = from; y <= to; ++y)
        Bits[std::ptrdiff_t(y) * PixelsPerLine + x] = color;
}

void ImageRaster::Marker(int left, int top, int right, int bottom, uint32_t pen, uint32_t fill) const
{
    if (right <= left || bottom <= top)
        return;
    const int r = right - 1;
    const int b = bottom - 1;
    if (left >= Left && top >= Top && right <= Right && bottom <= Bottom) {
        // All of it in the image, as nearly every marker is: row by row, top to bottom,
        // with no clipping; the same pixels as the outline over the fill below.
        const int w = right - left;
        uint32_t* row = Bits + std::ptrdiff_t(top) * PixelsPerLine + left;
        std::fill(row, row + w, pen);
        for (int y = top + 1; y < b; ++y) {
            row += PixelsPerLine;
            row[0] = pen;
            if (w > 2)
                std::fill(row + 1, row + w - 1, fill);
            row[w - 1] = pen;
        }
        if (b > top)
            std::fill(row + PixelsPerLine, row + PixelsPerLine + w, pen);
        return;
    }
    if (int64_t(r) - left >= 2) {
        const int64_t from = std::max<int64_t>(int64_t(top) + 1, Top);
        const int64_t to = std::min<int64_t>(int64_t(b) - 1, Bottom - 1);
        for (int64_t y = from; y <= to; ++y)
            Row(y, int64_t(left) + 1, int64_t(r) - 1, fill);
    }
    Row(top, left, r, pen);
    Row(b, left, r, pen);
    Column(left, top, b, pen);
    Column(r, top, b, pen);
}

}  // namespace platform
