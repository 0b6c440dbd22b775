#pragma once

#include <cstdint>
#include <string_view>

namespace data {

// Hears how far ReadDataFile has come with a file, block by block, so that the program
// can show it; the reading does not depend on it. One for each thread that reads (the
// program's own, and one that reads a file ahead of time), or none.
class ReadProgress {
public:
    virtual ~ReadProgress() = default;
    // A file of this name is about to be read.
    virtual void Opened(std::string_view path) = 0;
    // `done` of the file's `size` bytes are read (size as the file had it when opened;
    // 0 when unknown).
    virtual void Read(std::uint64_t done, std::uint64_t size) = 0;
    // The file is closed: read whole, or reading stopped.
    virtual void Closed() = 0;
    // Between two blocks while more is to come, and while a stream has had nothing to read
    // for StreamWaitMilliseconds: what else waits may run now. False stops the read at
    // once (the program is ending); nothing of the file is kept then.
    virtual bool KeepReading(std::uint64_t done, std::uint64_t size)
    {
        (void)done;
        (void)size;
        return true;
    }
};

// How long a read of a stream waits for bytes before it asks KeepReading.
inline constexpr int StreamWaitMilliseconds = 20;

// The calling thread's; nullptr: nobody hears.
void SetReadProgress(ReadProgress* progress);
ReadProgress* CurrentReadProgress();

}  // namespace data
