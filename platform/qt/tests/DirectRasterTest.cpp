// The direct drawing into an image against QPainter's own: the same calls through a
// device context that draws straight into the image's memory and through one that sends
// everything to QPainter (whole polylines in one call, every marker drawn), compared
// pixel for pixel.
#include "platform/Gdi.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtDeviceContext.hpp"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSvgGenerator>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace platform;

void StartQt()
{
    static int argc = 1;
    static char name[] = "DirectRasterTest";
    static char* argv[] = { name, nullptr };
    StartPlatform(argc, argv);
}

// A reproducible stream of numbers.
class Random {
public:
    explicit Random(uint64_t seed) : State(seed) {}
    uint32_t Next()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(State >> 33);
    }
    int Between(int low, int high) { return low + int(Next() % uint32_t(high - low + 1)); }

private:
    uint64_t State;
};

using Drawing = std::function<void(HDC)>;

// What `draw` leaves on a grey image of `width` x `height` in `format`.
QImage Draw(const Drawing& draw, int width, int height, QImage::Format format, bool direct)
{
    QImage image(width, height, format);
    image.fill(QColor(128, 128, 128));
    DeviceContext dc;
    dc.UseDirectRaster = direct;
    if (!direct) {
        dc.ChunkPoints = std::numeric_limits<std::size_t>::max() / 2;  // one QPainter call per polyline
        dc.DropRepeats = false;
    }
    EXPECT_TRUE(dc.Begin(&image));
    EXPECT_EQ(dc.Raster != nullptr, direct);
    draw(&dc);
    dc.End();
    return image;
}

void ExpectSamePixels(const Drawing& draw, int width, int height, QImage::Format format, const std::string& what)
{
    const QImage reference = Draw(draw, width, height, format, false);
    const QImage direct = Draw(draw, width, height, format, true);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (reference.pixel(x, y) != direct.pixel(x, y) && ++differing <= 5)
                ADD_FAILURE() << what << ": pixel " << x << ", " << y << std::hex << " is " << direct.pixel(x, y)
                              << ", QPainter gives " << reference.pixel(x, y);
    EXPECT_EQ(differing, 0) << what;
}

// A coordinate for an image `extent` wide: mostly inside, often on or just beyond an edge,
// sometimes far beyond, at the limits of a signed 16-bit device unit.
int Coordinate(Random& random, int extent)
{
    switch (random.Between(0, 9)) {
    case 0:
        return random.Between(-3, 2);
    case 1:
        return extent + random.Between(-3, 2);
    case 2:
        return random.Between(0, 1) ? -32768 : 32767;
    case 3:
        return random.Between(-32768, 32767);
    default:
        return random.Between(0, extent - 1);
    }
}

// The next point of a polyline: a short step (lengths 0 and 1 in every direction), a
// step along an octant boundary, or a jump anywhere.
QPoint NextPoint(Random& random, QPoint from, int width, int height)
{
    switch (random.Between(0, 5)) {
    case 0:
        return from + QPoint(random.Between(-1, 1), random.Between(-1, 1));
    case 1:
        return from + QPoint(random.Between(-3, 3), random.Between(-3, 3));
    case 2: {
        const int length = random.Between(1, 40);
        return from + QPoint(random.Between(-1, 1) * length, random.Between(-1, 1) * length);
    }
    default:
        return { Coordinate(random, width), Coordinate(random, height) };
    }
}

// Runs of solid lines in changing colours, some ending on their start, some of one
// segment, some with long stretches of repeats; rectangles alone and in batches with
// repeats; between them the odd dashed line and label, so that both paths take turns.
Drawing RandomTable(uint64_t seed, int width, int height, int runs)
{
    return [=](HDC dc) {
        Random random(seed);
        for (int run = 0; run < runs; ++run) {
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next())));
            HGDIOBJ previous = SelectObject(dc, pen);
            const int kind = random.Between(0, 9);
            if (kind < 6) {
                const QPoint start(Coordinate(random, width), Coordinate(random, height));
                MoveTo(dc, start.x(), start.y());
                QPoint p = start;
                const int count = random.Between(1, kind == 0 ? 400 : 12);
                for (int i = 0; i < count; ++i) {
                    p = NextPoint(random, p, width, height);
                    LineTo(dc, p.x(), p.y());
                    if (kind == 1 && random.Between(0, 2) == 0)
                        LineTo(dc, p.x(), p.y());  // a line of no length
                }
                if (kind == 2)
                    LineTo(dc, start.x(), start.y());  // back to the start
            } else if (kind < 9) {
                const int count = random.Between(1, 30);
                const int halfWidth = random.Between(0, 6);
                const int halfHeight = random.Between(0, 6);
                std::vector<QPoint> centres;
                for (int i = 0; i < count; ++i) {
                    // Now and then a marker again over an earlier one, with others between.
                    const bool again = !centres.empty() && random.Between(0, 2) == 0;
                    const QPoint c = again ? centres[std::size_t(random.Between(0, int(centres.size()) - 1))]
                                           : QPoint(Coordinate(random, width), Coordinate(random, height));
                    centres.push_back(c);
                    Rectangle(dc, c.x() - halfWidth, c.y() - halfHeight, c.x() + halfWidth, c.y() + halfHeight);
                }
                if (random.Between(0, 4) == 0) {
                    const int left = Coordinate(random, width), top = Coordinate(random, height);
                    Rectangle(dc, left, top, Coordinate(random, width), Coordinate(random, height));
                }
            } else {
                HPEN dash = CreatePen(PS_DASH, 1, RGB(4, 0, 0));
                SelectObject(dc, dash);
                const int x0 = Coordinate(random, width), y0 = Coordinate(random, height);
                MoveTo(dc, x0, y0);
                const int x1 = Coordinate(random, width), y1 = Coordinate(random, height);
                LineTo(dc, x1, y1);
                SelectObject(dc, pen);
                DeleteObject(dash);
                TextOut(dc, Coordinate(random, width), Coordinate(random, height), "0.5", 3);
            }
            SelectObject(dc, previous);
            DeleteObject(pen);
        }
    };
}

TEST(DirectRaster, RandomLinesAndRectanglesMatchQPainter)
{
    StartQt();
    struct Case {
        int Width, Height;
        QImage::Format Format;
        int Runs;
    };
    for (const Case c : { Case { 97, 61, QImage::Format_RGB32, 3000 }, { 64, 64, QImage::Format_ARGB32_Premultiplied, 1500 },
             { 1, 1, QImage::Format_RGB32, 300 }, { 3, 200, QImage::Format_RGB32, 500 }, { 300, 2, QImage::Format_RGB32, 500 } }) {
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            const std::string what = std::to_string(c.Width) + "x" + std::to_string(c.Height) + " seed " + std::to_string(seed);
            ExpectSamePixels(RandomTable(seed, c.Width, c.Height, c.Runs), c.Width, c.Height, c.Format, what);
        }
    }
}

// Lines from the middle of an image in every octant and along every boundary between
// them, at lengths 0, 1, 2 and long, one by one and as one polyline through them all.
TEST(DirectRaster, EveryOctantAndShortLengthsMatchQPainter)
{
    StartQt();
    std::vector<QPoint> steps;
    for (int length : { 0, 1, 2, 7, 29 })
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                steps.emplace_back(dx * length / 2 + (dx != 0 && length == 1 ? (dx > 0 ? 1 : -1) : 0),
                                   dy * length / 2 + (dy != 0 && length == 1 ? (dy > 0 ? 1 : -1) : 0));
    ExpectSamePixels(
        [&](HDC dc) {
            for (QPoint step : steps) {
                MoveTo(dc, 40, 40);
                LineTo(dc, 40 + step.x(), 40 + step.y());
            }
        },
        81, 81, QImage::Format_RGB32, "single lines");
    ExpectSamePixels(
        [&](HDC dc) {
            QPoint p(40, 40);
            MoveTo(dc, p.x(), p.y());
            for (QPoint step : steps) {
                p = QPoint(40, 40) + step;
                LineTo(dc, p.x(), p.y());
            }
        },
        81, 81, QImage::Format_RGB32, "one polyline");
}

// A polyline far longer than a chunk of pending points, wandering in a small image and
// ending on its start, and the same with many repeated back-and-forth segments.
TEST(DirectRaster, PolylinesLongerThanAChunkMatchQPainter)
{
    StartQt();
    const int count = int(DeviceContext::DefaultChunkPoints) + 5000;
    ExpectSamePixels(
        [&](HDC dc) {
            Random random(99);
            QPoint p(20, 20);
            MoveTo(dc, p.x(), p.y());
            for (int i = 0; i < count; ++i) {
                p = NextPoint(random, p, 48, 40);
                LineTo(dc, p.x(), p.y());
            }
            LineTo(dc, 20, 20);
        },
        48, 40, QImage::Format_RGB32, "wandering");
    ExpectSamePixels(
        [&](HDC dc) {
            Random random(7);
            MoveTo(dc, 0, 10);
            for (int i = 0; i < count; ++i)
                LineTo(dc, i * 60 / count, random.Between(0, 3) == 0 ? random.Between(0, 39) : 10 + i % 3);
        },
        60, 40, QImage::Format_RGB32, "repeats");
}

// On a vector device the repeats are left out: a zigzag over the same two segments and a
// marker drawn a thousand times cost about as much as drawing them once.
TEST(DirectRaster, VectorPicturesLeaveOutRepeatedSegmentsAndMarkers)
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
        EXPECT_EQ(dc.Raster, nullptr);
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
