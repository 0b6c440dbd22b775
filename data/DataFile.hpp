#pragma once

#include "data/DataFileReader.hpp"

#include <cstddef>
#include <string>

namespace data {

struct DataFileResult {
    bool Opened = false;  // false: missing, no access, not a regular file (a folder, device,
                          // pipe or socket), or not a valid path
    ReadOutcome Outcome;  // meaningful when Opened
};

// Opens the file named `path` (used as it stands: case and length kept) and reads it in
// large blocks into `points`, which it sizes from the file so that a long file costs
// about 12 bytes a point. It shows nothing: the loader tells the user.
DataFileResult ReadDataFile(const std::string& path, data::Points& points);

// The size of one read from the file.
inline constexpr std::size_t DataFileBlockBytes = std::size_t(1) << 20;

}  // namespace data
