#pragma once

#include "data/DataSet.hpp"
#include "platform/Types.hpp"
#include "plot/PlotFrame.hpp"
#include "real/Real.hpp"

#include <cstddef>
#include <cstdint>

namespace plot {

// A data point mapped onto the device: PlotFrame::MapX and MapY of its X and Y.
using DevicePoint = platform::POINT;

// Maps data points onto the device with the same result as PlotFrame::MapX and MapY for
// every input, bit for bit, at the cost of doubles: each coordinate is computed in doubles
// under a proven error bound, and with the exact Reals only where the doubles cannot tell
// which integer the Reals would round to (PointMapper.cpp shows why). It reads the frame's
// scales once when it is made; it does not follow later changes of the frame, so make one
// per drawing step.
class PointMapper {
public:
    explicit PointMapper(const PlotFrame& frame);

    int MapX(real::Real x) const;
    int MapY(real::Real y) const;

    // Maps count points into mapped[0..count).
    void MapPoints(const data::DataPoint* points, std::size_t count, DevicePoint* mapped) const;

    // How many coordinates the doubles left to the Reals since this mapper was made (both
    // axes); for tests that must reach the exact path.
    std::size_t ExactCount() const { return Exact; }

    // What one axis needs. With Kind Doubles: device coordinate = nearest(Edge + (v *
    // Factor - Origin) * Scale), Factor 1/2 on a halved axis (Origin is then half the lower
    // bound), else 1; Scale is negative for y, whose device coordinates grow downwards.
    // With Kind Constant the batch form takes the same steps with Factor, Origin and Scale
    // 0 and Edge the constant.
    struct Axis {
        enum class Kind : uint8_t {
            Doubles,   // doubles first, the Reals near a rounding boundary
            Reals,     // every value takes the exact path
            Constant,  // every value maps to Constant
        };
        Kind How = Kind::Reals;
        double Factor = 1;
        double Origin = 0;
        double Scale = 0;
        double Edge = 0;
        double SmallestValue = 0;  // a smaller |v| other than 0 takes the exact path
        double Bound = 0;          // within this of a k + 1/2 the Reals decide
        int Constant = 0;
    };

private:
    int OnAxis(const Axis& a, bool isX, real::Real v) const;
    [[gnu::noinline]] int ByReals(bool isX, real::Real v) const;
    template <bool Halved>  // either axis halved (or constant)
    void MapByVectors(const data::DataPoint* points, std::size_t count, DevicePoint* mapped) const;
    template <bool Halved>  // the same, two points at a time where the processor can
    void MapByWideVectors(const data::DataPoint* points, std::size_t count, DevicePoint* mapped) const;

    const PlotFrame& Frame;
    Axis X;
    Axis Y;
    mutable std::size_t Exact = 0;
};

// For the program's tests: false maps points two coordinates at a time even where the
// processor could take two points at once, so that both forms can be compared.
void UseWideVectors(bool wanted);

}  // namespace plot
