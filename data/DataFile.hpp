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
// about 12 bytes a point. Anything but a regular file is left unopened. It shows
// nothing: the loader tells the user.
DataFileResult ReadDataFile(const std::string& path, data::Points& points);

// Reads the regular file open on `fd`, from where it stands, as ReadDataFile does:
// `sizeAtOpen` bytes of it at most (what the file held when it was opened), and
// ReadProblem::Truncated when it ends before them. A file of size 0 (what the kernel's
// own files in /proc show, whatever they hold) is read to its end, one block at most.
ReadOutcome ReadOpenDataFile(int fd, std::uint64_t sizeAtOpen, data::Points& points);

// The size of one read from the file.
inline constexpr std::size_t DataFileBlockBytes = std::size_t(1) << 20;

}  // namespace data
