#include "app/PlotApplication.hpp"
#include "app/PlotWindow.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"
#include "resources/PlotraxResources.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

// Every data set's release is watched through the program's memory release: a data set
// released twice, or never, shows as a count other than 1, and the record's length at the
// moment tells where in the close sequence it happened.
namespace {

struct Watch {
    const void* Object = nullptr;
    int Releases = 0;
    std::size_t CallsAtRelease = 0;
};
std::array<Watch, 8> Watches;
bool Watching = false;

void NoteRelease(void* pointer)
{
    if (!Watching || pointer == nullptr)
        return;
    for (Watch& watch : Watches)
        if (watch.Object == pointer) {
            ++watch.Releases;
            watch.CallsAtRelease = platform::record::Calls().size();
        }
}

}  // namespace

// The replacements pair malloc with free throughout; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* pointer) noexcept
{
    NoteRelease(pointer);
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    NoteRelease(pointer);
    std::free(pointer);
}

namespace {

using namespace platform;
namespace rec = platform::record;
using app::PlotApplication;
using real::Real;

std::size_t IndexOf(const rec::Call& wanted)
{
    const auto& calls = rec::Calls();
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == wanted)
            return i;
    return calls.size();
}

class PlotWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application.reset();  // a window of an earlier start goes before the record does
        rec::Reset();
        Watches = {};
        Application = std::make_unique<PlotApplication>("Plotrax");
        Window = Application->MainWindow().Handle();
        ASSERT_NE(Window, nullptr);
    }
    void TearDown() override
    {
        Watching = false;
        EXPECT_EQ(rec::Faults(), std::vector<std::string> {});
    }

    app::PlotWindow& Main() { return Application->MainWindow(); }
    int64_t WindowId() const { return rec::Id(Window); }

    // Appends watched data sets directly, as loading files would.
    void Load(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto set = std::make_unique<data::DataSet>(data::Points { { Real::FromInt(i), Real::FromInt(1) } }, "RED",
                                                       "BOTH", "file" + std::to_string(i));
            Watches[std::size_t(i)].Object = set.get();
            ASSERT_TRUE(Main().Record.DataSets.Append(std::move(set)));
        }
        Main().Record.DataLoaded = true;
        Watching = true;
        rec::ClearCalls();
    }

    rec::Call Message(UINT message, WPARAM wParam = 0) const
    {
        return { "HandleMessage", { WindowId(), message, int64_t(wParam), 0 }, {} };
    }

    std::unique_ptr<PlotApplication> Application;
    HWND Window = nullptr;
};

TEST_F(PlotWindowTest, StartsWithItsWindowMenuKeysAndRecordDefaults)
{
    const auto created = rec::CallsNamed({ "LoadMenu", "CreateWindow", "ShowWindow", "LoadAccelerators" });
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(created[0], (rec::Call { "LoadMenu", { 100 }, {} }));
    EXPECT_EQ(created[1], (rec::Call { "CreateWindow", { 20, 20, 350, 350, 0x00CE0000, created[0].Result, 1 },
                                       { "Plotrax" } }));
    EXPECT_EQ(created[2], (rec::Call { "ShowWindow", { WindowId(), SW_SHOWNORMAL }, {} }));
    EXPECT_EQ(created[3], (rec::Call { "LoadAccelerators", {}, { "AccTable" } }));
    EXPECT_NE(Application->Accelerators(), nullptr);
    EXPECT_EQ(Application->Status(), 0);
    EXPECT_EQ(Application->Name(), "Plotrax");

    const data::PlotRecord& record = Main().Record;
    EXPECT_EQ(record.Window, Window);
    EXPECT_EQ(record.WorldBounds, data::WorldBounds {});
    EXPECT_EQ(record.DataSets.Count(), 0u);
    EXPECT_EQ(record.SelectedIndex, -1);
    EXPECT_FALSE(record.DataLoaded);
    EXPECT_FALSE(record.Printing);
    EXPECT_EQ(Main().AspectSettings.BaseAxis, 1u);
    EXPECT_STREQ(Main().AspectSettings.XRatioText, "1");
    EXPECT_STREQ(Main().AspectSettings.YRatioText, "1");
    EXPECT_FALSE(rec::MenuItemChecked(Window, 201));
}

TEST_F(PlotWindowTest, PaintDrawsTheGraph)
{
    rec::ClearCalls();
    rec::PaintNow(Window);
    // The empty frame for the bounds 0 to 1: at least the frame and the labels are drawn.
    EXPECT_FALSE(rec::CallsNamed({ "Rectangle" }).empty());
    EXPECT_FALSE(rec::CallsNamed({ "TextOut" }).empty());
}

// What each command of the dispatch table does first that the record shows, with nothing
// loaded; and what an unbound number gets.
TEST_F(PlotWindowTest, EachCommandReachesItsHandler)
{
    const struct {
        UINT Command;
        const char* FirstCall;  // the first call after the command's own delivery; "" for none
        const char* Text;       // its first text, where it has one
    } cases[] = {
        { 101, "", "" },  // New before loading: nothing
        { 102, "GetOpenFileName", "*.*" },
        { 103, "GetProfileString", "windows" },
        { 201, "GetMenu", "" },
        { 202, "DialogBox", "" },
        { 301, "InvalidateRect", "" },
        { 302, "", "" },  // Select Next before loading: nothing
        { 303, "MessageBox", "No single data set currently selected!" },
        { 304, "MessageBox", "No single data set currently selected!" },
        { 800, "DialogBox", "about" },
        { 999, "DefWindowProc", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        rec::ClearCalls();
        rec::Command(Window, c.Command);
        const auto& calls = rec::Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], Message(WM_COMMAND, c.Command));
        if (*c.FirstCall == '\0') {
            EXPECT_EQ(calls.size(), 1u);
            continue;
        }
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[1].Name, c.FirstCall);
        EXPECT_EQ(calls[1].Text(), c.Text);
    }
    EXPECT_TRUE(rec::IsWindowAlive(Window));
}

TEST_F(PlotWindowTest, AboutShowsItsBoxAndChangesNothing)
{
    Load(2);
    Main().Record.SelectedIndex = 1;
    rec::ScriptDialog(nullptr, IDOK);
    rec::Command(Window, 800);
    const auto boxes = rec::CallsNamed({ "DialogBox" });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (rec::Call { "DialogBox", { WindowId() }, { "about" } }));
    EXPECT_EQ(boxes[0].Result, IDOK);
    EXPECT_TRUE(rec::CallsNamed({ "InvalidateRect" }).empty());
    EXPECT_EQ(Main().Record.SelectedIndex, 1);
    EXPECT_EQ(Main().Record.DataSets.Count(), 2u);
}

// The template the About command asks for by the name "about".
TEST_F(PlotWindowTest, AboutTemplateIsAModalPopupOf92By62At86And70WithItsThreeControls)
{
    using Place = std::array<int, 4>;  // x, y, width, height in dialog units
    const DialogTemplate* about = FindDialog("about");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Caption, "About");
    EXPECT_EQ(about->Style, 0x80C80080u);
    EXPECT_EQ((Place { about->X, about->Y, about->Width, about->Height }), (Place { 86, 70, 92, 62 }));

    const struct {
        int Id;
        ControlKind Kind;
        DWORD StyleBit;  // SS_CENTER for the texts, BS_DEFPUSHBUTTON for OK
        const char* Text;  // "" where any text will do
        Place At;
    } controls[] = {
        { 103, ControlKind::Static, SS_CENTER, "Plotrax V 1.4", { 1, 8, 90, 10 } },
        { 104, ControlKind::Static, SS_CENTER, "", { 1, 24, 90, 10 } },
        { IDOK, ControlKind::Button, BS_DEFPUSHBUTTON, "OK", { 29, 42, 36, 12 } },
    };
    ASSERT_EQ(about->Controls.size(), std::size(controls));
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i].Id);
        const DialogControlTemplate& control = about->Controls[i];
        EXPECT_EQ(control.Id, controls[i].Id);
        EXPECT_EQ(control.Kind, controls[i].Kind);
        EXPECT_EQ(control.Style & (WS_CHILD | WS_VISIBLE | controls[i].StyleBit),
                  WS_CHILD | WS_VISIBLE | controls[i].StyleBit);
        if (*controls[i].Text != '\0')
            EXPECT_EQ(control.Text, controls[i].Text);
        else
            EXPECT_FALSE(control.Text.empty());
        EXPECT_EQ((Place { control.X, control.Y, control.Width, control.Height }), controls[i].At);
    }
}

TEST_F(PlotWindowTest, ExitReleasesEachDataSetOnceThenClosesAsTheSystemMenuDoes)
{
    Load(3);
    rec::Command(Window, 110);

    // The close sequence after the release: WM_CLOSE, its default handling destroys the
    // window, WM_DESTROY finds the list empty, and the quit message carries 0.
    const std::size_t close = IndexOf(Message(WM_CLOSE));
    const std::size_t defaultClose = IndexOf({ "DefWindowProc", { WindowId(), WM_CLOSE, 0, 0 }, {} });
    const std::size_t destroy = IndexOf({ "DestroyWindow", { WindowId() }, {} });
    const std::size_t destroyed = IndexOf(Message(WM_DESTROY));
    const std::size_t quit = IndexOf({ "PostQuitMessage", { 0 }, {} });
    EXPECT_LT(close, defaultClose);
    EXPECT_LT(defaultClose, destroy);
    EXPECT_LT(destroy, destroyed);
    EXPECT_LT(destroyed, quit);
    EXPECT_LT(quit, rec::Calls().size());

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Watches[std::size_t(i)].Releases, 1);
        EXPECT_LE(Watches[std::size_t(i)].CallsAtRelease, close);
    }
    EXPECT_FALSE(rec::IsWindowAlive(Window));
    EXPECT_EQ(rec::QuitCode(), 0);
    EXPECT_TRUE(rec::CallsNamed({ "MessageBox" }).empty());
}

TEST_F(PlotWindowTest, CloseFromTheSystemMenuReleasesEachDataSetOnceOnDestroy)
{
    Load(3);
    rec::CloseByUser(Window);

    const std::size_t destroyed = IndexOf(Message(WM_DESTROY));
    const std::size_t quit = IndexOf({ "PostQuitMessage", { 0 }, {} });
    ASSERT_LT(quit, rec::Calls().size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Watches[std::size_t(i)].Releases, 1);
        EXPECT_GT(Watches[std::size_t(i)].CallsAtRelease, destroyed);
        EXPECT_LE(Watches[std::size_t(i)].CallsAtRelease, quit);
    }
    EXPECT_FALSE(rec::IsWindowAlive(Window));
    Application.reset();  // the window object goes with the application: nothing released again
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Watches[std::size_t(i)].Releases, 1);
}

// Each way of closing, in a start of its own: the run ends with 0, the data set is released
// once, and the record shows no fault.
struct CloseWay {
    const char* Name;
    void (*Close)(HWND);
};

void PrintTo(const CloseWay& way, std::ostream* out) { *out << way.Name; }

class PlotWindowRunTest : public PlotWindowTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(PlotWindowRunTest, RunEndsWithExitCodeZero)
{
    Load(1);
    rec::ScriptMessageLoop([this] { GetParam().Close(Window); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_EQ(rec::QuitCode(), 0);
    EXPECT_EQ(Watches[0].Releases, 1);
    EXPECT_FALSE(rec::IsWindowAlive(Window));
    EXPECT_EQ(rec::CallsNamed({ "RunMessageLoop" }).at(0).Args,
              (std::vector<int64_t> { WindowId(), rec::Id(Application->Accelerators()) }));
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOfClosing, PlotWindowRunTest,
    ::testing::Values(CloseWay { "AltX", [](HWND window) { EXPECT_TRUE(rec::PressKey(window, 'X', true)); } },
                      CloseWay { "Exit", [](HWND window) { rec::Command(window, 110); } },
                      CloseWay { "SystemMenuClose", [](HWND window) { rec::CloseByUser(window); } }),
    [](const ::testing::TestParamInfo<CloseWay>& info) { return std::string(info.param.Name); });

TEST_F(PlotWindowTest, EverySizeNotificationAsksForTheAspectBeforeTheDefaultHandling)
{
    rec::ClearCalls();
    rec::ResizeByUser(Window, 400, 300);
    const auto calls = rec::CallsNamed({ "HandleMessage", "GetMenuState", "DefWindowProc", "MoveWindow" });
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Name, "HandleMessage");
    EXPECT_EQ(calls[0].Args[1], WM_SIZE);
    EXPECT_EQ(calls[1], (rec::Call { "GetMenuState", { calls[1].Args[0], 201, MF_BYCOMMAND }, {} }));
    EXPECT_EQ(calls[2].Name, "DefWindowProc");
    EXPECT_EQ(calls[2].Args[1], WM_SIZE);
}

TEST_F(PlotWindowTest, OpenRunsTheFileDialogOnAllFilesAndAppendsTheChosenFile)
{
    rec::ScriptFileDialog("/data/one.txt");
    rec::ClearCalls();
    rec::Command(Window, 102);
    const auto dialogs = rec::CallsNamed({ "GetOpenFileName" });
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], (rec::Call { "GetOpenFileName", { WindowId() }, { "*.*", "/data/one.txt" } }));
    ASSERT_EQ(Main().Record.DataSets.Count(), 1u);
    const data::DataSetAttributes& attributes = Main().Record.DataSets.At(0).Attributes;
    EXPECT_EQ(attributes.FilePath, "/data/one.txt");
    EXPECT_EQ(attributes.ColorName, "RED");
    EXPECT_EQ(attributes.StyleName, "BOTH");
    EXPECT_EQ(Main().Record.SelectedIndex, -1);
    // Open ends with the resizing, which reads the check mark of item 201 last, and then
    // gives back the commands that waited while the file was read.
    std::vector<std::string> last;
    for (const rec::Call& call : rec::Calls())
        if (call.Name == "GetMenuState" || call.Name == "EnableMenuItem")
            last.push_back(call.Name + " " + std::to_string(call.Args.at(1)) + " " + std::to_string(call.Args.at(2)));
    EXPECT_EQ(last, (std::vector<std::string> { "EnableMenuItem 101 1", "EnableMenuItem 102 1", "EnableMenuItem 103 1",
                                                "EnableMenuItem 303 1", "EnableMenuItem 304 1", "GetMenuState 201 0",
                                                "EnableMenuItem 101 0", "EnableMenuItem 102 0", "EnableMenuItem 103 0",
                                                "EnableMenuItem 303 0", "EnableMenuItem 304 0" }));
}

TEST_F(PlotWindowTest, FilesNamedAtStartAndFilesDroppedOpenInOrderWithoutTheFileDialog)
{
    Application.reset();
    rec::Reset();
    Application = std::make_unique<PlotApplication>("Plotrax", std::vector<std::string> { "/a.txt", "/b.txt" },
                                                    SW_SHOWNORMAL,
                                                    std::vector<app::FileLook> { { "CYAN", "LINE" }, { "", "POINTS" } });
    Window = Main().Handle();
    // The start-up files are read after the window is shown, before the keys are loaded:
    // neither file exists, so each one's box marks when it was read.
    const auto started = rec::CallsNamed({ "ShowWindow", "MessageBox", "LoadAccelerators" });
    std::vector<std::string> order;
    for (const auto& call : started)
        order.push_back(call.Name == "MessageBox" ? call.Text() : call.Name);
    EXPECT_EQ(order, (std::vector<std::string> { "ShowWindow", "File /a.txt not found", "File /b.txt not found",
                                                 "LoadAccelerators" }));

    const std::vector<std::string> dropped { "/c.txt", "/d.txt" };
    SendMessage(Window, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&dropped));

    // The start-up files each in its look of the command line; dropped ones as Open gives.
    std::vector<std::string> paths;
    for (const auto& set : Main().Record.DataSets)
        paths.push_back(set->Attributes.FilePath + " " + set->Attributes.ColorName + " " + set->Attributes.StyleName);
    EXPECT_EQ(paths, (std::vector<std::string> { "/a.txt CYAN LINE", "/b.txt RED POINTS", "/c.txt RED BOTH",
                                                 "/d.txt RED BOTH" }));
    EXPECT_TRUE(rec::CallsNamed({ "GetOpenFileName" }).empty());
}

// The reader options of the command line read its files and those of File Open; the rows
// that tables skipped are told in one box for all the files of the command line, and in
// one box per File Open.
TEST_F(PlotWindowTest, ReaderOptionsReachFileOpenAndSkippedRowsAreToldOncePerLoad)
{
    const std::string folder = std::filesystem::temp_directory_path() / ("plotrax-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string first = folder + "/first.csv", second = folder + "/second.txt";
    std::ofstream(first) << "# t,v\n1,2\n3,\n";
    std::ofstream(second) << "1 2\n# none\n3\n4 5\n";
    Application.reset();
    rec::Reset();
    const data::ReaderOptions reader = data::ReaderOptions::TableOf("", 1, 2, 0, "#");
    Application = std::make_unique<PlotApplication>("Plotrax", std::vector<std::string> { first, second },
                                                    SW_SHOWNORMAL, std::vector<app::FileLook> {}, app::ColorCycle(),
                                                    reader);
    Window = Main().Handle();
    std::vector<std::string> boxes;
    for (const auto& call : rec::CallsNamed({ "MessageBox" }))
        boxes.push_back(call.Text());
    EXPECT_EQ(boxes, (std::vector<std::string> { "Rows whose chosen column is empty or missing were skipped: 1 in " +
                                                 first + ", 1 in " + second + "." }));

    rec::ClearCalls();
    rec::ScriptFileDialog(second);
    rec::Command(Window, 102);
    boxes.clear();
    for (const auto& call : rec::CallsNamed({ "MessageBox" }))
        boxes.push_back(call.Text());
    EXPECT_EQ(boxes, (std::vector<std::string> { "1 row of file " + second +
                                                 " was skipped: its chosen column is empty or missing." }));
    ASSERT_EQ(Main().Record.DataSets.Count(), 3u);
    EXPECT_EQ(Main().Record.DataSets.At(2).Points,
              (data::Points { { Real::FromInt(1), Real::FromInt(2) }, { Real::FromInt(4), Real::FromInt(5) } }));
    std::filesystem::remove_all(folder);
}

// With the cycle on, every new data set with points takes the next colour of the list that
// Attributes fills: from the command line, File Open and drops alike. A data set without
// points (an empty file, a cancelled Open) and one with a colour of its own take no turn;
// after BLUE comes RED again, and New starts again at RED.
TEST_F(PlotWindowTest, ColourCycleGivesEachNewDataSetWithPointsTheNextColour)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("plotrax-cycle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string points = (folder / "points.txt").string(), empty = (folder / "empty.txt").string();
    std::ofstream(points) << "1 2 3 4\n";
    std::ofstream(empty) << "";

    Application.reset();
    rec::Reset();
    Application = std::make_unique<PlotApplication>("Plotrax",
        std::vector<std::string> { points, empty, points, points, points }, SW_SHOWNORMAL,
        std::vector<app::FileLook> { {}, {}, { "CYAN", "" }, { "", "LINE" } }, app::ColorCycle(true));
    Window = Main().Handle();
    rec::ScriptFileDialog(points);
    rec::Command(Window, resources::Command::Open);
    rec::ScriptFileDialog(std::nullopt);
    rec::Command(Window, resources::Command::Open);
    const std::vector<std::string> dropped { points, empty, points };
    SendMessage(Window, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&dropped));

    const auto colours = [this] {
        std::vector<std::string> names;
        for (const auto& set : Main().Record.DataSets)
            names.push_back(set->Attributes.ColorName);
        return names;
    };
    EXPECT_EQ(colours(), (std::vector<std::string> { "RED", "RED", "CYAN", "MAGENTA", "LT. BLUE", "BROWN", "RED",
                                                     "YELLOW", "RED", "GREEN" }));
    EXPECT_EQ(Main().Record.DataSets.At(3).Attributes.StyleName, "LINE");

    rec::Command(Window, resources::Command::New);
    const std::vector<std::string> eleven(11, points);
    SendMessage(Window, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&eleven));
    EXPECT_EQ(colours(), (std::vector<std::string> { "RED", "MAGENTA", "LT. BLUE", "BROWN", "YELLOW", "GREEN",
                                                     "AQUAMARINE", "CYAN", "PURPLE", "BLUE", "RED" }));
    std::filesystem::remove_all(folder);
}

}  // namespace
