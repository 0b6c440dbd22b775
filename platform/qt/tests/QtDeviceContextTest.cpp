// Pixels drawn by the Qt device context into an image: the rules the graph relies on.
#include "platform/FileDC.hpp"
#include "platform/Gdi.hpp"
#include "platform/Headless.hpp"
#include "platform/Printer.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtDeviceContext.hpp"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace platform;

constexpr QRgb Grey = 0xFF808080;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;

void StartQt()
{
    static int argc = 1;
    static char name[] = "QtDeviceContextTest";
    static char* argv[] = { name, nullptr };
    StartPlatform(argc, argv);
}

// A 64 x 64 grey image with a device context on it; Pixel() ends the painting first.
class QtDeviceContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartQt();
        Image.fill(QColor::fromRgb(Grey));
        ASSERT_TRUE(Dc.Begin(&Image));
    }

    QRgb Pixel(int x, int y)
    {
        if (Dc.Active())
            Dc.End();
        return Image.pixel(x, y) | 0xFF000000;
    }

    // A context whose painter the test can ask for its font.
    struct Context : DeviceContext {
        using DeviceContext::Paint;
    };
    QImage Image { 64, 64, QImage::Format_RGB32 };
    Context Dc;
};

TEST_F(QtDeviceContextTest, RectangleOutlinesInsideItsRightAndBottomAndFillsWhite)
{
    ASSERT_TRUE(Rectangle(&Dc, 10, 10, 20, 16));
    // Outline in the default black pen on l..r-1 and t..b-1.
    for (auto [x, y] : { std::pair { 10, 10 }, { 19, 10 }, { 10, 15 }, { 19, 15 }, { 14, 10 }, { 14, 15 }, { 10, 12 }, { 19, 12 } })
        EXPECT_EQ(Pixel(x, y), Black) << x << ", " << y;
    // The inside is the white brush; right and bottom lie outside.
    EXPECT_EQ(Pixel(11, 11), White);
    EXPECT_EQ(Pixel(18, 14), White);
    EXPECT_EQ(Pixel(20, 12), Grey);
    EXPECT_EQ(Pixel(14, 16), Grey);
    EXPECT_EQ(Pixel(9, 12), Grey);
}

TEST_F(QtDeviceContextTest, ColouredPenOutlinesAWhiteMarkerInItsExactColour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(12, 200, 77));
    HGDIOBJ previous = SelectObject(&Dc, pen);
    EXPECT_EQ(previous, Dc.StockPen());
    Rectangle(&Dc, 30, 30, 36, 36);
    EXPECT_EQ(SelectObject(&Dc, previous), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(Pixel(30, 30), qRgb(12, 200, 77));
    EXPECT_EQ(Pixel(35, 33), qRgb(12, 200, 77));
    EXPECT_EQ(Pixel(33, 33), White);
}

TEST_F(QtDeviceContextTest, LinesLeaveOutTheirEndPointAndDrawJointsOnce)
{
    // A horizontal, a vertical and a diagonal run in one pen: one polyline.
    MoveTo(&Dc, 5, 5);
    LineTo(&Dc, 15, 5);
    LineTo(&Dc, 15, 12);
    LineTo(&Dc, 20, 17);
    EXPECT_EQ(Pixel(5, 5), Black);
    EXPECT_EQ(Pixel(14, 5), Black);
    EXPECT_EQ(Pixel(15, 5), Black);  // the joint, drawn as the next line's start
    EXPECT_EQ(Pixel(15, 11), Black);
    EXPECT_EQ(Pixel(15, 12), Black);
    EXPECT_EQ(Pixel(19, 16), Black);
    EXPECT_EQ(Pixel(20, 17), Grey);  // the last end point
    EXPECT_EQ(Pixel(16, 5), Grey);
    EXPECT_EQ(Pixel(4, 5), Grey);
}

TEST_F(QtDeviceContextTest, SingleLinesInEveryDirectionLeaveOutTheirEndPoint)
{
    struct Case {
        int X0, Y0, X1, Y1;
    };
    for (Case c : { Case { 32, 32, 40, 32 }, { 32, 32, 24, 32 }, { 32, 32, 32, 40 }, { 32, 32, 32, 24 }, { 32, 32, 38, 38 },
             { 32, 32, 26, 26 }, { 32, 32, 40, 28 } }) {
        Image.fill(QColor::fromRgb(Grey));
        ASSERT_TRUE(Dc.Active() || Dc.Begin(&Image));
        MoveTo(&Dc, c.X0, c.Y0);
        LineTo(&Dc, c.X1, c.Y1);
        EXPECT_EQ(Pixel(c.X0, c.Y0), Black) << c.X1 << ", " << c.Y1;
        EXPECT_EQ(Pixel(c.X1, c.Y1), Grey) << c.X1 << ", " << c.Y1;
    }
}

TEST_F(QtDeviceContextTest, BackwardRunsOfAPolylineKeepTheirStartAndLoseTheirEnd)
{
    // Right, up, left, then down-left steeply, then a line of no length.
    MoveTo(&Dc, 10, 50);
    LineTo(&Dc, 20, 50);
    LineTo(&Dc, 20, 40);
    LineTo(&Dc, 10, 40);
    LineTo(&Dc, 8, 30);
    LineTo(&Dc, 8, 30);
    for (auto [x, y] : { std::pair { 10, 50 }, { 19, 50 }, { 20, 50 }, { 20, 41 }, { 20, 40 }, { 11, 40 }, { 10, 40 } })
        EXPECT_EQ(Pixel(x, y), Black) << x << ", " << y;
    EXPECT_EQ(Pixel(8, 30), Grey);
    EXPECT_EQ(Pixel(21, 50), Grey);
    EXPECT_EQ(Pixel(20, 39), Grey);
}

TEST_F(QtDeviceContextTest, PolylineMatchesTheSameLinesDrawnOneByOne)
{
    // A walk in the eight directions whose pixels are unambiguous (slopes 0, 1 and
    // infinite), with lines of no length: drawn as one run of LineTo, then as separate
    // MoveTo / LineTo pairs. Joints, turns back and the end must come out the same.
    std::vector<QPoint> points { { 30, 30 } };
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int dx = int(seed >> 16) % 3 - 1;
        const int dy = int(seed >> 20) % 3 - 1;
        const int length = int(seed >> 24) % 9;
        const QPoint next = points.back() + QPoint(dx, dy) * length;
        if (next.x() >= 0 && next.x() < 64 && next.y() >= 0 && next.y() < 64)
            points.push_back(next);
    }
    MoveTo(&Dc, points[0].x(), points[0].y());
    for (std::size_t i = 1; i < points.size(); ++i)
        LineTo(&Dc, points[i].x(), points[i].y());
    Dc.End();
    const QImage batched = Image.copy();

    Image.fill(QColor::fromRgb(Grey));
    ASSERT_TRUE(Dc.Begin(&Image));
    for (std::size_t i = 1; i < points.size(); ++i) {
        MoveTo(&Dc, points[i - 1].x(), points[i - 1].y());
        LineTo(&Dc, points[i].x(), points[i].y());
    }
    Dc.End();
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (batched.pixel(x, y) != Image.pixel(x, y) && ++differing <= 10)
                ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << ": " << batched.pixel(x, y) << " against "
                              << Image.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(QtDeviceContextTest, MoveToStartsANewLineAndRectangleKeepsTheCallOrder)
{
    MoveTo(&Dc, 0, 40);
    LineTo(&Dc, 30, 40);
    // A white marker over the line's middle covers it; the line drawn later would not be.
    Rectangle(&Dc, 10, 37, 20, 44);
    MoveTo(&Dc, 0, 50);
    LineTo(&Dc, 10, 50);
    EXPECT_EQ(Pixel(15, 40), White);
    EXPECT_EQ(Pixel(25, 40), Black);
    EXPECT_EQ(Pixel(5, 50), Black);
    EXPECT_EQ(Pixel(5, 45), Grey);  // nothing joins the two lines
}

TEST_F(QtDeviceContextTest, DashedPenDrawsDashesAndGaps)
{
    HPEN pen = CreatePen(PS_DASH, 1, RGB(4, 0, 0));
    HGDIOBJ previous = SelectObject(&Dc, pen);
    MoveTo(&Dc, 0, 20);
    LineTo(&Dc, 60, 20);
    SelectObject(&Dc, previous);
    DeleteObject(pen);
    int dash = 0, gap = 0;
    for (int x = 0; x < 60; ++x) {
        const QRgb p = Pixel(x, 20);
        if (p == qRgb(4, 0, 0))
            ++dash;
        else if (p == Grey)
            ++gap;
        else
            ADD_FAILURE() << "pixel " << x << " is " << std::hex << p;
    }
    EXPECT_EQ(Pixel(0, 20), qRgb(4, 0, 0));
    EXPECT_GT(dash, 30);
    EXPECT_GT(gap, 10);
}

TEST_F(QtDeviceContextTest, TextIsBlackOnOpaqueWhiteWithItsTopLeftAtThePoint)
{
    // On blue, every pixel of the text box that is not neutral grey shows background.
    Dc.End();
    Image.fill(QColor(0, 0, 255));
    ASSERT_TRUE(Dc.Begin(&Image));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ previous = SelectObject(&Dc, pen);
    const char* text = "0.500";
    ASSERT_TRUE(TextOut(&Dc, 8, 8, text, int(std::strlen(text))));
    const QFontMetrics metrics = Dc.Paint().fontMetrics();
    const int width = metrics.horizontalAdvance(QString::fromLatin1(text));
    // The pen survives the text: a line afterwards is red.
    MoveTo(&Dc, 0, 60);
    LineTo(&Dc, 10, 60);
    SelectObject(&Dc, previous);
    DeleteObject(pen);

    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_EQ(Pixel(8, 8), White);  // top-left corner: the text's background
    EXPECT_EQ(Pixel(7, 8), blue);
    EXPECT_EQ(Pixel(8, 7), blue);
    int black = 0, other = 0;
    for (int y = 8; y < 8 + metrics.height() && y < 64; ++y)
        for (int x = 8; x < 8 + width && x < 64; ++x) {
            const QRgb p = Pixel(x, y);
            black += p == Black;
            other += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
        }
    EXPECT_GT(black, 5);
    EXPECT_EQ(other, 0);  // only black, white and their blends: no red, no blue
    EXPECT_EQ(Pixel(5, 60), qRgb(255, 0, 0));
}

// A call made `times` times in a row must come out as that many single calls, on every
// kind of device and pen: an image whose pixels the context writes itself, one that
// QPainter draws (16 bits), and an SVG file, whose polylines keep every point. The lines
// repeat past a polyline's chunk of points, so that a dashed pen's pattern, which starts
// afresh with each polyline, would show a repeat left out.
struct RepeatedCall {
    char What;  // 'M' MoveTo, 'L' LineTo, 'R' Rectangle
    int A, B, C, D;
    std::size_t Times;
};

void Play(HDC dc, const std::vector<RepeatedCall>& calls, bool counted)
{
    for (const RepeatedCall& call : calls) {
        const std::size_t times = counted ? 1 : call.Times;
        for (std::size_t i = 0; i < times; ++i) {
            const std::size_t each = counted ? call.Times : 1;
            if (call.What == 'M')
                MoveTo(dc, call.A, call.B);
            else if (call.What == 'L')
                ASSERT_TRUE(LineTo(dc, call.A, call.B, each));
            else
                ASSERT_TRUE(Rectangle(dc, call.A, call.B, call.C, call.D, each));
        }
    }
}

TEST(QtDeviceContextRepeats, ACallMadeTimesOverDrawsWhatAsManyCallsDraw)
{
    StartQt();
    const std::vector<RepeatedCall> calls {
        { 'M', 2, 2, 0, 0, 1 },
        { 'L', 40, 2, 0, 0, 70'000 },
        { 'L', 40, 30, 0, 0, 1 },
        { 'L', 10, 30, 0, 0, 3 },
        { 'L', 10, 31, 0, 0, 0 },        // no call at all
        { 'R', 20, 10, 30, 20, 5 },
        { 'R', 25, 15, 35, 25, 1 },
        { 'R', 20, 10, 30, 20, 2 },      // again over the marker in between
        { 'R', 5, 5, 5, 9, 4 },          // no pixel, but a line starts afresh after it
        { 'L', 60, 60, 0, 0, 2 },
        { 'L', 70, 70, 0, 0, 5'000 },    // outside the picture
        { 'L', 3, 60, 0, 0, 1 },
    };
    struct Pen {
        const char* Name;
        int Style;
        int Width;
    };
    const Pen pens[] = { { "solid", PS_SOLID, 1 }, { "dashed", PS_DASH, 1 }, { "wide", PS_SOLID, 3 } };
    const auto withPen = [&](HDC dc, const Pen& pen, bool counted) {
        HPEN made = CreatePen(pen.Style, pen.Width, RGB(200, 0, 0));
        HGDIOBJ previous = SelectObject(dc, made);
        Play(dc, calls, counted);
        SelectObject(dc, previous);
        DeleteObject(made);
    };
    for (const Pen& pen : pens) {
        SCOPED_TRACE(pen.Name);
        for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_RGB16 }) {
            SCOPED_TRACE(format);
            QImage drawn[2];
            for (const bool counted : { false, true }) {
                QImage& image = drawn[counted];
                image = QImage(64, 64, format);
                image.fill(QColor::fromRgb(Grey));
                DeviceContext dc;
                ASSERT_TRUE(dc.Begin(&image));
                withPen(&dc, pen, counted);
                ASSERT_TRUE(dc.End());
            }
            EXPECT_TRUE(drawn[0] == drawn[1]);
        }
        QByteArray files[2];
        const QString folder = QDir::temp().filePath(QStringLiteral("plotrax-repeats-%1").arg(QCoreApplication::applicationPid()));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const bool counted : { false, true }) {
            const QString path = folder + (counted ? "/counted.svg" : "/single.svg");
            HDC dc = CreateFileDC(path.toUtf8().constData(), 64, 64);
            ASSERT_NE(dc, nullptr);
            withPen(dc, pen, counted);
            ASSERT_TRUE(DeleteDC(dc));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            files[counted] = file.readAll();
        }
        QDir(folder).removeRecursively();
        EXPECT_GT(files[0].count("40,2"), 60'000);  // every point is in the file
        EXPECT_TRUE(files[0] == files[1]);
    }
}

TEST(QtPens, SelectAndDeleteRefuseWhatTheyDoNotOwn)
{
    StartQt();
    DeviceContext dc;
    GdiObject stranger;
    EXPECT_EQ(SelectObject(&dc, &stranger), nullptr);
    EXPECT_EQ(SelectObject(&dc, nullptr), nullptr);
    EXPECT_FALSE(DeleteObject(&stranger));
    EXPECT_FALSE(DeleteObject(dc.StockPen()));

    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ stock = SelectObject(&dc, pen);
    EXPECT_FALSE(DeleteObject(pen));  // still selected
    EXPECT_EQ(SelectObject(&dc, stock), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));  // twice
}

TEST(QtPens, ContextReleasedWithAPenSelectedLetsThePenBeDeleted)
{
    StartQt();
    HPEN pen = CreatePen(PS_DASH, 1, 0);
    {
        DeviceContext dc;
        SelectObject(&dc, pen);
        EXPECT_FALSE(DeleteObject(pen));
    }
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(QtDeviceContextDrawing, DrawingOnAContextThatHasNotBegunFails)
{
    StartQt();
    DeviceContext dc;
    EXPECT_FALSE(Rectangle(&dc, 0, 0, 5, 5));
    EXPECT_FALSE(LineTo(&dc, 5, 5));
    EXPECT_FALSE(TextOut(&dc, 0, 0, "x", 1));
    EXPECT_FALSE(Rectangle(nullptr, 0, 0, 5, 5));
}

// The pixels are the caller's own memory, drawn in place and left alone outside the
// drawing: a copy would leave them as they were.
TEST(QtPixelDC, DrawsIntoTheCallersPixels)
{
    StartQt();
    std::vector<std::uint32_t> pixels(8 * 6, Grey);
    HDC dc = CreatePixelDC(pixels.data(), 8, 6);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(Rectangle(dc, 1, 1, 5, 4));
    ASSERT_TRUE(DeleteDC(dc));
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * 8 + x] | 0xFF000000; };
    EXPECT_EQ(at(1, 1), Black);
    EXPECT_EQ(at(4, 3), Black);
    EXPECT_EQ(at(2, 2), White);
    EXPECT_EQ(at(0, 0), Grey);
    EXPECT_EQ(at(5, 1), Grey);
    EXPECT_EQ(at(7, 5), Grey);

    EXPECT_EQ(CreatePixelDC(nullptr, 8, 6), nullptr);
    EXPECT_EQ(CreatePixelDC(pixels.data(), 0, 6), nullptr);
    EXPECT_EQ(CreatePixelDC(pixels.data(), 8, 0), nullptr);
}

}  // namespace
