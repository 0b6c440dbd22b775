#pragma once

#include "data/FollowedFile.hpp"
#include "data/PlotRecord.hpp"
#include "platform/Types.hpp"
#include "resources/PlotraxResources.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace app {

// The files the main window follows (--follow), each with the data set it fills and its
// load in record.Loads. Each is watched; when one changes, what it added is read (or all
// of it, when it was cut short or replaced), the bounds are made again from every load's
// extent, and the graph is redrawn, at most once in FollowRedrawMilliseconds (the timer
// brings the rest). A problem is told once. It greys nothing and never resizes the window;
// the window tells it when it may read (not while a load runs).
class FollowedFiles {
public:
    explicit FollowedFiles(data::PlotRecord& record) : Record(record) {}
    FollowedFiles(const FollowedFiles&) = delete;
    FollowedFiles& operator=(const FollowedFiles&) = delete;

    // Follows `file`, which fills `set` and was read as load `load` of record.Loads.
    void Start(std::unique_ptr<data::FollowedFile> file, const data::DataSet& set, std::size_t load);
    // Ends the following of the file of `set`, or of every file (nullptr).
    void Stop(const data::DataSet* set);

    // WM_FILECHANGED of `watch`: read now when `mayRead`, else once the window says so.
    void Changed(int watch, bool mayRead);
    // WM_TIMER of FollowTimerId.
    void TimerCame(bool mayRead);
    // Reads what changed while reading had to wait.
    void ReadWaiting();

    // The paths followed, in the order they were loaded.
    std::vector<std::string> Paths() const;

private:
    struct Followed {
        std::unique_ptr<data::FollowedFile> File;
        const data::DataSet* Set = nullptr;  // the data set it fills
        std::size_t Load = 0;                // its entry in Record.Loads
        int Watch = 0;
        bool Due = false;                    // a change was told that is not read yet
    };

    bool AnyDue() const;
    void Read();
    bool LookAtDueFiles(bool& changed, std::vector<std::string>& problems);
    void Redraw(bool now);
    void StartTimer();

    data::PlotRecord& Record;
    std::vector<Followed> Follows;
    bool Reading = false;      // a look at the files runs (or its message box shows)
    bool RedrawWaits = false;  // a redraw is due when the timer comes
    bool TimerRuns = false;
    std::chrono::steady_clock::time_point LastRedraw;
};

// The timer that paces the redraws of followed files, and their least distance.
inline constexpr platform::UINT_PTR FollowTimerId = resources::TimerId::FollowRedraw;
inline constexpr platform::UINT FollowRedrawMilliseconds = 100;
// How long the followed files may be read at one turn before the window handles its
// messages again.
inline constexpr int FollowReadMilliseconds = 40;

}  // namespace app
