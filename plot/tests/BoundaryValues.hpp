#pragma once

#include "plot/PlotFrame.hpp"
#include "real/Real.hpp"

#include <cmath>
#include <cstdint>

// Values that put the point mapping on and next to its rounding boundaries, for the
// tests and the fuzz target that compare PointMapper with the exact Real path.
namespace plot::probe {

inline constexpr uint64_t Hidden = uint64_t { 1 } << 39;

// The Real nearest to v: 0 where v is 0, not finite or below the smallest Real, the
// largest Real (with v's sign) where v lies beyond it.
inline real::Real NearestReal(double v)
{
    if (v == 0 || !std::isfinite(v))
        return {};
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e);  // |v| = m * 2^e, m in [0.5, 1)
    auto mant = static_cast<uint64_t>(std::llround(std::ldexp(m, 40)));
    if (mant == 2 * Hidden) {
        mant = Hidden;
        ++e;
    }
    const int biased = e + 128;  // |v| = mant * 2^(biased - 168)
    if (biased < 1)
        return {};
    if (biased > 255)
        return v < 0 ? -real::Real::Largest() : real::Real::Largest();
    return real::Real::FromParts(v < 0, biased, mant);
}

// r moved by `steps` units in the last place of its mantissa, staying within its exponent
// (r itself where that would leave it).
inline real::Real Nudge(real::Real r, int steps)
{
    if (r.IsZero())
        return r;
    const int64_t mant = int64_t(r.Mantissa40()) + steps;
    if (mant < int64_t(Hidden) || mant >= int64_t(2 * Hidden))
        return r;
    return real::Real::FromParts(r.IsNegative(), r.BiasedExponent(), uint64_t(mant));
}

// 2^e, e in -128..126.
inline real::Real Pow2(int e) { return real::Real::FromParts(false, e + 129, Hidden); }

// The Real nearest to the value that the frame's x axis (or y axis) maps to k + 1/2 in
// exact arithmetic; 0 where the axis has no scale.
inline real::Real OnBoundary(const PlotFrame& frame, bool isX, double k)
{
    const real::Real min = isX ? frame.Window.WorldBounds.XMin : frame.Window.WorldBounds.YMin;
    const double scale = (isX ? frame.XScale : frame.YScale).ToDouble();
    const bool halved = (isX ? frame.XMapping : frame.YMapping) == PlotFrame::AxisMapping::Halved;
    const double edge = isX ? frame.FrameRect.left : frame.FrameRect.bottom;
    if (scale == 0)
        return {};
    // edge + sign * (v - min) * scale = k + 1/2 (on a halved axis v/2 - min/2).
    const double offset = (k + 0.5 - edge) / ((isX ? 1 : -1) * scale);
    return NearestReal(halved ? 2 * (offset + min.ToDouble() / 2) : min.ToDouble() + offset);
}

}  // namespace plot::probe
