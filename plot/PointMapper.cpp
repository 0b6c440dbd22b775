#include "plot/PointMapper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plot {

// Why the doubles may decide. Every Real is a double exactly (40 significant bits, an
// exponent within -128..127), so v, the lower bound, the scale and the edge enter both
// paths unchanged. Let t = v - min exactly (v/2 - min/2 on a halved axis). The Reals
// compute d = t(1+a), p = d s(1+b), r = (edge ± p)(1+c), with |a|, |b|, |c| <= u = 2^-40
// (each step rounds to nearest on 40 bits), except that a product or sum below 2^-128
// becomes 0 (an error below 2^-128). The doubles compute D, P, R in the same order with
// u' = 2^-53. Then
//   |p - P| <= |t s| ((1+u)^2 - 1 + (1+u')^2 - 1) + 2^-128 <= 2.001 u |P| + 2^-128,
//   |r - R| <= u |edge ± p| + |p - P| + u' |edge ± P| + 2^-128
//           <= 1.001 u |R| + 2.002 u |P| + 2^-126.
// Only |R| < 40000 needs the bound (beyond, see below), and there |P| < 40001 + |edge|, so
//   |r - R| < Bound = 2^-39 (3 * 40001 + 2 |edge|) + 2^-36,
// one constant per axis, twice what is needed and more (2^-36 also takes in the rounding
// to an integer, below). So when R lies further than Bound from every k + 1/2, r lies on
// the same side of it, and both round to the same integer; within Bound the Reals decide.
// The bound needs d to be an ordinary Real: |D| in [2^-100, 2^120], or D = 0 (then v = min
// and both paths give the edge itself). On a halved axis v/2 must be exact in Reals too,
// so |v| >= 2^-126 or v = 0. Where |R| >= 40000, |r - R| < 2^-37 (|R| + |edge|) again, or
// the product overflowed the Reals with the sign of P: either way the result is the clamp
// on R's side.

namespace {

// The steps by the doubles, the same in the scalar and the vector form: with v the value,
//   d = v * Factor - Origin,  p = d * Scale (the scale carries the axis's sign: the edge
//   minus the product for y is exactly the edge plus the negated product),  r = Edge + p.
// Beyond +-40000 the coordinate is the clamp on r's side, and 40000 itself rounds to that
// clamp as well, so r is held within +-40000. Then t = r + 65536.5 > 0, and cutting t gives
// floor(r + 1/2), the nearest integer away from the halves that the bound keeps out. The
// addition rounds by at most 2^-37, which the bound's last term takes in; t - floor(t) is
// then exact, and its distance to 0 or 1 is r's distance to the nearest boundary.
constexpr double Held = 40000;
constexpr double Shift = 65536.5;
constexpr double Lowest = 65536 - 32768;        // t held here and below cuts to the clamp
constexpr double Highest = 65536 + 32767 + 0.5;
constexpr double LargestDifference = 0x1p120;
constexpr double SmallestDifference = 0x1p-100;

// A coordinate by the doubles, and whether the doubles decide it. Free of branches: which
// way a coordinate rounds is as likely one way as the other.
struct Attempt {
    int Value;
    bool Decided;
};

[[gnu::always_inline]] inline Attempt ByDoubles(const PointMapper::Axis& a, double v)
{
    const double d = v * a.Factor - a.Origin;
    const double ad = std::fabs(d);
    const double p = d * a.Scale;
    const double r = std::min(std::max(a.Edge + p, -Held), Held);
    const double t = r + Shift;
    const auto whole = static_cast<int64_t>(t);
    const double frac = t - double(whole);
    const double fromBoundary = std::min(frac, 1.0 - frac);
    const bool decided = (fromBoundary > a.Bound) & (ad <= LargestDifference) & ((ad >= SmallestDifference) | (ad == 0))
        & ((std::fabs(v) >= a.SmallestValue) | (v == 0));
    const auto held = static_cast<int>(std::min(std::max(t, Lowest), Highest));
    return { held - 65536, decided };
}

PointMapper::Axis AxisOf(PlotFrame::AxisMapping mapping, real::Real min, real::Real scale, real::Real edge, double sign, int constant)
{
    PointMapper::Axis a;
    a.Constant = constant;
    switch (mapping) {
    case PlotFrame::AxisMapping::Middle:
        // The same steps give the constant: d = v * 0 - 0 is a zero, p a zero, and r the
        // constant itself, an integer, half a unit from every boundary; the factor keeps
        // every value's difference 0, so no value is turned away by the checks of d.
        a.How = PointMapper::Axis::Kind::Constant;
        a.Factor = 0;
        a.Edge = constant;
        return a;
    case PlotFrame::AxisMapping::Halved:
        a.Factor = 0.5;
        a.SmallestValue = 0x1p-126;  // v / 2 is exact in Reals from here on
        break;
    case PlotFrame::AxisMapping::Scaled:
        break;
    }
    a.Origin = min.ToDouble() * a.Factor;
    a.Scale = sign * scale.ToDouble();
    a.Edge = edge.ToDouble();
    // A halved lower bound must be exact in Reals as well; a lower bound that small
    // never comes with a halved axis, which needs bounds beyond half the largest Real.
    const bool exactHalf = a.Factor == 1.0 || min.IsZero() || std::fabs(min.ToDouble()) >= 0x1p-126;
    a.Bound = 0x1p-39 * (3 * (Held + 1) + 2 * std::fabs(a.Edge)) + 0x1p-36;
    a.How = exactHalf ? PointMapper::Axis::Kind::Doubles : PointMapper::Axis::Kind::Reals;
    return a;
}

}  // namespace

PointMapper::PointMapper(const PlotFrame& frame)
    : Frame(frame)
{
    const data::WorldBounds& b = frame.Window.WorldBounds;
    X = AxisOf(frame.XMapping, b.XMin, frame.XScale, frame.LeftEdge, 1.0, frame.MapX(b.XMin));
    Y = AxisOf(frame.YMapping, b.YMin, frame.YScale, frame.BottomEdge, -1.0, frame.MapY(b.YMin));
}

// The coordinate of v on axis a: by the doubles where they decide, else by the Reals.
[[gnu::always_inline]] inline int PointMapper::OnAxis(const Axis& a, bool isX, real::Real v) const
{
    if (a.How == Axis::Kind::Doubles) {
        const Attempt n = ByDoubles(a, v.ToDouble());
        if (n.Decided) [[likely]]
            return n.Value;
    } else if (a.How == Axis::Kind::Constant) {
        return a.Constant;
    }
    return ByReals(isX, v);
}

int PointMapper::ByReals(bool isX, real::Real v) const
{
    ++Exact;
    return isX ? Frame.MapX(v) : Frame.MapY(v);
}

int PointMapper::MapX(real::Real x) const { return OnAxis(X, true, x); }

int PointMapper::MapY(real::Real y) const { return OnAxis(Y, false, y); }

#if defined(__x86_64__)
namespace {

// Marks the upper halves of the 256-bit registers unused. Code built for AVX elsewhere in
// the process may leave them marked in use (the toolkit's fill of a new picture does, on
// some processors), and then every 128-bit instruction below waits on them: the mapping
// ran three times slower for it.
[[gnu::target("avx")]] void ClearUpperHalves() { _mm256_zeroupper(); }

bool CanClearUpperHalves()
{
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return avx;
}

}  // namespace
#endif

#if defined(__SSE2__)
// The steps of ByDoubles on x and y at once, one in each half of a vector, with the six
// bytes of each Real turned into a double in the vector as well (as Real::ToDouble does).
template <bool Halved>
void PointMapper::MapByVectors(const data::DataPoint* points, std::size_t count, DevicePoint* mapped) const
{
    static_assert(sizeof(data::DataPoint) == 12);
#if defined(__x86_64__)
    if (CanClearUpperHalves())
        ClearUpperHalves();
#endif
    const __m128d factor = _mm_set_pd(Y.Factor, X.Factor);
    const __m128d origin = _mm_set_pd(Y.Origin, X.Origin);
    const __m128d scale = _mm_set_pd(Y.Scale, X.Scale);
    const __m128d edge = _mm_set_pd(Y.Edge, X.Edge);
    const __m128d smallestValue = _mm_set_pd(Y.SmallestValue, X.SmallestValue);
    const __m128d bound = _mm_set_pd(Y.Bound, X.Bound);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1.0);
    const __m128i offset = _mm_set1_epi32(65536);
    const __m128i sixBytes = _mm_set1_epi64x((int64_t { 1 } << 48) - 1);
    const __m128i exponentByte = _mm_set1_epi64x(0xFF);
    const __m128i fraction = _mm_set1_epi64x(((int64_t { 1 } << 39) - 1) << 13);
    const __m128i signBit = _mm_set1_epi64x(INT64_MIN);
    const __m128i bias = _mm_set1_epi64x(1023 - real::Real::ExponentBias);
    // Every point but the last is read as 16 bytes, its own 12 and 4 of the next.
    const std::size_t wide = count == 0 ? 0 : count - 1;
    std::size_t i = 0;
    for (; i < wide; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&points[i]));
        // The words of X (bytes 0..5) and Y (bytes 6..11), one in each half.
        const __m128i w = _mm_and_si128(_mm_unpacklo_epi64(bytes, _mm_srli_si128(bytes, 6)), sixBytes);
        const __m128i e = _mm_and_si128(w, exponentByte);
        __m128i bits = _mm_or_si128(_mm_and_si128(_mm_slli_epi64(w, 16), signBit), _mm_slli_epi64(_mm_add_epi64(e, bias), 52));
        bits = _mm_or_si128(bits, _mm_and_si128(_mm_slli_epi64(w, 5), fraction));
        // Exponent byte 0 is the value 0: the low half of its lane compares equal, and the
        // shuffle spreads that over the lane.
        const __m128i isZero = _mm_shuffle_epi32(_mm_cmpeq_epi32(e, _mm_setzero_si128()), _MM_SHUFFLE(2, 2, 0, 0));
        bits = _mm_andnot_si128(isZero, bits);
        const __m128d v = _mm_castsi128_pd(bits);

        const __m128d d = _mm_sub_pd(Halved ? _mm_mul_pd(v, factor) : v, origin);
        const __m128d ad = _mm_and_pd(d, magnitude);
        const __m128d p = _mm_mul_pd(d, scale);
        const __m128d r = _mm_min_pd(_mm_max_pd(_mm_add_pd(edge, p), _mm_set1_pd(-Held)), _mm_set1_pd(Held));
        const __m128d t = _mm_add_pd(r, _mm_set1_pd(Shift));
        const __m128d frac = _mm_sub_pd(t, _mm_cvtepi32_pd(_mm_cvttpd_epi32(t)));
        const __m128d fromBoundary = _mm_min_pd(frac, _mm_sub_pd(one, frac));
        __m128d decided = _mm_and_pd(_mm_cmpgt_pd(fromBoundary, bound), _mm_cmple_pd(ad, _mm_set1_pd(LargestDifference)));
        decided = _mm_and_pd(decided, _mm_or_pd(_mm_cmpge_pd(ad, _mm_set1_pd(SmallestDifference)), _mm_cmpeq_pd(ad, zero)));
        if constexpr (Halved)
            decided = _mm_and_pd(decided, _mm_or_pd(_mm_cmpge_pd(_mm_and_pd(v, magnitude), smallestValue), _mm_cmpeq_pd(v, zero)));
        const __m128d held = _mm_min_pd(_mm_max_pd(t, _mm_set1_pd(Lowest)), _mm_set1_pd(Highest));
        const __m128i xy = _mm_sub_epi32(_mm_cvttpd_epi32(held), offset);
        if (_mm_movemask_pd(decided) == 3) [[likely]]
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&mapped[i]), xy);
        else
            mapped[i] = { OnAxis(X, true, points[i].X), OnAxis(Y, false, points[i].Y) };
    }
    for (; i < count; ++i)
        mapped[i] = { OnAxis(X, true, points[i].X), OnAxis(Y, false, points[i].Y) };
}
#endif

#if defined(__x86_64__)
namespace {

bool CanUseWideVectors()
{
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

bool WideVectorsWanted = true;

}  // namespace

// The steps of MapByVectors on two points at once: x and y of the first point in the lower
// half of a 256-bit vector, those of the second in the upper half. No step fuses a
// multiplication with an addition, so every lane rounds as ByDoubles does.
template <bool Halved>
[[gnu::target("avx2")]] void PointMapper::MapByWideVectors(const data::DataPoint* points, std::size_t count, DevicePoint* mapped) const
{
    static_assert(sizeof(data::DataPoint) == 12 && sizeof(DevicePoint) == 8);
    const __m256d factor = _mm256_set_pd(Y.Factor, X.Factor, Y.Factor, X.Factor);
    const __m256d origin = _mm256_set_pd(Y.Origin, X.Origin, Y.Origin, X.Origin);
    const __m256d scale = _mm256_set_pd(Y.Scale, X.Scale, Y.Scale, X.Scale);
    const __m256d edge = _mm256_set_pd(Y.Edge, X.Edge, Y.Edge, X.Edge);
    const __m256d smallestValue = _mm256_set_pd(Y.SmallestValue, X.SmallestValue, Y.SmallestValue, X.SmallestValue);
    const __m256d bound = _mm256_set_pd(Y.Bound, X.Bound, Y.Bound, X.Bound);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    const __m128i offset = _mm_set1_epi32(65536);
    const __m256i sixBytes = _mm256_set1_epi64x((int64_t { 1 } << 48) - 1);
    const __m256i exponentByte = _mm256_set1_epi64x(0xFF);
    const __m256i fraction = _mm256_set1_epi64x(((int64_t { 1 } << 39) - 1) << 13);
    const __m256i signBit = _mm256_set1_epi64x(INT64_MIN);
    const __m256i bias = _mm256_set1_epi64x(1023 - real::Real::ExponentBias);
    // Each point is read as 16 bytes, its own 12 and 4 of the next, so the last point
    // never is; a pair whose points the doubles do not all decide goes one axis at a time.
    const std::size_t wide = count == 0 ? 0 : count - 1;
    std::size_t i = 0;
    for (; i + 2 <= wide; i += 2) {
        const __m256i bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&points[i]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&points[i + 1])), 1);
        const __m256i w = _mm256_and_si256(_mm256_unpacklo_epi64(bytes, _mm256_srli_si256(bytes, 6)), sixBytes);
        const __m256i e = _mm256_and_si256(w, exponentByte);
        __m256i bits = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi64(w, 16), signBit),
                                       _mm256_slli_epi64(_mm256_add_epi64(e, bias), 52));
        bits = _mm256_or_si256(bits, _mm256_and_si256(_mm256_slli_epi64(w, 5), fraction));
        const __m256i isZero = _mm256_shuffle_epi32(_mm256_cmpeq_epi32(e, _mm256_setzero_si256()), _MM_SHUFFLE(2, 2, 0, 0));
        bits = _mm256_andnot_si256(isZero, bits);
        const __m256d v = _mm256_castsi256_pd(bits);

        const __m256d d = _mm256_sub_pd(Halved ? _mm256_mul_pd(v, factor) : v, origin);
        const __m256d ad = _mm256_and_pd(d, magnitude);
        const __m256d p = _mm256_mul_pd(d, scale);
        const __m256d r = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(edge, p), _mm256_set1_pd(-Held)), _mm256_set1_pd(Held));
        const __m256d t = _mm256_add_pd(r, _mm256_set1_pd(Shift));
        const __m256d frac = _mm256_sub_pd(t, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(t)));
        const __m256d fromBoundary = _mm256_min_pd(frac, _mm256_sub_pd(one, frac));
        __m256d decided = _mm256_and_pd(_mm256_cmp_pd(fromBoundary, bound, _CMP_GT_OS),
                                        _mm256_cmp_pd(ad, _mm256_set1_pd(LargestDifference), _CMP_LE_OS));
        decided = _mm256_and_pd(decided, _mm256_or_pd(_mm256_cmp_pd(ad, _mm256_set1_pd(SmallestDifference), _CMP_GE_OS),
                                                      _mm256_cmp_pd(ad, zero, _CMP_EQ_OQ)));
        if constexpr (Halved)
            decided = _mm256_and_pd(decided, _mm256_or_pd(_mm256_cmp_pd(_mm256_and_pd(v, magnitude), smallestValue, _CMP_GE_OS),
                                                          _mm256_cmp_pd(v, zero, _CMP_EQ_OQ)));
        const __m256d held = _mm256_min_pd(_mm256_max_pd(t, _mm256_set1_pd(Lowest)), _mm256_set1_pd(Highest));
        const __m128i xy = _mm_sub_epi32(_mm256_cvttpd_epi32(held), offset);
        if (_mm256_movemask_pd(decided) == 15) [[likely]] {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&mapped[i]), xy);
        } else {
            mapped[i] = { OnAxis(X, true, points[i].X), OnAxis(Y, false, points[i].Y) };
            mapped[i + 1] = { OnAxis(X, true, points[i + 1].X), OnAxis(Y, false, points[i + 1].Y) };
        }
    }
    for (; i < count; ++i)
        mapped[i] = { OnAxis(X, true, points[i].X), OnAxis(Y, false, points[i].Y) };
}
#endif

void UseWideVectors(bool wanted)
{
#if defined(__x86_64__)
    WideVectorsWanted = wanted;
#else
    (void)wanted;
#endif
}

void PointMapper::MapPoints(const data::DataPoint* points, std::size_t count, DevicePoint* mapped) const
{
#if defined(__SSE2__)
    // A constant axis goes through the same steps, its factor 0.
    if (X.How != Axis::Kind::Reals && Y.How != Axis::Kind::Reals) {
        const bool halved = X.Factor != 1.0 || Y.Factor != 1.0;
#if defined(__x86_64__)
        if (WideVectorsWanted && CanUseWideVectors()) {
            if (halved)
                MapByWideVectors<true>(points, count, mapped);
            else
                MapByWideVectors<false>(points, count, mapped);
            return;
        }
#endif
        if (halved)
            MapByVectors<true>(points, count, mapped);
        else
            MapByVectors<false>(points, count, mapped);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i)
        mapped[i] = { OnAxis(X, true, points[i].X), OnAxis(Y, false, points[i].Y) };
}

}  // namespace plot
