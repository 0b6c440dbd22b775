#pragma once

#include "data/DataFile.hpp"
#include "data/DataFileReader.hpp"
#include "data/ReadProgress.hpp"
#include "data/ReaderOptions.hpp"
#include "data/WorldBounds.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace data {

// One file that the window follows as it is written (or standard input, "-", as it
// arrives). It keeps one DataFileReader for the file, so that each look reads only the
// bytes added since the last one: a number still being written at the end waits in the
// reader until its separator comes. A file cut short, replaced or renamed over is read
// afresh; a file that is gone keeps its points until one of its name is back. It reads
// and keeps count; it shows nothing, and it does not watch: the window tells it when to look.
class FollowedFile {
public:
    // `points` is the data set's list, which the follower fills; it must outlive the follower.
    // The file is read with `options` as ForFile makes them for its name.
    FollowedFile(std::string path, data::Points& points, const ReaderOptions& options = {});
    FollowedFile(const FollowedFile&) = delete;
    FollowedFile& operator=(const FollowedFile&) = delete;
    ~FollowedFile();

    // The first read, as a load's: what the file holds now up to its last separator
    // (standard input: what has arrived, at most FollowLookBytes), in blocks that
    // ReadProgress hears of.
    DataFileResult ReadFirst();

    enum class Change : uint8_t {
        None,        // nothing new to show
        Grew,        // points were added at the end
        ReadAfresh,  // cut short, replaced, renamed over or back again: read from its start
        Gone,        // no file of its name now: its points stay
    };
    struct Look {
        Change What = Change::None;
        bool More = false;         // the budget ran out before the end: look again soon
        bool NewProblem = false;   // reading stopped for a problem not told before: Outcome says
        ReadOutcome Outcome;
    };
    // Reads what has changed since the last look, at most `budget` bytes of it.
    Look LookAgain(std::size_t budget);

    const std::string& Path() const { return Name; }
    // The extent of the points read: kept up to date by each look at the cost of the new points.
    const data::Extent& PointsExtent() const { return PointsRead; }
    bool IsStandardInput() const { return Stream; }
    // Standard input has ended: nothing more will come.
    bool Ended() const { return StreamEnded; }

private:
    // Reads from `fd` at Offset on up to `end` bytes (a stream: what has arrived), at most
    // `budget`; `progress` hears of each block. False when the progress stopped the read.
    bool ReadOn(int fd, std::uint64_t end, std::size_t budget, ReadProgress* progress, Look& look);
    void StartAfresh();
    // Whether the bytes last fed still stand before Offset in the file open on `fd`.
    bool TailUnchanged(int fd) const;

    std::string Name;
    data::Points& Target;
    ReaderOptions Options;
    std::optional<DataFileReader> Reader;  // made again, in place, for a file read afresh
    bool Stream = false;
    bool StreamEnded = false;
    bool Present = false;        // the file was there at the last look
    bool Stopped = false;        // the reader wants nothing more until the file is replaced
    dev_t Device = 0;            // the file read, as the system knows it
    ino_t Inode = 0;
    std::uint64_t Offset = 0;    // bytes fed to the reader
    std::string Tail;            // the last bytes fed, up to TailBytes
    data::Extent PointsRead;
};

// The most that one look of a followed file reads, so that a burst of data does not hold
// the window: the rest comes at the next look.
inline constexpr std::size_t FollowLookBytes = std::size_t(4) << 20;

}  // namespace data
