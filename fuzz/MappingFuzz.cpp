// The point mapping: PointMapper's doubles against PlotFrame's exact Reals on any frame and
// world bounds. The input picks the frame, the four bounds (any six-byte pattern, decimal
// fractions, the Real's limits) and then values for both axes: raw patterns, limits, the
// bounds themselves, and values on and next to the boundaries where a coordinate rounds
// one way or the other. Every value must map alike on both paths, one at a time and as
// points of a batch.
#include "data/PlotRecord.hpp"
#include "plot/PlotFrame.hpp"
#include "plot/PointMapper.hpp"
#include "plot/tests/BoundaryValues.hpp"
#include "real/Real.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using real::Real;

// Reads the input front to back; past its end every read gives zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : Data(data), Size(size) { }

    bool Empty() const { return Used >= Size; }

    uint8_t Byte() { return Used < Size ? Data[Used++] : 0; }

    template <typename T>
    T Take()
    {
        T v {};
        uint8_t bytes[sizeof(T)] {};
        for (uint8_t& b : bytes)
            b = Byte();
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }

    Real RawReal()
    {
        std::array<uint8_t, 6> b {};
        for (uint8_t& x : b)
            x = Byte();
        return Real::FromBytes(b);
    }

    // A Real as the input chooses: any pattern, a decimal fraction, a limit, a power of
    // two; each perhaps nudged by a few units in the last place.
    Real AnyReal()
    {
        const uint8_t kind = Byte();
        Real r;
        switch (kind % 5) {
        case 0: r = RawReal(); break;
        case 1: r = Real::NearestRatio(Take<int32_t>(), 1 + (Take<uint16_t>() % 10000)); break;
        case 2: r = (kind & 8) != 0 ? Real::Largest() : Real::Smallest(); break;
        case 3: r = plot::probe::Pow2(int(Byte() % 255) - 128); break;
        default: r = Real::FromInt(Take<int16_t>()); break;
        }
        if ((kind & 16) != 0)
            r = -r;
        return plot::probe::Nudge(r, int(int8_t(Byte())) % 4);
    }

private:
    const uint8_t* Data;
    size_t Size;
    size_t Used = 0;
};

void Require(bool same, bool isX, Real v, int fast, int exact)
{
    if (same)
        return;
    const auto& b = v.ToBytes();
    std::fprintf(stderr, "MappingFuzz: %c of %02x %02x %02x %02x %02x %02x (%.17g): doubles %d, Reals %d\n",
        isX ? 'x' : 'y', b[0], b[1], b[2], b[3], b[4], b[5], v.ToDouble(), fast, exact);
    std::abort();
}

platform::RECT FrameOf(Input& in)
{
    constexpr platform::RECT Usual[] = { { 42, 9, 325, 270 }, { 230, 32, 1786, 972 }, { 276, 209, 2139, 2219 }, { 0, 0, 0, 0 } };
    const uint8_t pick = in.Byte();
    if (pick % 2 == 0)
        return Usual[(pick / 2) % 4];
    return { in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>() };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    data::PlotRecord record;
    const platform::RECT frameRect = FrameOf(in);
    data::WorldBounds& b = record.WorldBounds;
    b.XMin = in.AnyReal();
    b.XMax = in.AnyReal();
    b.YMin = in.AnyReal();
    b.YMax = in.AnyReal();
    plot::PlotFrame frame(record, nullptr, { 0, 0, 1920, 1080 });
    frame.FrameRect = frameRect;
    frame.ComputeScales();
    const plot::PointMapper mapper(frame);

    std::vector<Real> xs, ys;
    for (int n = 0; n < 64 && !in.Empty(); ++n) {
        const uint8_t kind = in.Byte();
        const bool isX = (kind & 1) != 0;
        Real v;
        switch ((kind >> 1) % 4) {
        case 0: v = in.AnyReal(); break;
        case 1: v = plot::probe::Nudge(isX ? b.XMin : b.YMin, int(int8_t(in.Byte())) % 8); break;
        default: {
            // Around the value that maps to k + 1/2, k anywhere near the device range.
            const double k = double(in.Take<int16_t>()) * (1 + in.Byte() % 3);
            v = plot::probe::Nudge(plot::probe::OnBoundary(frame, isX, k), int(int8_t(in.Byte())) % 8);
            break;
        }
        }
        const int fast = isX ? mapper.MapX(v) : mapper.MapY(v);
        const int exact = isX ? frame.MapX(v) : frame.MapY(v);
        Require(fast == exact, isX, v, fast, exact);
        (isX ? xs : ys).push_back(v);
    }

    // The same values as points, through the batch form of the steps, in both widths of
    // vectors.
    const std::size_t n = std::max(xs.size(), ys.size());
    std::vector<data::DataPoint> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({ xs.empty() ? Real() : xs[i % xs.size()], ys.empty() ? Real() : ys[i % ys.size()] });
    for (const bool wide : { true, false }) {
        std::vector<plot::DevicePoint> mapped(points.size());
        plot::UseWideVectors(wide);
        mapper.MapPoints(points.data(), points.size(), mapped.data());
        plot::UseWideVectors(true);
        for (std::size_t i = 0; i < n; ++i) {
            Require(mapped[i].X == frame.MapX(points[i].X), true, points[i].X, mapped[i].X, frame.MapX(points[i].X));
            Require(mapped[i].Y == frame.MapY(points[i].Y), false, points[i].Y, mapped[i].Y, frame.MapY(points[i].Y));
        }
    }
    return 0;
}
