#pragma once

#include "data/DataFile.hpp"
#include "data/DataSet.hpp"
#include "data/ReadProgress.hpp"
#include "data/ReaderOptions.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace app {

// The first data file named on the command line, read on a thread of its own from the
// program's start on, while the window system starts and the window opens: the window's
// load of it then has less to wait for, or nothing. What it reads is what ReadDataFile
// reads on the program's own thread.
class PreloadedFile {
public:
    // Starts reading `path` with `options`; with no thread to be had, nothing is read
    // ahead and Holds stays false.
    PreloadedFile(std::string path, data::ReaderOptions options);
    // Stops the read if it still goes on, and waits for its thread.
    ~PreloadedFile();
    PreloadedFile(const PreloadedFile&) = delete;
    PreloadedFile& operator=(const PreloadedFile&) = delete;

    // Whether `path` is the file read ahead, not yet taken.
    bool Holds(const std::string& path) const { return Reader.joinable() && !Taken && path == Path; }

    // Once: the read's result, its points moved into `points`, as ReadDataFile(path,
    // points, options) gives them. Until the read ends it tells the calling thread's
    // ReadProgress how far the read has come and asks it whether to go on, as a read of its
    // own does; when told to stop, it stops the read and gives a stopped result.
    data::DataFileResult Take(data::Points& points);

private:
    // What the read tells its thread's ReadProgress, for Take to pass on.
    class Relay final : public data::ReadProgress {
    public:
        void Opened(std::string_view) override { WasOpened.store(true); }
        void Read(std::uint64_t done, std::uint64_t size) override
        {
            Done.store(done);
            Size.store(size);
        }
        void Closed() override {}
        bool KeepReading(std::uint64_t, std::uint64_t) override { return !StopAsked.load(); }

        std::atomic<bool> WasOpened { false };
        std::atomic<std::uint64_t> Done { 0 };
        std::atomic<std::uint64_t> Size { 0 };
        std::atomic<bool> StopAsked { false };
    };

    void Stop();

    std::string Path;
    data::ReaderOptions Options;
    data::Points Points;
    data::DataFileResult Result;
    Relay Heard;
    std::mutex Lock;
    std::condition_variable Ended;
    bool Finished = false;  // under Lock
    bool Taken = false;
    std::thread Reader;
};

}  // namespace app
