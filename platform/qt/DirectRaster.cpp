// The raster engine's aliased one-pixel lines, redone on the image's memory. Coordinates
// go through the same steps: clipped in floating point to one pixel around the image, then
// 26.6 fixed point for the ends and 16.16 for the slope, walked along the major axis from
// the smaller end without the larger one. Between the segments of one polyline a joint
// removes a pixel both would set, fills a gap at a corner, and evens a step of the same
// direction; the first segment of a polyline that ends on its start meets the last one
// the same way. The integer steps wrap as 32-bit integers, like the engine's own.

#include "platform/qt/DirectRaster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

enum : uint8_t {
    NoDirection = 0,
    TopToBottom = 1,
    BottomToTop = 2,
    LeftToRight = 4,
    RightToLeft = 8,
    VerticalMask = 3,
    HorizontalMask = 12,
};

enum : int { CapBegin = 1, CapEnd = 2 };

constexpr std::size_t CacheSize = 4096;  // entries of the repeated-segment cache; a power of 2

int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

int SwapCaps(int caps) { return ((caps & CapBegin) << 1) | ((caps & CapEnd) >> 1); }

// a / b in 16.16 fixed point, the quotient truncated towards zero.
int32_t FixedDiv(int32_t a, int32_t b) { return Wrap(int64_t(a) * 65536 / b); }

int32_t Fixed26(double v) { return int32_t(v * 64.); }

}  // namespace

DirectRaster::DirectRaster(uint32_t* bits, std::ptrdiff_t pixelsPerLine, int width, int height)
    : Bits(bits)
    , Stride(pixelsPerLine)
    , Width(width)
    , Height(height)
    , XMin(-1)
    , XMax(double(width - 1) + 2)
    , YMin(-1)
    , YMax(double(height - 1) + 2)
{
}

bool DirectRaster::ClipSegment(double& x1, double& y1, double& x2, double& y2, Joint& joint) const
{
    if (x1 < XMin) {
        if (x2 <= XMin)
            goto clipped;
        y1 += (y2 - y1) / (x2 - x1) * (XMin - x1);
        x1 = XMin;
    } else if (x1 > XMax) {
        if (x2 >= XMax)
            goto clipped;
        y1 += (y2 - y1) / (x2 - x1) * (XMax - x1);
        x1 = XMax;
    }
    if (x2 < XMin) {
        joint.Last.X = INT_MIN;
        y2 += (y2 - y1) / (x2 - x1) * (XMin - x2);
        x2 = XMin;
    } else if (x2 > XMax) {
        joint.Last.X = INT_MIN;
        y2 += (y2 - y1) / (x2 - x1) * (XMax - x2);
        x2 = XMax;
    }
    if (y1 < YMin) {
        if (y2 <= YMin)
            goto clipped;
        x1 += (x2 - x1) / (y2 - y1) * (YMin - y1);
        y1 = YMin;
    } else if (y1 > YMax) {
        if (y2 >= YMax)
            goto clipped;
        x1 += (x2 - x1) / (y2 - y1) * (YMax - y1);
        y1 = YMax;
    }
    if (y2 < YMin) {
        joint.Last.X = INT_MIN;
        x2 += (x2 - x1) / (y2 - y1) * (YMin - y2);
        y2 = YMin;
    } else if (y2 > YMax) {
        joint.Last.X = INT_MIN;
        x2 += (x2 - x1) / (y2 - y1) * (YMax - y2);
        y2 = YMax;
    }
    return false;
clipped:
    joint.Last.X = INT_MIN;
    return true;
}

void DirectRaster::Stroke(Segment s, Joint& joint, bool plot)
{
    double rx1 = s.From.X, ry1 = s.From.Y, rx2 = s.To.X, ry2 = s.To.Y;
    if (ClipSegment(rx1, ry1, rx2, ry2, joint))
        return;
    int32_t x1 = Fixed26(rx1), y1 = Fixed26(ry1), x2 = Fixed26(rx2), y2 = Fixed26(ry2);
    const int32_t dx = std::abs(x2 - x1);
    const int32_t dy = std::abs(y2 - y1);
    Pixel last = joint.Last;
    int caps = 0;

    // The walk is written once for the vertical case; the horizontal one runs it with the
    // axes exchanged (major = y or x).
    const bool vertical = dx < dy;
    if (!vertical && dx == 0)
        return;
    int32_t m1 = vertical ? y1 : x1, m2 = vertical ? y2 : x2;  // major axis
    int32_t n1 = vertical ? x1 : y1, n2 = vertical ? x2 : y2;  // minor axis
    uint8_t dir = vertical ? TopToBottom : LeftToRight;
    const uint8_t mask = vertical ? VerticalMask : HorizontalMask;
    bool swapped = false;
    if (m1 > m2) {
        swapped = true;
        std::swap(m1, m2);
        std::swap(n1, n2);
        caps = SwapCaps(caps);
        dir = vertical ? BottomToTop : RightToLeft;
    }
    const int32_t inc = FixedDiv(n2 - n1, m2 - m1);
    int32_t n = Wrap(int64_t(n1) * 1024);
    if ((joint.Direction ^ mask) == dir)
        caps |= swapped ? CapEnd : CapBegin;
    if (caps & CapBegin) {
        m1 -= 32;
        n = Wrap(int64_t(n) - (inc >> 1));
    }
    if (caps & CapEnd)
        m2 += 32;

    int32_t m = (m1 + 32) >> 6;
    int32_t ms = (m2 + 32) >> 6;
    const int32_t round = inc > 0 ? 32 : 0;
    const int32_t lastMajor = vertical ? joint.Last.Y : joint.Last.X;
    if ((caps & CapBegin) && lastMajor == m + 1)
        ++m;

    if (m != ms) {
        n = Wrap(int64_t(n) + ((int64_t(m) * 64 + round - m1) * inc >> 6));
        // The first and last pixel, as (minor, major).
        Pixel first { n >> 16, m };
        Pixel end { Wrap(int64_t(n) + int64_t(ms - m - 1) * inc) >> 16, ms - 1 };
        if (swapped)
            std::swap(first, end);
        if (!vertical) {
            std::swap(first.X, first.Y);
            std::swap(end.X, end.Y);
        }
        last = end;

        const bool axisAligned = std::abs(inc) < (1 << 14);
        if (joint.Last.X > INT_MIN) {
            const Pixel& lp = joint.Last;
            if (first == lp) {
                // The previous segment set this pixel already.
                if (swapped) {
                    --ms;
                } else {
                    ++m;
                    n = Wrap(int64_t(n) + inc);
                }
            } else if (joint.Direction != dir
                && (((axisAligned && joint.AxisAligned) && lp.X != first.X && lp.Y != first.Y)
                    || (std::abs(lp.X - first.X) > 1 || std::abs(lp.Y - first.Y) > 1))) {
                // A gap at the corner: one pixel more.
                if (swapped) {
                    ++ms;
                } else {
                    --m;
                    n = Wrap(int64_t(n) - inc);
                }
            } else if (joint.Direction == dir && std::abs(lp.X - first.X) <= 1 && std::abs(lp.Y - first.Y) > 1) {
                // A step of the same direction: half a pixel along, whichever axis is the
                // major one (the engine tests x and y this way round in both cases).
                n = Wrap(int64_t(n) + (inc >> 1));
                const int32_t minor = swapped ? n >> 16 : Wrap(int64_t(n) + int64_t(ms - m - 1) * inc) >> 16;
                if (vertical)
                    last.X = minor;
                else
                    last.Y = minor;
            }
        }
        joint.Direction = dir;
        joint.AxisAligned = axisAligned;

        if (plot) {
            if (vertical) {
                do {
                    Plot(n >> 16, m);
                    n = Wrap(int64_t(n) + inc);
                } while (++m < ms);
            } else {
                do {
                    Plot(m, n >> 16);
                    n = Wrap(int64_t(n) + inc);
                } while (++m < ms);
            }
        }
    }
    joint.Last = last;
}

DirectRaster::Joint DirectRaster::LastPointOf(Segment s) const
{
    Joint joint;  // the pixel unknown
    double rx1 = s.From.X, ry1 = s.From.Y, rx2 = s.To.X, ry2 = s.To.Y;
    if (ClipSegment(rx1, ry1, rx2, ry2, joint))
        return joint;
    int32_t x1 = Fixed26(rx1), y1 = Fixed26(ry1), x2 = Fixed26(rx2), y2 = Fixed26(ry2);
    const int32_t dx = std::abs(x2 - x1);
    const int32_t dy = std::abs(y2 - y1);
    const bool vertical = dx < dy;
    if (!vertical && dx == 0)
        return joint;
    int32_t m1 = vertical ? y1 : x1, m2 = vertical ? y2 : x2;
    int32_t n1 = vertical ? x1 : y1, n2 = vertical ? x2 : y2;
    bool swapped = false;
    if (m1 > m2) {
        swapped = true;
        std::swap(m1, m2);
        std::swap(n1, n2);
    }
    const int32_t inc = FixedDiv(n2 - n1, m2 - m1);
    int32_t n = Wrap(int64_t(n1) * 1024);
    const int32_t m = (m1 + 32) >> 6;
    const int32_t ms = (m2 + 32) >> 6;
    const int32_t round = inc > 0 ? 32 : 0;
    if (m != ms) {
        n = Wrap(int64_t(n) + ((int64_t(m) * 64 + round - m1) * inc >> 6));
        Pixel p = swapped ? Pixel { n >> 16, m } : Pixel { Wrap(int64_t(n) + int64_t(ms - m - 1) * inc) >> 16, ms - 1 };
        if (!vertical)
            std::swap(p.X, p.Y);
        joint.Last = p;
        joint.Direction = vertical ? (swapped ? BottomToTop : TopToBottom) : (swapped ? RightToLeft : LeftToRight);
        joint.AxisAligned = std::abs(inc) < (1 << 14);
    }
    return joint;
}

bool DirectRaster::Reversed(Segment s)
{
    const int dx = s.To.X - s.From.X;
    const int dy = s.To.Y - s.From.Y;
    return std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
}

DirectRaster::CacheEntry& DirectRaster::Slot(Segment s, const Joint& joint)
{
    if (Cache.empty())
        Cache.resize(CacheSize);
    uint64_t h = uint64_t(uint32_t(s.From.X)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(s.From.Y)) * 0xC2B2AE3D27D4EB4Full;
    h ^= uint64_t(uint32_t(s.To.X)) * 0x165667B19E3779F9ull;
    h ^= uint64_t(uint32_t(s.To.Y)) * 0x27D4EB2F165667C5ull;
    h ^= uint64_t(uint32_t(joint.Last.X)) * 0x94D049BB133111EBull;
    h ^= uint64_t(uint32_t(joint.Last.Y) ^ (uint32_t(joint.Direction) << 24)) * 0xBF58476D1CE4E5B9ull;
    return Cache[(h ^ (h >> 29)) >> 52 & (CacheSize - 1)];
}

void DirectRaster::CommitSegment(Segment s)
{
    if (!HaveFirst) {
        // Its pixels wait for the end of the run; the joint it leaves is that of an open
        // polyline, which is what it is unless the run ends on its start.
        HaveFirst = true;
        First = s;
        Stroke(s, State, false);
        return;
    }
    CacheEntry& e = Slot(s, State);
    if (e.Run == RunNumber && e.Key.From == s.From && e.Key.To == s.To && e.Before == State) {
        State = e.After;
        return;
    }
    e.Key = s;
    e.Before = State;
    Stroke(s, State, true);
    e.After = State;
    e.Run = RunNumber;
}

void DirectRaster::StartRun(int x, int y, uint32_t color)
{
    if (Running)
        EndRun();
    Running = true;
    Color = color;
    Start = Previous = Current = { x, y };
    State = Joint {};
    HavePending = false;
    HaveFirst = false;
    if (++RunNumber == 0)
        ++RunNumber;
}

void DirectRaster::RunTo(int x, int y)
{
    const Point p { x, y };
    if (p != Current) {
        const Segment s { Current, p };
        // The engine walks a backwards segment from its end: its start pixel is set here,
        // as LineTo draws it.
        if (Reversed(s))
            Plot(s.From.X, s.From.Y);
        if (HavePending)
            CommitSegment(Pending);
        Pending = s;
        BeforePending = Previous;
        HavePending = true;
    }
    Previous = Current;
    Current = p;
}

void DirectRaster::EndRun()
{
    if (!Running)
        return;
    Running = false;
    if (!HavePending)
        return;

    // The polyline ends with the last non-empty segment, unless that one runs backwards:
    // then it ends where that segment starts, and the segment is drawn on its own without
    // its end point.
    const bool lastReversed = Reversed(Pending);
    if (!HaveFirst) {
        // The only segment that sets pixels; a polyline of it alone cannot close.
        if (!lastReversed) {
            Joint fresh;
            Stroke(Pending, fresh, true);
            return;
        }
    } else {
        Point end = Pending.To, beforeEnd = Pending.From;
        if (lastReversed) {
            end = Pending.From;
            beforeEnd = BeforePending;
        } else {
            CommitSegment(Pending);
        }
        Joint joint;
        if (end == Start)
            joint = LastPointOf({ beforeEnd, end });
        Stroke(First, joint, true);
        if (!lastReversed)
            return;
    }

    const bool endInside = unsigned(Pending.To.X) < unsigned(Width) && unsigned(Pending.To.Y) < unsigned(Height);
    uint32_t* endPixel = endInside ? Bits + std::ptrdiff_t(Pending.To.Y) * Stride + Pending.To.X : nullptr;
    const uint32_t under = endInside ? *endPixel : 0;
    Joint fresh;
    Stroke(Pending, fresh, true);
    if (endInside)
        *endPixel = under;
}

void DirectRaster::Rectangle(int left, int top, int right, int bottom, uint32_t pen, uint32_t fill)
{
    if (left >= 0 && top >= 0 && right <= Width && bottom <= Height && right - left >= 2 && bottom - top >= 2) {
        // Wholly inside: the outline is every pixel of the border.
        for (int y = top; y < bottom; ++y) {
            uint32_t* row = Bits + std::ptrdiff_t(y) * Stride;
            if (y == top || y == bottom - 1) {
                std::fill(row + left, row + right, pen);
            } else {
                row[left] = pen;
                std::fill(row + left + 1, row + right - 1, fill);
                row[right - 1] = pen;
            }
        }
        return;
    }

    // The inside l..r-2, t..b-2, then the outline as the closed polygon through the four
    // corners, which the engine clips and joins like any polyline.
    const int l = std::max(left, 0), r = std::min(right - 1, Width);
    const int t = std::max(top, 0), b = std::min(bottom - 1, Height);
    for (int y = t; y < b; ++y)
        std::fill(Bits + std::ptrdiff_t(y) * Stride + l, Bits + std::ptrdiff_t(y) * Stride + std::max(l, r), fill);
    const uint32_t color = Color;
    Color = pen;
    const Point corners[4] = { { left, top }, { right - 1, top }, { right - 1, bottom - 1 }, { left, bottom - 1 } };
    Joint joint = LastPointOf({ corners[3], corners[0] });
    for (int i = 0; i < 4; ++i)
        Stroke({ corners[i], corners[(i + 1) % 4] }, joint, true);
    Color = color;
}

}  // namespace platform
