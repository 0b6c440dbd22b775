// Drawing shared between threads must give the picture of drawing each call as it comes,
// bit for bit: random lines (every octant, across the bands' edges, reaching far outside
// the image and to the ends of the int range) and overlapping markers of several colours
// go once straight through an ImageRaster and once through a RasterQueue of several
// bands, and the two images are compared. Through a device context, the same with text
// and dashed lines in between, against the same drawing on one CPU.
#include "platform/Gdi.hpp"
#include "platform/Window.hpp"
#include "platform/qt/DrawThreads.hpp"
#include "platform/qt/ImageRaster.hpp"
#include "platform/qt/QtDeviceContext.hpp"
#include "platform/qt/RasterQueue.hpp"
#include "platform/qt/tests/TestRandom.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform;

using test::Random;

struct Call {
    bool IsMarker;
    int A, B, C, D;
    uint32_t Color;
};

constexpr int W = 397;  // not a multiple of the bands' alignment
constexpr int H = 283;
constexpr uint32_t Colors[] = { 0xFFC81E5Au, 0xFF1E5AC8u, 0xFF000000u, 0xFF20A040u };

// One of the far coordinates a line may reach: the int16 ends, beyond them, the int ends.
int Far(Random& random)
{
    static const int ends[] = { -32768, 32767, -100000, 100000, INT_MIN / 2, INT_MAX / 2, INT_MIN + 1, INT_MAX };
    return ends[random.Next() % (sizeof ends / sizeof ends[0])];
}

// Calls of the given shape, in runs of one colour and kind.
std::vector<Call> Calls(const std::string& shape, int count, uint64_t seed)
{
    Random random(seed);
    std::vector<Call> calls;
    int x = W / 2, y = H / 2;
    uint32_t color = Colors[0];
    bool markers = false;
    for (int i = 0; i < count; ++i) {
        if (random.Next() % 97 == 0) {
            color = Colors[random.Next() % 4];
            markers = random.Next() % 3 == 0;
        }
        int nx, ny;
        if (shape == "columns") {  // along x, as data sorted by x draws
            nx = x + random.Between(0, 3);
            if (nx >= W + 20)
                nx = -20;
            ny = random.Between(-30, H + 30);
        } else if (shape == "steep") {  // at most a column over, far up or down now and then
            nx = x + random.Between(-1, 1);
            if (nx >= W + 3 || nx < -3)
                nx = random.Between(-2, W + 2);
            ny = random.Next() % 16 == 0 ? Far(random) : random.Between(-40, H + 40);
        } else if (shape == "again") {  // a few places over and over: repeats, most of them long
            static const int places[][2] = { { 3, 5 }, { W - 4, H / 2 }, { W / 3, H - 2 }, { -500, 40 }, { W / 2, 100000 } };
            const auto& place = places[random.Next() % 5];
            nx = place[0];
            ny = place[1];
        } else if (shape == "rows") {  // along y in a narrow stripe of columns
            ny = y + random.Between(0, 2);
            if (ny >= H + 20)
                ny = -20;
            nx = random.Between(150, 175);
        } else {  // anywhere, now and then far outside
            nx = random.Next() % 8 == 0 ? Far(random) : random.Between(-60, W + 60);
            ny = random.Next() % 8 == 0 ? Far(random) : random.Between(-60, H + 60);
        }
        if (markers) {
            const int hw = random.Between(0, 25), hh = random.Between(0, 15);
            const int cx = std::clamp(nx, INT_MIN + 32, INT_MAX - 32), cy = std::clamp(ny, INT_MIN + 32, INT_MAX - 32);
            calls.push_back({ true, cx - hw, cy - hh, cx + hw + 1, cy + hh + 1, color });
        } else {
            calls.push_back({ false, x, y, nx, ny, color });
        }
        x = nx;
        y = ny;
    }
    return calls;
}

QImage Grey()
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(0xFF808080u));
    return image;
}

ImageRaster RasterOf(QImage& image)
{
    return ImageRaster(reinterpret_cast<uint32_t*>(image.bits()), image.bytesPerLine() / 4, image.width(), image.height());
}

// The first few pixels that differ, and how many.
int Differences(const QImage& got, const QImage& want)
{
    int differing = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && ++differing <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << ": " << got.pixel(x, y) << " instead of "
                              << want.pixel(x, y);
    return differing;
}

TEST(RasterQueue, BandsDrawWhatTheCallsDrawInOrder)
{
    // More calls than one half holds, so that the threads draw one half while the next
    // fills; flushed in the middle too.
    const int count = int(RasterQueue::Capacity) * 2 + 777;
    for (const std::string shape : { "columns", "steep", "again", "rows", "anywhere" })
        for (int parts : { 1, 2, 5, 16 }) {
            SCOPED_TRACE(shape + ", " + std::to_string(parts) + " bands");
            const std::vector<Call> calls = Calls(shape, count, 7 + parts);
            QImage want = Grey();
            const ImageRaster serial = RasterOf(want);
            for (const Call& c : calls)
                if (c.IsMarker)
                    serial.Marker(c.A, c.B, c.C, c.D, c.Color, 0xFFFFFFFFu);
                else
                    serial.Line(c.A, c.B, c.C, c.D, c.Color);

            QImage got = Grey();
            RasterQueue queue(RasterOf(got), reinterpret_cast<const uint32_t*>(got.constBits()), W, H, parts);
            ASSERT_TRUE(queue.Pays());
            queue.Reserve();
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const Call& c = calls[i];
                if (c.IsMarker)
                    queue.Marker(c.A, c.B, c.C, c.D, c.Color);
                else
                    queue.Line(c.A, c.B, c.C, c.D, c.Color);
                if (i == calls.size() / 3)
                    queue.Flush();
            }
            queue.Flush();
            EXPECT_EQ(Differences(got, want), 0);
        }
}

TEST(RasterQueue, SteepSegmentsAcrossTheIntRangeStepOverWhereTheirWalkDoes)
{
    // Segments at most a column wide reaching from far above the image to far below it,
    // so that the row where the walk steps into its second column lies inside: each in
    // columns of its own, in one long run, after enough other calls for the threads to
    // draw them. Odd and even lengths, both directions, at the int range's ends.
    const int64_t reaches[] = { INT_MAX - H - 1, 32768, 100000, 1000 };
    std::vector<Call> calls;
    for (int i = 0; i < 1100; ++i)
        calls.push_back({ false, -5, i % H, W + 5, (i * 13) % H, Colors[0] });
    for (int x = 1, k = 0; x + 1 < W; x += 3, ++k) {
        const int64_t reach = reaches[k % 4];
        const int dx = k / 4 % 3 - 1;
        const int64_t middle = (int64_t(x) * 7) % H;
        const int64_t odd = k / 12 % 2;
        const int64_t down = k / 24 % 2 == 0 ? 1 : -1;
        calls.push_back({ false, x, int(middle - down * reach), x + dx, int(middle + down * (reach + odd)), Colors[1] });
    }
    for (int parts : { 2, 5, 16 }) {
        SCOPED_TRACE(std::to_string(parts) + " bands");
        QImage want = Grey(), got = Grey();
        const ImageRaster serial = RasterOf(want);
        RasterQueue queue(RasterOf(got), reinterpret_cast<const uint32_t*>(got.constBits()), W, H, parts);
        queue.Reserve();
        for (const Call& c : calls) {
            serial.Line(c.A, c.B, c.C, c.D, c.Color);
            queue.Line(c.A, c.B, c.C, c.D, c.Color);
        }
        queue.Flush();
        EXPECT_EQ(Differences(got, want), 0);
    }
}

TEST(RasterQueue, DroppedCallsAreNotDrawn)
{
    QImage got = Grey();
    RasterQueue queue(RasterOf(got), reinterpret_cast<const uint32_t*>(got.constBits()), W, H, 4);
    queue.Reserve();
    for (int i = 0; i < 5000; ++i)
        queue.Line(0, i % H, W - 1, (i * 7) % H, Colors[0]);
    queue.Drop();
    queue.Marker(10, 10, 20, 20, Colors[1]);
    queue.Flush();
    QImage want = Grey();
    RasterOf(want).Marker(10, 10, 20, 20, Colors[1], 0xFFFFFFFFu);
    EXPECT_EQ(Differences(got, want), 0);
}

TEST(RasterQueue, DropLeavesTheHalfTheThreadsDrawDrawnWhole)
{
    // A full half of steep segments in long runs, handed to the threads by the next call;
    // Drop then forgets that call and the rest but waits for the half, whose bits the
    // bands must leave clear for what comes after.
    Random random(21);
    std::vector<Call> calls;
    int x = W / 2, y = H / 2;
    for (std::size_t i = 0; i < RasterQueue::Capacity + 3000; ++i) {
        // No segment of length 0, which the queue leaves out: the first half is then
        // exactly the first Capacity calls.
        const int nx = std::clamp(x + random.Between(-1, 1), -2, W + 1);
        int ny = random.Between(-5, H + 5);
        if (nx == x && ny == y)
            ++ny;
        calls.push_back({ false, x, y, nx, ny, Colors[i / 150 % 4] });
        x = nx;
        y = ny;
    }
    std::vector<Call> after;
    for (int i = 0; i < 2000; ++i)
        after.push_back({ false, random.Between(0, W), random.Between(-5, H), random.Between(0, W), random.Between(0, H + 5), Colors[i % 2] });
    for (int parts : { 3, 16 }) {
        SCOPED_TRACE(std::to_string(parts) + " bands");
        QImage want = Grey(), got = Grey();
        const ImageRaster serial = RasterOf(want);
        for (std::size_t i = 0; i < RasterQueue::Capacity; ++i)
            serial.Line(calls[i].A, calls[i].B, calls[i].C, calls[i].D, calls[i].Color);
        for (const Call& c : after)
            serial.Line(c.A, c.B, c.C, c.D, c.Color);
        RasterQueue queue(RasterOf(got), reinterpret_cast<const uint32_t*>(got.constBits()), W, H, parts);
        queue.Reserve();
        for (const Call& c : calls)
            queue.Line(c.A, c.B, c.C, c.D, c.Color);
        queue.Drop();
        for (const Call& c : after)
            queue.Line(c.A, c.B, c.C, c.D, c.Color);
        queue.Flush();
        EXPECT_EQ(Differences(got, want), 0);
    }
}

// Work whose parts count how often each was done.
struct Counted {
    std::atomic<int> Done[DrawThreads::Most];
    static void Work(const void* context, int part)
    {
        const_cast<Counted*>(static_cast<const Counted*>(context))->Done[part].fetch_add(1, std::memory_order_relaxed);
    }
};

TEST(DrawThreads, EachPartDoneOnceWhateverTheRoundsBefore)
{
    // Rounds one after another with a number of parts that changes each time, some left to
    // the next Start to finish: a thread late from one round must never take a part of the
    // next, nor miss one, and Finish must not return before every part is done.
    Counted works[2];
    uint64_t started[2] = { 0, 0 };
    int parts[2] = { 0, 0 };
    auto check = [&](int k) {
        for (int part = 0; part < DrawThreads::Most; ++part)
            ASSERT_EQ(works[k].Done[part].load(), part < parts[k] ? 1 : 0) << "part " << part << " of " << parts[k];
    };
    for (int i = 0; i < 20000; ++i) {
        const int k = i % 2;
        if (started[k] != 0) {
            DrawThreads::Finish(started[k]);
            check(k);
        }
        for (auto& done : works[k].Done)
            done.store(0, std::memory_order_relaxed);
        parts[k] = 1 + (i * 7 + i / 16) % DrawThreads::Most;
        started[k] = DrawThreads::Start(parts[k], &Counted::Work, &works[k]);
        if (i % 3 == 0) {
            DrawThreads::Finish(started[k]);
            check(k);
        }
    }
    for (int k = 0; k < 2; ++k) {
        DrawThreads::Finish(started[k]);
        check(k);
    }
}

TEST(RasterQueue, MarkersAsLargeAsTheIntRange)
{
    // Markers reaching to the ends of the int range, many of them in one half: the area
    // they cover must not overflow the count that makes a few large markers go to the
    // threads.
    QImage got = Grey(), want = Grey();
    const ImageRaster serial = RasterOf(want);
    RasterQueue queue(RasterOf(got), reinterpret_cast<const uint32_t*>(got.constBits()), W, H, 3);
    queue.Reserve();
    const int corners[][4] = { { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, { INT_MIN, 20, INT_MAX, 40 },
        { 30, INT_MIN, 50, INT_MAX }, { -1, -1, INT_MAX, H / 2 }, { INT_MIN + 1, H / 3, W / 2, INT_MAX } };
    for (int i = 0; i < 50; ++i)
        for (const auto& c : corners) {
            const uint32_t color = Colors[i % 4];
            queue.Marker(c[0], c[1], c[2], c[3], color);
            serial.Marker(c[0], c[1], c[2], c[3], color, 0xFFFFFFFFu);
        }
    queue.Flush();
    EXPECT_EQ(Differences(got, want), 0);
}

// Restricts the process to one CPU while it lives: the device context then draws each
// call as it comes, as it always did.
class OneCpu {
public:
    OneCpu()
    {
        CPU_ZERO(&Before);
        Restricted = sched_getaffinity(0, sizeof Before, &Before) == 0;
        if (Restricted) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &Before)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            Restricted = sched_setaffinity(0, sizeof one, &one) == 0;
        }
    }
    ~OneCpu()
    {
        if (Restricted)
            sched_setaffinity(0, sizeof Before, &Before);
    }
    bool Restricted = false;

private:
    cpu_set_t Before;
};

void StartQt()
{
    static int argc = 1;
    static char name[] = "RasterQueueTest";
    static char* argv[] = { name, nullptr };
    StartPlatform(argc, argv);
}

// A device context on a white image, with four pens (two solid, a dashed and a wide one),
// the first selected; all given back at the end.
struct FourPens {
    FourPens(int width, int height)
        : Image(width, height, QImage::Format_RGB32)
    {
        StartQt();
        Image.fill(Qt::white);
        EXPECT_TRUE(Dc.Begin(&Image));
        Previous = SelectObject(&Dc, Pens[0]);
    }
    ~FourPens()
    {
        SelectObject(&Dc, Previous);
        for (HPEN pen : Pens)
            DeleteObject(pen);
    }
    // Ends the drawing: the picture.
    const QImage& Drawn()
    {
        Dc.End();
        return Image;
    }

    QImage Image;
    DeviceContext Dc;
    HPEN Pens[4] = { CreatePen(PS_SOLID, 1, RGB(200, 30, 90)), CreatePen(PS_SOLID, 1, RGB(30, 90, 200)),
        CreatePen(PS_DASH, 1, RGB(0, 0, 0)), CreatePen(PS_SOLID, 3, RGB(20, 160, 64)) };
    HGDIOBJ Previous = nullptr;
};

// Polylines and markers in several pens through a device context, with text and a dashed
// line among them, on an image large enough to be shared between threads.
QImage DrawThroughDc(const std::vector<Call>& calls)
{
    FourPens canvas(640, 480);
    DeviceContext& dc = canvas.Dc;
    HPEN* const pens = canvas.Pens;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if (i % 5000 == 0) {
            SelectObject(&dc, pens[(i / 5000) % 4]);
            MoveTo(&dc, c.A, c.B);
        }
        if (i % 7919 == 0)
            TextOut(&dc, c.A % 600, c.B % 460, "0.25", 4);
        if (c.IsMarker)
            Rectangle(&dc, c.A, c.B, c.C, c.D);
        else
            LineTo(&dc, c.C, c.D);
    }
    return canvas.Drawn();
}

TEST(RasterQueue, DeviceContextDrawsAsOnOneCpu)
{
    std::vector<Call> calls = Calls("columns", 60000, 3);
    const std::vector<Call> more = Calls("anywhere", 30000, 4);
    calls.insert(calls.end(), more.begin(), more.end());
    const QImage shared = DrawThroughDc(calls);
    QImage alone;
    {
        OneCpu one;
        ASSERT_TRUE(one.Restricted);
        ASSERT_EQ(DrawThreads::Usable(), 1);
        alone = DrawThroughDc(calls);
    }
    EXPECT_EQ(Differences(shared, alone), 0);
}

constexpr int WalkWidth = 3000;
constexpr int WalkHeight = 2000;

// Points in groups, each group a polyline or markers of one size, in several pens: once
// through PolylineTo and RectanglesAround, once call by call.
QImage DrawGroups(const std::vector<POINT>& points, bool together)
{
    FourPens canvas(WalkWidth, WalkHeight);
    DeviceContext& dc = canvas.Dc;
    HPEN* const pens = canvas.Pens;
    // Groups of one, a few and many points, and one of more than a queue's half.
    static const std::size_t sizes[] = { 1, 7, 50, 900, 2500 };
    static const int halves[][2] = { { 3, 2 }, { 0, 4 }, { 5, 0 }, { -3, 2 }, { 40, 30 }, { 1, 1 } };
    Random random(11);
    std::size_t group = 0;
    for (std::size_t at = 0; at < points.size(); ++group) {
        const std::size_t count = std::min(group == 6 ? RasterQueue::Capacity + 1234 : sizes[group % 5], points.size() - at);
        const POINT* p = points.data() + at;
        if (group % 3 == 0)
            SelectObject(&dc, pens[random.Next() % 4]);
        if (group % 4 == 3) {
            const int hw = halves[group / 4 % 6][0], hh = halves[group / 4 % 6][1];
            if (together) {
                EXPECT_TRUE(RectanglesAround(&dc, p, count, hw, hh));
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    EXPECT_TRUE(Rectangle(&dc, p[i].X - hw, p[i].Y - hh, p[i].X + hw, p[i].Y + hh));
            }
        } else {
            if (group % 5 == 1)
                MoveTo(&dc, p[0].X, p[0].Y);
            if (together) {
                EXPECT_TRUE(PolylineTo(&dc, p, count));
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    EXPECT_TRUE(LineTo(&dc, p[i].X, p[i].Y));
            }
        }
        at += count;
    }
    return canvas.Drawn();
}

TEST(RasterQueue, CallsForManyPointsDrawWhatTheCallsOneByOneDraw)
{
    // Points from every shape, with runs of one point repeated (lines to themselves,
    // markers drawn again over themselves).
    // A walk of short steps, so that later calls leave most pixels of earlier ones as
    // they were, with jumps far out now and then, and points repeated: calls for more
    // than two of the queue's halves.
    std::vector<POINT> points;
    Random random(9);
    POINT at { WalkWidth / 2, WalkHeight / 2 };
    for (std::size_t i = 0; i < 2 * RasterQueue::Capacity + 20000; ++i) {
        if (i % 5000 == 4999) {
            at = { std::clamp(Far(random), -40000, 40000), std::clamp(Far(random), -40000, 40000) };
        } else {
            at = { std::clamp(at.X, 0, WalkWidth - 1) + random.Between(-4, 4), std::clamp(at.Y, 0, WalkHeight - 1) + random.Between(-4, 4) };
        }
        points.push_back(at);
        if (random.Next() % 20 == 0)
            points.push_back(at);
    }
    for (bool oneCpu : { false, true }) {
        SCOPED_TRACE(oneCpu ? "one CPU" : "all CPUs");
        std::optional<OneCpu> one;
        if (oneCpu)
            one.emplace();
        const QImage together = DrawGroups(points, true);
        const QImage alone = DrawGroups(points, false);
        EXPECT_EQ(Differences(together, alone), 0);
    }
}

}  // namespace
