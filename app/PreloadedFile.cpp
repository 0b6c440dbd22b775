/*
 * Reads one file on a thread of its own and hands the result to the thread that calls Take. The
 * reader fills Points, then sets Result and Finished under Lock; meanwhile Take wakes every 10 ms
 * to pass the progress noted in Heard on to its own thread's listener.
 */
#include "app/PreloadedFile.hpp"

#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace app {

namespace {

// How often a load waiting for the read lets the window go on.
constexpr std::chrono::milliseconds LookEvery(10);

}  // namespace

PreloadedFile::PreloadedFile(std::string path, data::ReaderOptions options)
    : Path(std::move(path))
    , Options(std::move(options))
{
    try {
        Reader = std::thread([this] {
            data::SetReadProgress(&Heard);
            // Out of memory is a result of the read like any other: it throws nothing.
            data::DataFileResult result = data::ReadDataFile(Path, Points, Options);
            std::lock_guard<std::mutex> hold(Lock);
            Result = std::move(result);
            Finished = true;
            Ended.notify_all();
        });
    } catch (const std::system_error&) {
        // The window reads the file itself.
    } catch (const std::bad_alloc&) {
    }
}

// A std::thread destroyed while joinable ends the program, so the reader is asked to stop and
// joined first.
PreloadedFile::~PreloadedFile() { Stop(); }

void PreloadedFile::Stop()
{
    Heard.StopAsked.store(true);
    if (Reader.joinable())
        Reader.join();
}

data::DataFileResult PreloadedFile::Take(data::Points& points)
{
    Taken = true;
    data::ReadProgress* const progress = data::CurrentReadProgress();
    bool toldOpened = false;
    auto tellOpened = [&] {
        if (!toldOpened && progress != nullptr && Heard.WasOpened.load()) {
            progress->Opened(Path);
            toldOpened = true;
        }
    };
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(Lock);
            // Testing Finished also covers a read that ended before Take was called: the wait then
            // returns at once.
            if (Ended.wait_for(hold, LookEvery, [this] { return Finished; }))
                break;
        }
        tellOpened();
        if (!toldOpened)
            continue;
        const std::uint64_t done = Heard.Done.load(), size = Heard.Size.load();
        progress->Read(done, size);
        if (!progress->KeepReading(done, size)) {
            // Stop joins the reader before the stopped result is returned; the caller's points
            // stay untouched.
            Stop();
            progress->Closed();
            data::DataFileResult stopped;
            stopped.Opened = true;
            stopped.Stopped = true;
            return stopped;
        }
    }
    Reader.join();
    // A file read before the first wait ran out is reported as opened only here.
    tellOpened();
    if (toldOpened) {
        progress->Read(Heard.Done.load(), Heard.Size.load());
        progress->Closed();
    }
    points = std::move(Points);
    return std::move(Result);
}

}  // namespace app
