#include "app/FollowedFiles.hpp"

#include "data/DataFileLoader.hpp"
#include "data/ShowError.hpp"
#include "platform/Window.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace app {

using namespace platform;

std::vector<std::string> FollowedFiles::Paths() const
{
    std::vector<std::string> paths;
    for (const Followed& followed : Follows)
        paths.push_back(followed.File->Path());
    return paths;
}

void FollowedFiles::Start(std::unique_ptr<data::FollowedFile> file, const data::DataSet& set, std::size_t load)
{
    if (file->IsStandardInput() && file->Ended())
        return;  // all of it is read
    Followed followed;
    followed.Watch = file->IsStandardInput() ? WatchDescriptor(Record.Window, 0) : WatchFile(Record.Window, file->Path());
    followed.File = std::move(file);
    followed.Set = &set;
    followed.Load = load;
    try {
        Follows.push_back(std::move(followed));
    } catch (const std::bad_alloc&) {
        // No memory to follow it: it stays as it was read.
        if (followed.Watch != 0)
            UnwatchFile(Record.Window, followed.Watch);
    }
}

void FollowedFiles::Stop(const data::DataSet* set)
{
    if (Follows.empty())
        return;
    for (auto followed = Follows.begin(); followed != Follows.end();) {
        if (set != nullptr && followed->Set != set) {
            ++followed;
            continue;
        }
        if (followed->Watch != 0)
            UnwatchFile(Record.Window, followed->Watch);
        followed = Follows.erase(followed);
    }
    if (Follows.empty()) {
        KillTimer(Record.Window, FollowTimerId);
        TimerRuns = false;
        RedrawWaits = false;
    }
}

bool FollowedFiles::AnyDue() const
{
    return std::any_of(Follows.begin(), Follows.end(), [](const Followed& followed) { return followed.Due; });
}

void FollowedFiles::Changed(int watch, bool mayRead)
{
    for (Followed& followed : Follows)
        if (followed.Watch == watch)
            followed.Due = true;
    if (!mayRead || Reading) {
        // Read once the load or the message box has ended; the timer makes sure of it.
        StartTimer();
        return;
    }
    Read();
}

void FollowedFiles::ReadWaiting()
{
    if (!Reading && AnyDue())
        Read();
}

void FollowedFiles::TimerCame(bool mayRead)
{
    if (Reading || !mayRead)
        return;  // the timer comes again
    if (RedrawWaits)
        Redraw(true);
    if (AnyDue())
        Read();
    if (!RedrawWaits && !AnyDue()) {
        KillTimer(Record.Window, FollowTimerId);
        TimerRuns = false;
    }
}

// Looks once at every followed file that is due; gives whether any has more to read.
bool FollowedFiles::LookAtDueFiles(bool& changed, std::vector<std::string>& problems)
{
    bool more = false;
    for (Followed& followed : Follows) {
        if (!followed.Due)
            continue;
        followed.Due = false;
        const data::FollowedFile::Look look = followed.File->LookAgain(data::FollowLookBytes);
        if (look.More) {
            followed.Due = true;
            more = true;
        }
        if (look.What == data::FollowedFile::Change::Grew || look.What == data::FollowedFile::Change::ReadAfresh) {
            changed = true;
            if (followed.Load < Record.Loads.size())
                Record.Loads[followed.Load] = data::LoadedFile { true, followed.File->PointsExtent() };
        }
        if (followed.File->Ended() && followed.Watch != 0) {
            // Standard input has ended: nothing more will come.
            UnwatchFile(Record.Window, followed.Watch);
            followed.Watch = 0;
        }
        if (look.NewProblem) {
            try {
                problems.push_back(
                    data::ReadProblemMessage(followed.File->Path(), look.Outcome, followed.Set->Points.size()));
            } catch (const std::bad_alloc&) {
                // Without memory for its text the problem goes untold; its points stay shown.
            }
        }
    }
    return more;
}

void FollowedFiles::Read()
{
    Reading = true;
    bool changed = false;
    std::vector<std::string> problems;
    // A burst larger than a look is read look by look for as long as the window may wait;
    // the rest at the timer's next turn.
    const auto started = std::chrono::steady_clock::now();
    bool more = LookAtDueFiles(changed, problems);
    while (more && std::chrono::steady_clock::now() - started < std::chrono::milliseconds(FollowReadMilliseconds))
        more = LookAtDueFiles(changed, problems);
    if (changed) {
        data::RebuildWorldBounds(Record);
        Redraw(false);
    }
    if (more || RedrawWaits)
        StartTimer();
    // After the picture is asked for: the points before a bad token show behind its box.
    for (const std::string& problem : problems)
        data::ShowError(Record.Window, problem);
    Reading = false;
}

void FollowedFiles::Redraw(bool now)
{
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - LastRedraw < std::chrono::milliseconds(FollowRedrawMilliseconds)) {
        RedrawWaits = true;
        return;
    }
    RedrawWaits = false;
    LastRedraw = time;
    InvalidateRect(Record.Window, nullptr, true);
}

void FollowedFiles::StartTimer()
{
    // A timer set again would start its period again: one that runs is left to come.
    if (!TimerRuns)
        TimerRuns = SetTimer(Record.Window, FollowTimerId, FollowRedrawMilliseconds) != 0;
}

}  // namespace app
