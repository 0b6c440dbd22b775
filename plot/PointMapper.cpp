#include "plot/PointMapper.hpp"

#include <climits>
#include <cmath>
#include <cstdint>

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
//           <= 1.001 u |R| + 2.002 u |P| + 2^-126 < Bound = 2^-39 (|R| + 2 |P|) + 2^-90,
// with room for the rounding of Bound itself. So when R lies further than Bound from every
// k + 1/2, r lies on the same side of it, and both round to the same integer; within Bound
// the Reals decide. The bound needs d to be an ordinary Real: |D| in [2^-100, 2^120], or
// D = 0 (then v = min, and both paths give the edge itself). On a halved axis v/2 must be
// exact in Reals too, so |v| >= 2^-126 or v = 0. |P| needs no limit: where |R| > 2^20 the
// product outweighs the edge by far, and r (or the product, where it overflows the Reals)
// has the sign of R and lies beyond the clamp on that side.

namespace {

constexpr int Undecided = INT_MIN;  // no device coordinate: the clamp keeps them in 16 bits

[[gnu::always_inline]] inline int ByDoubles(const PointMapper::Axis& a, double v)
{
    if (a.Factor != 1.0) {
        if (v != 0 && std::fabs(v) < 0x1p-126)
            return Undecided;
        v *= a.Factor;
    }
    const double d = v - a.Origin;
    const double ad = std::fabs(d);
    if (!(ad <= 0x1p120) || (ad < 0x1p-100 && d != 0))
        return Undecided;
    const double p = d * a.Scale;
    const double r = a.Edge + a.Sign * p;
    const double ar = std::fabs(r);
    if (ar > 0x1p20)
        return r > 0 ? 32767 : -32768;
    const double bound = 0x1p-39 * (ar + 2 * std::fabs(p)) + 0x1p-90;
    const auto whole = static_cast<int64_t>(r);  // cut towards zero
    const double frac = r - double(whole);       // exact, |frac| < 1
    const double away = std::fabs(frac);
    if (std::fabs(away - 0.5) <= bound)
        return Undecided;
    int64_t n = whole;
    if (away > 0.5)
        n += frac > 0 ? 1 : -1;
    return int(n < -32768 ? -32768 : (n > 32767 ? 32767 : n));
}

PointMapper::Axis AxisOf(PlotFrame::AxisMapping mapping, real::Real min, real::Real scale, real::Real edge, double sign, int constant)
{
    PointMapper::Axis a;
    a.Sign = sign;
    a.Constant = constant;
    switch (mapping) {
    case PlotFrame::AxisMapping::Middle:
        a.How = PointMapper::Axis::Kind::Constant;
        return a;
    case PlotFrame::AxisMapping::Halved:
        a.Factor = 0.5;
        break;
    case PlotFrame::AxisMapping::Scaled:
        break;
    }
    a.Origin = min.ToDouble() * a.Factor;
    a.Scale = scale.ToDouble();
    a.Edge = edge.ToDouble();
    // A halved lower bound must be exact in Reals as well; a lower bound that small
    // never comes with a halved axis, which needs bounds beyond half the largest Real.
    const bool exactHalf = a.Factor == 1.0 || min.IsZero() || std::fabs(min.ToDouble()) >= 0x1p-126;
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

int PointMapper::MapX(real::Real x) const
{
    if (X.How == Axis::Kind::Constant)
        return X.Constant;
    if (X.How == Axis::Kind::Doubles) {
        const int n = ByDoubles(X, x.ToDouble());
        if (n != Undecided)
            return n;
    }
    ++Exact;
    return Frame.MapX(x);
}

int PointMapper::MapY(real::Real y) const
{
    if (Y.How == Axis::Kind::Constant)
        return Y.Constant;
    if (Y.How == Axis::Kind::Doubles) {
        const int n = ByDoubles(Y, y.ToDouble());
        if (n != Undecided)
            return n;
    }
    ++Exact;
    return Frame.MapY(y);
}

void PointMapper::MapPoints(const data::DataPoint* points, std::size_t count, DevicePoint* mapped) const
{
    for (std::size_t i = 0; i < count; ++i)
        mapped[i] = Map(points[i]);
}

}  // namespace plot
