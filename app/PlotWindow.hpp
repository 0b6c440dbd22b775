#pragma once

#include "app/ColorCycle.hpp"
#include "app/FollowedFiles.hpp"
#include "app/PreloadedFile.hpp"
#include "app/WindowLoadProgress.hpp"
#include "data/PlotRecord.hpp"
#include "dialogs/AspectSettings.hpp"
#include "dialogs/ResizeToAspect.hpp"
#include "platform/Window.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The colour and line style that a file opened from the command line gets: names of the
// string table, or empty for what Open gives ("RED", "BOTH", or the colour cycle's next).
struct FileLook {
    std::string ColorName;
    std::string StyleName;
};

// Gives `set`, a data set just added, the names that `look` holds. Without a colour of its
// own, a data set with points takes the next colour of `colors` when the cycle is on; one
// with a colour of its own, or without points, leaves the cycle where it is.
void GiveLook(data::DataSet& set, const FileLook& look, ColorCycle& colors);

// The main window: holds every piece of the program's state (the plot record and the
// aspect settings), paints the graph and turns each command and window message into one
// handler through its dispatch table. Handlers change the record and ask for a repaint;
// only Paint draws. The window owns its data sets and releases them when it closes.
class PlotWindow final : public platform::WindowHandler {
public:
    // Sets the record to its start values (no data, bounds 0 to 1, none selected), the
    // creation attributes (title, style without a maximize box, 350 x 350 outer at 20, 20,
    // icon 1) and loads menu 100. The system window is made by Create.
    explicit PlotWindow(std::string title);
    ~PlotWindow() override;
    PlotWindow(const PlotWindow&) = delete;
    PlotWindow& operator=(const PlotWindow&) = delete;

    // Makes the system window; false when the window system refused it.
    bool Create();
    void Show(int show);
    platform::HWND Handle() const { return Record.Window; }
    bool IsAlive() const { return Alive; }

    void Paint(platform::HDC dc) override;
    platform::LRESULT HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                    platform::LPARAM lParam) override;
    // Draws the whole graph on `dc`: on every paint, with the paint device context. A
    // drawing that runs out of memory shows what it drew and says so once.
    void DrawGraph(platform::HDC dc);

    // The steps of Open once a file name is known, for files named at start-up and files
    // dropped on the window: the path goes into FilePathBuffer, the file is read into a
    // new data set (in `look` where it names a colour or style, else in the colour
    // cycle's next), and the window resizes to the aspect ratio. With `follow` the file is
    // followed from then on (see Following). False when the window was closed meanwhile:
    // nothing more is to be done.
    bool OpenFile(const std::string& path, const FileLook& look = {}, bool follow = false);
    // OpenFile for each of `paths` in order (paths[i] in looks[i], where there is one), as
    // one load: the commands that change the data wait until the last is read. Without
    // `follow`, a file that `preloaded` holds is taken from it instead of read again.
    void OpenFiles(const std::vector<std::string>& paths, const std::vector<FileLook>& looks = {},
                   bool follow = false, PreloadedFile* preloaded = nullptr);

    // While a load runs (files named at start-up, File Open, a drop), the window handles
    // its messages between the blocks read; New, Open, Print, Delete Selection and
    // Attributes are greyed and their keys do nothing, and files dropped wait their turn.
    bool Loading() const { return LoadDepth > 0; }

    // The files followed (see FollowedFiles), in the order they were loaded. New ends all
    // following; a data set deleted is no longer followed.
    std::vector<std::string> Following() const { return Followed.Paths(); }

    // A command or window message as the dispatch table hands it on.
    struct Message {
        platform::HWND Window = nullptr;
        platform::UINT Number = 0;
        platform::WPARAM WParam = 0;
        platform::LPARAM LParam = 0;
    };

    // The handlers of the dispatch table, one per command number or message.
    void New(const Message&);
    void Open(const Message&);
    void Print(const Message&);
    void Exit(const Message&);
    void ToggleResize(const Message&);
    void SetAspectRatio(const Message&);
    void SelectAll(const Message&);
    void SelectNext(const Message&);
    void DeleteSelection(const Message&);
    void Attributes(const Message&);
    void About(const Message&);
    void WmSize(const Message&);
    void WmDestroy(const Message&);
    void WmTimer(const Message&);

    data::PlotRecord Record;
    dialogs::AspectSettings AspectSettings;
    dialogs::ResizeRequest AspectResize;  // the window's own aspect move, while it waits for its answer
    platform::WindowCreation Creation;
    ColorCycle Colors;  // the colours of new data sets with `--colors cycle`; New restarts it

private:
    void ResizeToAspect();

    void BeginLoad();
    void EndLoad();
    void GreyDataCommands(bool grey);
    void OpenDroppedFiles();

    bool Alive = false;  // the system window exists: from Create to WM_DESTROY
    int LoadDepth = 0;
    std::optional<WindowLoadProgress> LoadProgress;
    data::ReadProgress* ProgressBefore = nullptr;  // what heard of the reads before the load
    std::deque<std::string> DroppedFiles;          // dropped, waiting for their turn
    bool OpeningDropped = false;
    FollowedFiles Followed { Record };
    // The file read ahead of the files named at start-up, while OpenFiles runs.
    PreloadedFile* Preloaded = nullptr;
    bool MemoryShortTold = false;  // the last drawing ran out of memory and the user was told
};

// The style of the main window: overlapped with caption, system menu, sizing border and
// minimize box, and no maximize box.
inline constexpr platform::DWORD MainWindowStyle = platform::WS_OVERLAPPED | platform::WS_CAPTION
    | platform::WS_SYSMENU | platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX;  // 0x00CE0000
static_assert(MainWindowStyle == 0x00CE0000);

}  // namespace app
