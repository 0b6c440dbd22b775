// Lines and markers drawn into an image against a reference written here from what
// LineTo and Rectangle mean: the integer Bresenham walk from a segment's start up to,
// not including, its end (a polyline is its segments in order), and a marker outlined on
// l..r-1 x t..b-1 with the inside white. The reference walks every segment whole and
// keeps what falls in the image; the device context must set exactly those pixels,
// however far outside its segments reach and however often they repeat.
#include "platform/Gdi.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtDeviceContext.hpp"
#include "platform/qt/tests/TestRandom.hpp"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSvgGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;

void StartQt()
{
    static int argc = 1;
    static char name[] = "ImageRasterTest";
    static char* argv[] = { name, nullptr };
    StartPlatform(argc, argv);
}

using test::Random;

constexpr uint32_t Grey = 0xFF808080u;
constexpr uint32_t White = 0xFFFFFFFFu;
constexpr COLORREF PenColour = RGB(200, 30, 90);
constexpr uint32_t PenPixel = 0xFFC81E5Au;

struct Point {
    int X, Y;
};

// The reference: pixels of a width x height picture, set by the definitions above.
class Reference {
public:
    Reference(int width, int height) : Width(width), Height(height), Pixels(std::size_t(width) * height, Grey) {}

    void Set(int64_t x, int64_t y, uint32_t colour)
    {
        if (x >= 0 && x < Width && y >= 0 && y < Height)
            Pixels[std::size_t(y) * Width + std::size_t(x)] = colour;
    }

    // The walk exactly as it is defined, one step at a time, however long.
    void Line(Point from, Point to)
    {
        int64_t x = from.X, y = from.Y;
        const int64_t dx = std::llabs(int64_t(to.X) - from.X);
        const int64_t dy = -std::llabs(int64_t(to.Y) - from.Y);
        const int sx = to.X >= from.X ? 1 : -1;
        const int sy = to.Y >= from.Y ? 1 : -1;
        int64_t err = dx + dy;
        while (x != to.X || y != to.Y) {
            Set(x, y, PenPixel);
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

    void Marker(int l, int t, int r, int b)
    {
        // Only the pixels in the picture can be seen.
        for (int64_t y = std::max<int64_t>(t, 0); y < std::min<int64_t>(b, Height); ++y)
            for (int64_t x = std::max<int64_t>(l, 0); x < std::min<int64_t>(r, Width); ++x)
                Set(x, y, x == l || x == r - 1 || y == t || y == b - 1 ? PenPixel : White);
    }

    int Width, Height;
    std::vector<uint32_t> Pixels;
};

// A grey image with a device context drawing on it in PenColour.
class Picture {
public:
    Picture(int width, int height, QImage::Format format = QImage::Format_RGB32)
        : Image(width, height, format)
    {
        StartQt();
        Image.fill(QColor::fromRgb(Grey));
        EXPECT_TRUE(Dc.Begin(&Image));
        Pen = CreatePen(PS_SOLID, 1, PenColour);
        Previous = SelectObject(&Dc, Pen);
    }

    HDC dc() { return &Dc; }

    // Ends the drawing and names the first few pixels that differ from `reference`.
    int Differences(const Reference& reference)
    {
        SelectObject(&Dc, Previous);
        DeleteObject(Pen);
        Dc.End();
        int differing = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x) {
                const uint32_t got = Image.pixel(x, y) | 0xFF000000u;
                const uint32_t want = reference.Pixels[std::size_t(y) * reference.Width + std::size_t(x)];
                if (got != want && ++differing <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << ": " << got << " instead of " << want;
            }
        return differing;
    }

private:
    QImage Image;
    DeviceContext Dc;
    HPEN Pen = nullptr;
    HGDIOBJ Previous = nullptr;
};

constexpr int W = 61;
constexpr int H = 43;

struct Segment {
    std::string Name;
    Point From, To;
};

// Segments of every kind: each octant and the axes, lengths 0 and 1, through the
// image and beside it, from far outside and at the ends of the 16-bit range.
std::vector<Segment> Segments()
{
    std::vector<Segment> rows {
        { "no length", { 20, 20 }, { 20, 20 } },
        { "one right", { 20, 20 }, { 21, 20 } },
        { "one left", { 20, 20 }, { 19, 20 } },
        { "one down", { 20, 20 }, { 20, 21 } },
        { "one up", { 20, 20 }, { 20, 19 } },
        { "one diagonal", { 20, 20 }, { 21, 19 } },
        { "half slope", { 0, 0 }, { 5, 2 } },
        { "ties", { 3, 3 }, { 13, 8 } },
        { "steep ties", { 3, 3 }, { 8, 13 } },
        { "int16 corner to corner", { -32768, -32768 }, { 32767, 32767 } },
        { "int16 across", { -32768, 21 }, { 32767, 20 } },
        { "int16 down", { 30, 32767 }, { 29, -32768 } },
        { "int16 shallow", { 32767, -32768 }, { -32768, 32767 } },
        { "int16 through", { -32768, -100 }, { 32767, 100 } },
        { "far outside, passing by", { -30000, -5 }, { 30000, -6 } },
        { "far outside, ending inside", { -20000, 9000 }, { 30, 20 } },
        { "far outside, starting inside", { 30, 20 }, { 25000, -7000 } },
        { "beyond 16 bits", { -100000000, 10 }, { 100000000, 30 } },
        { "at the edges", { 0, H - 1 }, { W - 1, 0 } },
    };
    Random random(17);
    for (int octant = 0; octant < 8; ++octant)
        for (int i = 0; i < 40; ++i) {
            const int major = random.Between(0, 90);
            const int minor = random.Between(0, major);
            int dx = octant & 1 ? minor : major;
            int dy = octant & 1 ? major : minor;
            if (octant & 2)
                dx = -dx;
            if (octant & 4)
                dy = -dy;
            const Point from { random.Between(-40, W + 40), random.Between(-40, H + 40) };
            rows.push_back({ "octant " + std::to_string(octant) + " #" + std::to_string(i), from,
                { from.X + dx, from.Y + dy } });
        }
    for (int i = 0; i < 60; ++i) {
        const int reach = i < 30 ? 40000 : 1000;
        rows.push_back({ "random #" + std::to_string(i), { random.Between(-reach, reach), random.Between(-reach, reach) },
            { random.Between(-reach, reach), random.Between(-reach, reach) } });
    }
    return rows;
}

TEST(ImageRaster, EachSegmentSetsThePixelsOfItsWalk)
{
    for (const Segment& segment : Segments()) {
        SCOPED_TRACE(segment.Name);
        Picture picture(W, H);
        MoveTo(picture.dc(), segment.From.X, segment.From.Y);
        LineTo(picture.dc(), segment.To.X, segment.To.Y);
        Reference reference(W, H);
        reference.Line(segment.From, segment.To);
        EXPECT_EQ(picture.Differences(reference), 0);
    }
}

// Polylines that run back over themselves (a zigzag between two points, a walk that
// turns back) and leave the image and come back: each segment is its own walk, joints
// are set by the segment that starts there, and segments repeated any number of times
// change nothing. One of them is far longer than any batch.
TEST(ImageRaster, PolylinesAreTheirSegmentsInOrder)
{
    struct Case {
        std::string Name;
        std::vector<Point> Points;
    };
    std::vector<Case> cases;
    cases.push_back({ "zigzag", {} });
    for (int i = 0; i < 301; ++i)
        cases.back().Points.push_back(i % 2 ? Point { 50, 35 } : Point { 3, 4 });
    cases.push_back({ "back and forth along one row", { { 5, 5 }, { 40, 5 }, { 5, 5 }, { 40, 5 }, { 22, 5 } } });
    cases.push_back({ "there and back by another walk", { { 2, 2 }, { 57, 23 }, { 2, 2 } } });
    Random random(99);
    for (int walk = 0; walk < 6; ++walk) {
        cases.push_back({ "random walk " + std::to_string(walk), {} });
        const int count = walk == 0 ? 300000 : 500;
        const int reach = walk % 2 ? 30 : 200;
        Point p { W / 2, H / 2 };
        for (int i = 0; i < count; ++i) {
            cases.back().Points.push_back(p);
            if (random.Between(0, 3) == 0 && cases.back().Points.size() > 2) {
                p = cases.back().Points[cases.back().Points.size() - 2];  // back the way it came
            } else {
                p.X = std::clamp(p.X + random.Between(-reach, reach), -400, W + 400);
                p.Y = std::clamp(p.Y + random.Between(-reach, reach), -400, H + 400);
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Picture picture(W, H);
        Reference reference(W, H);
        MoveTo(picture.dc(), c.Points[0].X, c.Points[0].Y);
        for (std::size_t i = 1; i < c.Points.size(); ++i) {
            LineTo(picture.dc(), c.Points[i].X, c.Points[i].Y);
            reference.Line(c.Points[i - 1], c.Points[i]);
        }
        EXPECT_EQ(picture.Differences(reference), 0);
    }
}

// Markers in call order, each one over what was drawn before it, whatever it repeats:
// inside the image, across its edges, far outside, one or two units wide; lines drawn
// between them stay in their place in the order.
TEST(ImageRaster, MarkersAndLinesKeepTheirOrder)
{
    for (auto format : { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied }) {
        Picture picture(W, H, format);
        Reference reference(W, H);
        Random random(5);
        Point at { 10, 10 };
        MoveTo(picture.dc(), at.X, at.Y);
        for (int i = 0; i < 3000; ++i) {
            if (random.Between(0, 4) == 0) {
                const Point to { random.Between(-20, W + 20), random.Between(-20, H + 20) };
                MoveTo(picture.dc(), at.X, at.Y);
                LineTo(picture.dc(), to.X, to.Y);
                reference.Line(at, to);
                at = to;
                continue;
            }
            const bool repeat = random.Between(0, 2) == 0;
            const int l = repeat ? 20 : random.Between(-30, W + 10);
            const int t = repeat ? 15 : random.Between(-30, H + 10);
            const int w = repeat ? 8 : random.Between(1, 12);
            const int h = repeat ? 6 : random.Between(1, 12);
            Rectangle(picture.dc(), l, t, l + w, t + h);
            reference.Marker(l, t, l + w, t + h);
        }
        for (auto [l, t, r, b] : { std::array { -100000, -100000, 100000, 100000 }, { 3, -40000, 9, 40000 } }) {
            Rectangle(picture.dc(), l, t, r, b);
            reference.Marker(l, t, r, b);
        }
        EXPECT_EQ(picture.Differences(reference), 0);
    }
}

// On a vector device the repeats are left out: a zigzag over the same two segments and a
// marker drawn a thousand times cost about as much as drawing them once.
TEST(ImageRaster, VectorPicturesLeaveOutRepeatedSegmentsAndMarkers)
{
    StartQt();
    auto svgBytes = [](int repeats) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(100, 100));
        DeviceContext dc;
        EXPECT_TRUE(dc.Begin(&generator));
        MoveTo(&dc, 10, 10);
        for (int i = 0; i < repeats; ++i) {
            LineTo(&dc, 50, 80);
            LineTo(&dc, 10, 10);
        }
        for (int i = 0; i < repeats; ++i)
            Rectangle(&dc, 40, 40, 46, 46);
        dc.End();
        return bytes.size();
    };
    const auto once = svgBytes(1);
    EXPECT_LT(svgBytes(1000), once + 400);
}

}  // namespace
