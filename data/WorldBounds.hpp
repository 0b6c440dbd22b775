#pragma once

#include "data/DataSet.hpp"
#include "real/Real.hpp"

#include <cstdint>
#include <span>
#include <vector>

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

// Takes one point of the file being loaded into the bounds. The first point of a file
// read while nothing is loaded (dataLoaded false, firstPointPending true) becomes the
// bounds; every other point only widens them, by strict comparisons. Clears
// firstPointPending.
void WidenWorldBounds(WorldBounds& bounds, const DataPoint& point, bool dataLoaded, bool& firstPointPending);

// WidenWorldBounds for every point of one file, first to last, with one FirstPointPending.
void WidenWorldBounds(WorldBounds& bounds, std::span<const DataPoint> points, bool dataLoaded);

// Takes `points` into `extent`.
void WidenExtent(Extent& extent, std::span<const DataPoint> points);

// Takes the points that `more` was made of into `extent`: the same as taking them one by
// one, when `more` holds the points after those of `extent`.
void WidenExtent(Extent& extent, const Extent& more);

// The extent of each block of `blockPoints` consecutive points, first to last (the last
// block may hold fewer), on several threads for a long list. Throws std::bad_alloc.
std::vector<Extent> ExtentsOfBlocks(std::span<const DataPoint> points, std::size_t blockPoints);

// The same as WidenWorldBounds for every point that `extent` was made of: with dataLoaded
// false the extent becomes the bounds; otherwise it only widens them.
void WidenWorldBounds(WorldBounds& bounds, const Extent& extent, bool dataLoaded);

// What one load gave the bounds: nothing when its file could not be opened; otherwise
// the extent of its points (maybe empty), widened into the bounds and padded.
struct LoadedFile {
    bool Opened = false;
    data::Extent Points;
};

// The bounds that the loads give in order, from reset bounds: for each file opened,
// WidenWorldBounds with its extent (as the first of them when none was opened before),
// then PadWorldBounds, exactly as loading the files one after another does. `dataLoaded`
// becomes whether any of them was opened.
WorldBounds BoundsOfLoads(std::span<const LoadedFile> loads, bool& dataLoaded);

// How one axis came out of PadWorldBounds.
enum class AxisPadding : uint8_t {
    Padded,      // a tenth of the range added on each side
    NoRoom,      // the margin would leave the Real's range: the axis keeps its bounds
    TooWide,     // even the range itself is beyond the Real's range: bounds kept as well
};

struct [[nodiscard]] PadOutcome {
    AxisPadding X = AxisPadding::Padded;
    AxisPadding Y = AxisPadding::Padded;
    bool Ok() const { return X == AxisPadding::Padded && Y == AxisPadding::Padded; }
};

// Adds a tenth of each axis's range on both sides, with c the Real nearest to 0.1, in
// this order: dX := XMax - XMin; XMin := XMin - dX*c; XMax := dX*c + XMax;
// dY := YMax - YMin; YMax := dY*c + YMax; YMin := YMin - dY*c. A range of width 0 stays 0.
// An axis is padded only when every step and the padded width (XMax - XMin) stay within
// the Real's range; otherwise it keeps the bounds it had, which still hold every point.
PadOutcome PadWorldBounds(WorldBounds& bounds);

}  // namespace data
