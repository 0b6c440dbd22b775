#pragma once

#include "real/Real.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace data {

// One (X, Y) pair of a data file: 12 bytes.
struct DataPoint {
    real::Real X;
    real::Real Y;
    friend bool operator==(const DataPoint&, const DataPoint&) = default;
};

using Points = std::vector<DataPoint>;

// The smallest and largest X and Y of one file's points: what the file asks of the bounds.
// Empty until it has taken a point.
struct Extent {
    bool Empty = true;
    real::Real XMin, XMax, YMax, YMin;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// The three texts of a data set. The drawing matches the names against the string table
// exactly, so they always hold a text of it (loading gives "RED" and "BOTH").
struct DataSetAttributes {
    std::string FilePath;   // as chosen, shown as "Ancestry"
    std::string StyleName;  // "BOTH", "LINE" or "POINTS"
    std::string ColorName;  // one of the ten colour names
};

// The points of one data file in file order, with its attributes; owns both.
class DataSet {
public:
    // Note the argument order (colour, style, path) against the field order.
    DataSet(data::Points points, std::string colorName, std::string styleName, std::string filePath);

    data::Points Points;
    DataSetAttributes Attributes;
    // The extent of Points, where the data set knows it: that of the points it was made
    // with, then what its load found. Nothing once its points may change without it (a
    // followed file's), and then the drawing maps every point to learn where they lie.
    std::optional<Extent> PointsExtent;
    // With PointsExtent, the extent of each block of ExtentBlockPoints points in order,
    // where the load kept them (one Extent for 8,192 points); otherwise empty.
    std::vector<Extent> BlockExtents;
    static constexpr std::size_t ExtentBlockPoints = std::size_t(1) << 13;
};

}  // namespace data
