#pragma once

#include "real/Real.hpp"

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
};

}  // namespace data
