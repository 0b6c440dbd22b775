#pragma once

#include "data/DataFileReader.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace data {

// The path text that names standard input instead of a file.
inline constexpr std::string_view StandardInputPath = "-";

struct DataFileResult {
    bool Opened = false;  // false: missing, no access, not a regular file (a folder, device,
                          // pipe or socket), or not a valid path
    ReadOutcome Outcome;  // meaningful when Opened
    bool Stopped = false; // ReadProgress::KeepReading stopped the read: nothing is to be kept
};

// Opens the file named `path` (used as it stands: case and length kept) and reads it in
// large blocks into `points`, which it sizes from the file so that a long file costs
// about 12 bytes a point. Anything but a regular file is left unopened. The path "-"
// reads standard input to its end instead. It shows nothing: the loader tells the user.
// `options` are the reader options of the command line; a file named .csv or .tsv is read
// as ForFile says.
DataFileResult ReadDataFile(const std::string& path, data::Points& points, const ReaderOptions& options = {});

// Keeps standard input for a later read of "-". Call it before anything opens a file:
// when the program was started with standard input closed, /dev/null takes its place,
// so that no file opened later is read as standard input, and a read of "-" then fails
// as the read of a closed descriptor does.
void HoldStandardInput();

// Reads the regular file open on `fd`, from where it stands, as ReadDataFile does:
// `sizeAtOpen` bytes of it at most (what the file held when it was opened), and
// ReadProblem::Truncated when it ends before them. A file of size 0 (what the kernel's
// own files in /proc show, whatever they hold) is read to its end, one block at most.
// `stopped`, when given, tells whether ReadProgress::KeepReading stopped the read.
ReadOutcome ReadOpenDataFile(int fd, std::uint64_t sizeAtOpen, data::Points& points,
                             const ReaderOptions& options = {}, bool* stopped = nullptr);

// The size of one read from a stream, and the most that a file of size 0 is read to.
inline constexpr std::size_t DataFileBlockBytes = std::size_t(1) << 20;
// The size of one read from a regular file (a smaller file is read in one): large enough
// that the reader's threads share it well, small enough that a step of reading stays short.
inline constexpr std::size_t DataFileLargeBlockBytes = std::size_t(1) << 24;

}  // namespace data
