#pragma once

#include "real/Real.hpp"

namespace data {

// The data values at the plot frame's edges, stored in the order XMin, XMax, YMax, YMin;
// 0, 1, 1, 0 at start and after ResetWorldBounds.
struct WorldBounds {
    real::Real XMin = real::Real::FromInt(0);
    real::Real XMax = real::Real::FromInt(1);
    real::Real YMax = real::Real::FromInt(1);
    real::Real YMin = real::Real::FromInt(0);
    friend bool operator==(const WorldBounds&, const WorldBounds&) = default;
};

void ResetWorldBounds(WorldBounds& bounds);

}  // namespace data
