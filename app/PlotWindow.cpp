/*
 * Turns window messages into calls of handlers, and reads files into the record while the window
 * goes on handling messages. HandleMessage deals with dropped and changed files itself and looks
 * the rest up in one table. Every way to open a file puts its work between BeginLoad and EndLoad,
 * whose shared depth decides whether data commands, drops and followed files have to wait. A read
 * can therefore end with the window already destroyed, which is why Alive is tested again after
 * loads.
 */
#include "app/PlotWindow.hpp"

#include "app/AboutBox.hpp"
#include "data/DataFileLoader.hpp"
#include "data/ShowError.hpp"
#include "data/SelectionCommands.hpp"
#include "dialogs/OptionCommands.hpp"
#include "dialogs/ResizeToAspect.hpp"
#include "platform/Dialog.hpp"
#include "plot/DrawGraph.hpp"
#include "data/DataFileLoader.hpp"
#include "print/PrintCommand.hpp"
#include "resources/PlotraxResources.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <vector>

namespace app {

using namespace platform;
namespace Command = resources::Command;

namespace {

// Keeps command and message numbers apart in the one table, so that a command can never match a
// message of the same number.
enum class Kind : uint8_t { Command, Message };

struct DispatchEntry {
    Kind What;
    UINT Number;
    void (PlotWindow::*Handler)(const PlotWindow::Message&);
};

// Every command number and window message the main window handles itself; the rest go to
// DefWindowProc.
constexpr std::array<DispatchEntry, 14> DispatchTable { {
    { Kind::Command, Command::New, &PlotWindow::New },
    { Kind::Command, Command::Open, &PlotWindow::Open },
    { Kind::Command, Command::Print, &PlotWindow::Print },
    { Kind::Command, Command::Exit, &PlotWindow::Exit },
    { Kind::Command, Command::ResizeToAspect, &PlotWindow::ToggleResize },
    { Kind::Command, Command::SetAspectRatio, &PlotWindow::SetAspectRatio },
    { Kind::Command, Command::SelectAll, &PlotWindow::SelectAll },
    { Kind::Command, Command::SelectNext, &PlotWindow::SelectNext },
    { Kind::Command, Command::DeleteSelection, &PlotWindow::DeleteSelection },
    { Kind::Command, Command::Attributes, &PlotWindow::Attributes },
    { Kind::Command, Command::About, &PlotWindow::About },
    { Kind::Message, WM_SIZE, &PlotWindow::WmSize },
    { Kind::Message, WM_DESTROY, &PlotWindow::WmDestroy },
    { Kind::Message, WM_TIMER, &PlotWindow::WmTimer },
} };

// The commands that would change the data while a load runs: they wait until it ends.
constexpr std::array<UINT, 5> DataCommands { Command::New, Command::Open, Command::Print, Command::DeleteSelection,
                                             Command::Attributes };

bool ChangesData(UINT command)
{
    return std::find(DataCommands.begin(), DataCommands.end(), command) != DataCommands.end();
}

// Gives null when no entry matches, which HandleMessage answers with default handling.
const DispatchEntry* FindEntry(Kind what, UINT number)
{
    for (const DispatchEntry& entry : DispatchTable)
        if (entry.What == what && entry.Number == number)
            return &entry;
    return nullptr;
}

}  // namespace

PlotWindow::PlotWindow(std::string title)
{
    Creation.Title = std::move(title);
    Creation.Style = MainWindowStyle;
    Creation.Menu = LoadMenu(resources::MainMenuId);
    Creation.X = 20;
    Creation.Y = 20;
    Creation.Width = 350;
    Creation.Height = 350;
    Creation.IconId = resources::MainIconId;
}

PlotWindow::~PlotWindow()
{
    // The window system must not call a handler that no longer exists.
    if (Alive)
        DestroyWindow(Record.Window);
}

bool PlotWindow::Create()
{
    Record.Window = CreateWindow(Creation, *this);
    Alive = Record.Window != nullptr;
    return Alive;
}

void PlotWindow::Show(int show) { ShowWindow(Record.Window, show); }

void PlotWindow::Paint(HDC dc) { DrawGraph(dc); }

void PlotWindow::DrawGraph(HDC dc)
{
    if (plot::DrawGraph(dc, Record) == plot::DrawOutcome::Complete) {
        MemoryShortTold = false;
        return;
    }
    // Every repaint would run short again: the user hears of it once, until a drawing
    // completes.
    if (!MemoryShortTold) {
        // Set before the message is shown: a repaint while its box is open would otherwise run
        // short and tell it again.
        MemoryShortTold = true;
        data::ShowError(Record.Window, plot::OutOfMemoryText);
    }
}

LRESULT PlotWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DROPFILES) {
        // Files dropped on the window open one after another, as if each were chosen in
        // the File Open dialog; during a load, once it has ended.
        if (const auto* paths = reinterpret_cast<const std::vector<std::string>*>(lParam))
            DroppedFiles.insert(DroppedFiles.end(), paths->begin(), paths->end());
        // During a load the paths only join the queue; the outermost EndLoad opens them.
        if (!Loading())
            OpenDroppedFiles();
        return 0;
    }
    if (message == WM_FILECHANGED) {
        Followed.Changed(int(wParam), !Loading());
        return 0;
    }
    // A key of a command that waits does nothing; its menu item is greyed.
    if (message == WM_COMMAND && Loading() && ChangesData(UINT(wParam)))
        return 0;
    // A command is looked up by the number in wParam, any other message by its own number.
    const DispatchEntry* entry = message == WM_COMMAND ? FindEntry(Kind::Command, UINT(wParam))
                                                       : FindEntry(Kind::Message, message);
    if (entry == nullptr)
        return DefWindowProc(window, message, wParam, lParam);
    (this->*entry->Handler)(Message { window, message, wParam, lParam });
    // Handlers return nothing, so the answer is 0 even where one of them passes the message to
    // DefWindowProc.
    return 0;
}

// With the cycle on and three files with points, of which the second names its own colour, the
// first takes the cycle's next colour and the third the one after it: the second uses none up.
void GiveLook(data::DataSet& set, const FileLook& look, ColorCycle& colors)
{
    if (!look.ColorName.empty())
        set.Attributes.ColorName = look.ColorName;
    else if (!set.Points.empty() && colors.IsOn())
        set.Attributes.ColorName = colors.Next();
    if (!look.StyleName.empty())
        set.Attributes.StyleName = look.StyleName;
}

bool PlotWindow::OpenFile(const std::string& path, const FileLook& look, bool follow)
{
    if (!Alive)
        return false;
    BeginLoad();
    Record.FilePathBuffer = path;
    // The count and the load number are taken before the read, to tell afterwards whether a data
    // set was added and which entry of Loads is its own. With two loads present, `load` is 2, the
    // index the new entry will have.
    const std::size_t before = Record.DataSets.Count();
    const std::size_t load = Record.Loads.size();
    std::unique_ptr<data::FollowedFile> followed;
    data::DataFileRead read;
    // A followed file is never taken from the preloaded one: its FollowedFile has to do the first
    // read itself, as it is the object that later looks for more.
    const bool preloaded = !follow && Preloaded != nullptr && Preloaded->Holds(path);
    if (preloaded)
        read = [this](const std::string&, data::Points& points) { return Preloaded->Take(points); };
    if (follow)
        read = [this, &followed](const std::string& name, data::Points& points) {
            try {
                followed = std::make_unique<data::FollowedFile>(name, points, Record.ReaderOptions);
            } catch (const std::bad_alloc&) {
                // `followed` stays null on this path, so Start is not called below and the file is
                // shown without being followed.
                return data::ReadDataFile(name, points, Record.ReaderOptions);  // no memory to follow it: read once
            }
            return followed->ReadFirst();
        };
    const bool stopped = data::OpenDataSet(Record, true, read, preloaded) == data::LoadResult::Stopped;
    if (!stopped) {
        if (Record.DataSets.Count() > before) {
            // A new data set is the last one. A read that added none gets no look and moves no
            // colour.
            data::DataSet& set = Record.DataSets.At(Record.DataSets.Count() - 1);
            GiveLook(set, look, Colors);
            // Following needs exactly one new entry in Loads, since later reads write the grown
            // extent to index `load`. Start also keeps the address of `set`, by which Stop finds
            // the file again.
            if (followed != nullptr && Record.Loads.size() == load + 1)
                Followed.Start(std::move(followed), set, load);
        }
        ResizeToAspect();
    }
    EndLoad();
    return !stopped && Alive;
}

void PlotWindow::OpenFiles(const std::vector<std::string>& paths, const std::vector<FileLook>& looks, bool follow,
                           PreloadedFile* preloaded)
{
    if (!Alive || paths.empty())
        return;
    Preloaded = preloaded;
    // This outer load keeps the depth above 0 between files. For two files it goes 1, 2, 1, 2, 1,
    // 0, so the commands stay greyed throughout and dropped files wait until the last one is read.
    BeginLoad();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!OpenFile(paths[i], i < looks.size() ? looks[i] : FileLook(), follow))
            break;
    EndLoad();
    Preloaded = nullptr;
}

void PlotWindow::OpenDroppedFiles()
{
    if (OpeningDropped)
        return;  // the files dropped meanwhile are opened by the loop below
    OpeningDropped = true;
    while (!DroppedFiles.empty() && Alive) {
        // Taken out of the queue before the read, during which further drops may be added at the
        // end.
        const std::string path = std::move(DroppedFiles.front());
        DroppedFiles.pop_front();
        // OpenFile ends with EndLoad, which calls this method again; OpeningDropped makes that
        // inner call return, so the queue is worked off by this loop and not by recursion.
        if (!OpenFile(path))
            break;
    }
    OpeningDropped = false;
}

void PlotWindow::BeginLoad()
{
    // Only the outermost load greys the commands and sets up the progress; inner ones just count.
    if (LoadDepth++ > 0)
        return;
    GreyDataCommands(true);
    ProgressBefore = data::CurrentReadProgress();
    LoadProgress.emplace(Record.Window, ProgressBefore);
    data::SetReadProgress(&*LoadProgress);
}

void PlotWindow::EndLoad()
{
    if (--LoadDepth > 0)
        return;
    // The former progress is put back before LoadProgress is destroyed, so that no read can report
    // to an object that is gone.
    data::SetReadProgress(ProgressBefore);
    // Gone with the line is the drawing of the new picture: the load asked for it.
    if (Alive)
        LoadProgress->Hide();
    LoadProgress.reset();
    if (!Alive)
        return;
    GreyDataCommands(false);
    // The depth is 0 here, so each dropped file is a load of its own that greys the commands
    // again.
    OpenDroppedFiles();
    // Opening the dropped files may have closed the window, so Alive is tested a second time
    // before the changes held back are read.
    if (Alive && !Loading())
        Followed.ReadWaiting();
}

void PlotWindow::GreyDataCommands(bool grey)
{
    for (const UINT command : DataCommands)
        EnableMenuItem(Creation.Menu, command, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}

void PlotWindow::ResizeToAspect()
{
    dialogs::ResizeToAspect(Record.Window, Record.WorldBounds, AspectSettings, AspectResize);
}

void PlotWindow::New(const Message&)
{
    // Following ends before the data sets go, because each followed file holds a pointer to the
    // one it fills.
    Followed.Stop(nullptr);
    Colors.Restart();
    data::NewCommand(Record, [this] { ResizeToAspect(); });
}

void PlotWindow::Open(const Message&)
{
    // The buffer carries the pattern into the dialog and the chosen path out of it.
    Record.FilePathBuffer = "*.*";
    const bool accepted = GetOpenFileName(Record.Window, Record.FilePathBuffer);
    BeginLoad();
    // Counted once the dialog has closed, so that only a data set added by this load is given a
    // look. Cancelling adds none and leaves the colour cycle alone.
    const std::size_t before = Record.DataSets.Count();
    if (data::OpenDataSet(Record, accepted) != data::LoadResult::Stopped) {
        if (Record.DataSets.Count() > before)
            GiveLook(Record.DataSets.At(Record.DataSets.Count() - 1), {}, Colors);
        ResizeToAspect();
    }
    EndLoad();
}

void PlotWindow::Print(const Message&) { print::PrintCommand(Record); }

void PlotWindow::Exit(const Message& message)
{
    // WmDestroy stops and releases again when the window goes; Stop returns at once when nothing
    // is followed.
    Followed.Stop(nullptr);
    data::ReleaseAllDataSets(Record.DataSets);
    // Close as the system menu's Close does: WM_CLOSE, whose default handling destroys
    // the window, which delivers WM_DESTROY.
    SendMessage(message.Window, WM_CLOSE, 0, 0);
}

void PlotWindow::ToggleResize(const Message&) { dialogs::ToggleResizeCommand(Record, AspectSettings, AspectResize); }

void PlotWindow::SetAspectRatio(const Message&) { dialogs::AspectRatioCommand(Record, AspectSettings, AspectResize); }

void PlotWindow::SelectAll(const Message&) { data::SelectAllCommand(Record); }

void PlotWindow::SelectNext(const Message&) { data::SelectNextCommand(Record); }

void PlotWindow::DeleteSelection(const Message&)
{
    // A data set selected is deleted: its file is no longer followed.
    if (Record.SelectedIndex >= 0 && std::size_t(Record.SelectedIndex) < Record.DataSets.Count())
        Followed.Stop(&Record.DataSets.At(std::size_t(Record.SelectedIndex)));
    // Comes after Stop, which compares addresses and so needs the data set still in its place.
    data::DeleteSelectionCommand(Record);
}

void PlotWindow::Attributes(const Message&) { dialogs::AttributesCommand(Record); }

void PlotWindow::About(const Message&) { ShowAboutBox(Record.Window); }

void PlotWindow::WmSize(const Message& message)
{
    dialogs::ResizeOnSizeNotification(message.Window, message.WParam, Record.WorldBounds, AspectSettings,
                                      AspectResize);
    DefWindowProc(message.Window, message.Number, message.WParam, message.LParam);
}

// One message serves both timers, told apart by the id in WParam. A follow timer that comes during
// a load reads nothing and is left running, so its work is done at a later turn.
void PlotWindow::WmTimer(const Message& message)
{
    if (message.WParam == dialogs::SettleTimerId)
        dialogs::ResizeOnSettleTimer(message.Window, Record.WorldBounds, AspectSettings, AspectResize);
    else if (message.WParam == FollowTimerId)
        Followed.TimerCame(!Loading());
    else
        DefWindowProc(message.Window, message.Number, message.WParam, message.LParam);
}

void PlotWindow::WmDestroy(const Message& message)
{
    // Done while the window handle can still be used, as Stop ends the watches and the timer
    // through it.
    Followed.Stop(nullptr);
    data::ReleaseAllDataSets(Record.DataSets);
    // From here on OpenFile refuses to start, the loops over files end, and the destructor does
    // not destroy the window a second time.
    Alive = false;
    DefWindowProc(message.Window, message.Number, message.WParam, message.LParam);
    // The main window's end is the program's: the message loop ends with exit code 0.
    PostQuitMessage(0);
}

}  // namespace app
