// The yardstick for plotrax --export: the least a program must do to turn a data file
// into the same kind of PNG. It reads the file whole, parses every number to a double,
// maps the points into the frame with the same margins, draws the line through them with
// Bresenham's algorithm and a white marker outlined in red on every point (1 % of the
// picture's width and height each way, as Plotrax's markers), straight into a 32-bit
// image, and writes it with the same PNG encoder at the same zlib level. Like Plotrax it
// draws only what the style asks for (BOTH: the line, then the markers over it; LINE;
// POINTS) and maps every point once in each pass rather than keeping the mapped points.
// It skips what costs little (the grid, the labels) and everything Plotrax does beyond
// that (exact numbers, messages, device contexts).
//
// Usage: Yardstick [--style BOTH|LINE|POINTS] OUT.png WIDTHxHEIGHT FILE

#include <QImage>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t White = 0xFFFFFFFFu;

struct Canvas {
    uint32_t* Bits;
    int Stride;
    int Width;
    int Height;

    void Plot(int x, int y)
    {
        if (unsigned(x) < unsigned(Width) && unsigned(y) < unsigned(Height))
            Bits[std::ptrdiff_t(y) * Stride + x] = Red;
    }

    // From (x0, y0) to (x1, y1) without the end point.
    void Line(int x0, int y0, int x1, int y1)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        while (x0 != x1 || y0 != y1) {
            Plot(x0, y0);
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    // Outline on l..r-1, t..b-1, white inside.
    void Marker(int l, int t, int r, int b)
    {
        const int cl = std::max(l, 0), cr = std::min(r, Width), ct = std::max(t, 0), cb = std::min(b, Height);
        for (int y = ct; y < cb; ++y) {
            uint32_t* row = Bits + std::ptrdiff_t(y) * Stride;
            if (y == t || y == b - 1) {
                std::fill(row + cl, row + cr, Red);
                continue;
            }
            std::fill(row + cl, row + cr, White);
            if (l >= 0)
                row[l] = Red;
            if (r - 1 < Width)
                row[r - 1] = Red;
        }
    }
};

int Round(double v) { return int(std::lround(v)); }

// Qt's fill of the image may leave the upper halves of the 256-bit registers marked in
// use, which slows every later 128-bit instruction (the mapping's doubles) severalfold on
// some processors; Plotrax clears them before it maps, and so does the yardstick.
#if defined(__x86_64__)
[[gnu::target("avx")]] void ClearUpperHalves() { _mm256_zeroupper(); }
void AfterFill()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
        ClearUpperHalves();
}
#else
void AfterFill() { }
#endif

// The device point of (x, y), clamped to 16 bits as Plotrax's.
struct Mapping {
    double Left, Bottom, XMin, YMin, XScale, YScale;
    int X(double x) const { return std::clamp(Round(Left + (x - XMin) * XScale), -32768, 32767); }
    int Y(double y) const { return std::clamp(Round(Bottom - (y - YMin) * YScale), -32768, 32767); }
};

}  // namespace

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    std::string style = "BOTH";
    if (argc == 6 && std::strcmp(argv[1], "--style") == 0) {
        style = argv[2];
        argv += 2;
        argc -= 2;
    }
    const bool lines = style == "BOTH" || style == "LINE";
    const bool markers = style == "BOTH" || style == "POINTS";
    if (argc != 4 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || !(lines || markers)) {
        std::fprintf(stderr, "usage: Yardstick [--style BOTH|LINE|POINTS] OUT.png WIDTHxHEIGHT FILE\n");
        return 2;
    }

    // Read.
    const int fd = ::open(argv[3], O_RDONLY);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return 1;
    std::vector<char> bytes(std::size_t(status.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(got);

    // Parse to double, pairs as X, Y.
    std::vector<double> values;
    values.reserve(bytes.size() / 8);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        while (p < end && static_cast<unsigned char>(*p) <= 32)
            ++p;
        if (p == end)
            break;
        double v = 0;
        const auto [next, error] = std::from_chars(p, end, v);
        if (error != std::errc())
            return 1;
        values.push_back(v);
        p = next;
    }
    const std::size_t count = values.size() / 2;
    if (count == 0)
        return 1;

    // Bounds padded by a tenth of their range, and the frame.
    double xMin = values[0], xMax = values[0], yMin = values[1], yMax = values[1];
    for (std::size_t i = 0; i < count; ++i) {
        xMin = std::min(xMin, values[2 * i]);
        xMax = std::max(xMax, values[2 * i]);
        yMin = std::min(yMin, values[2 * i + 1]);
        yMax = std::max(yMax, values[2 * i + 1]);
    }
    const double padX = (xMax - xMin) / 10, padY = (yMax - yMin) / 10;
    xMin -= padX, xMax += padX, yMin -= padY, yMax += padY;
    const int left = Round(0.12 * width), right = width - Round(0.07 * width);
    const int top = Round(0.03 * height), bottom = height - Round(0.10 * height);
    const Mapping map { double(left), double(bottom), xMin, yMin, (right - left) / (xMax - xMin), (bottom - top) / (yMax - yMin) };

    // Draw: the frame, the line, then the markers over it; each pass maps the points.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    AfterFill();
    Canvas canvas { reinterpret_cast<uint32_t*>(image.bits()), int(image.bytesPerLine() / 4), width, height };
    canvas.Marker(left, top, right, bottom);
    if (lines) {
        int x0 = map.X(values[0]), y0 = map.Y(values[1]);
        for (std::size_t i = 1; i < count; ++i) {
            const int x1 = map.X(values[2 * i]), y1 = map.Y(values[2 * i + 1]);
            canvas.Line(x0, y0, x1, y1);
            x0 = x1;
            y0 = y1;
        }
    }
    const int hw = Round(0.01 * width), hh = Round(0.01 * height);
    if (markers && hw > 0 && hh > 0)
        for (std::size_t i = 0; i < count; ++i) {
            const int x = map.X(values[2 * i]), y = map.Y(values[2 * i + 1]);
            canvas.Marker(x - hw, y - hh, x + hw, y + hh);
        }

    // Encode as Plotrax does: Qt's PNG writer at its default level.
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
