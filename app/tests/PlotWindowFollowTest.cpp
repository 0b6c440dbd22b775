// The main window while it loads in steps and while it follows files, on the recording
// backend: what waits during a load, what a close does to it, and what each change of a
// followed file does to the data sets, the bounds and the picture.
#include "app/PlotApplication.hpp"
#include "app/PlotWindow.hpp"
#include "data/DataFile.hpp"
#include "data/DataFileLoader.hpp"
#include "data/DataFileReader.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace rec = platform::record;
namespace fs = std::filesystem;
using app::PlotApplication;

constexpr UINT DataCommands[] = { 101, 102, 103, 303, 304 };

class PlotWindowFollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec::Reset();
        std::string pattern = (fs::temp_directory_path() / "plotrax-window-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override
    {
        Application.reset();
        EXPECT_EQ(rec::Faults(), std::vector<std::string> {});
        fs::remove_all(Folder);
    }

    std::string Write(const std::string& name, const std::string& bytes, std::ios::openmode mode = std::ios::trunc)
    {
        const std::string path = Folder + "/" + name;
        std::ofstream(path, std::ios::binary | mode) << bytes;
        return path;
    }

    // A file of more than its first (small) block and one large block: its load steps at
    // least twice.
    std::string LargeFile(const std::string& name)
    {
        std::string bytes;
        for (int i = 0; bytes.size() < data::DataFileBlockBytes + data::DataFileLargeBlockBytes + 1000; ++i)
            bytes += std::to_string(i) + " " + std::to_string(i % 101) + "\n";
        return Write(name, bytes);
    }

    void Start(std::vector<std::string> files, bool follow)
    {
        Application = std::make_unique<PlotApplication>("Plotrax", std::move(files), SW_SHOWNORMAL,
                                                        std::vector<app::FileLook> {}, app::ColorCycle(), data::ReaderOptions {},
                                                        follow);
        Window = Main().Handle();
    }

    app::PlotWindow& Main() { return Application->MainWindow(); }

    // The bounds and points that loading `files` afresh, in order, gives, each with its
    // content up to its last separator (a number still being written is not yet one): each
    // file's points widen the bounds, which are then padded.
    struct Fresh {
        data::WorldBounds Bounds;
        std::vector<data::Points> Points;
    };
    static Fresh FreshLoad(const std::vector<std::string>& files)
    {
        Fresh fresh;
        bool loaded = false;
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            if (!in)
                continue;
            std::string content((std::istreambuf_iterator<char>(in)), {});
            while (!content.empty() && static_cast<unsigned char>(content.back()) > 32)
                content.pop_back();
            data::Points points;
            (void)data::ReadDataBytes(content, points);
            data::WidenWorldBounds(fresh.Bounds, points, loaded);
            (void)data::PadWorldBounds(fresh.Bounds);
            loaded = true;
            fresh.Points.push_back(std::move(points));
        }
        return fresh;
    }

    void ExpectLikeAFreshLoad(const std::vector<std::string>& files)
    {
        const Fresh fresh = FreshLoad(files);
        EXPECT_EQ(Main().Record.WorldBounds, fresh.Bounds);
        std::vector<data::Points> shown;
        for (const auto& set : Main().Record.DataSets)
            shown.push_back(set->Points);
        EXPECT_EQ(shown, fresh.Points);
    }

    std::size_t Count(const char* name) const { return rec::CallsNamed({ name }).size(); }

    std::string Folder;
    std::unique_ptr<PlotApplication> Application;
    HWND Window = nullptr;
};

// Between the steps of a load the window paints and hears the user: the data commands are
// greyed and their keys do nothing, a drop waits its turn, the progress line grows; after
// the load everything is as it was, and the drop is read.
TEST_F(PlotWindowFollowTest, WhileALoadRunsTheDataCommandsAndDropsWait)
{
    const std::string large = LargeFile("large.txt");
    const std::string dropped = Write("dropped.txt", "1 2\n3 4\n");
    std::vector<std::string> seen;
    std::vector<rec::Span> lines;
    Start({}, false);
    rec::ClearCalls();
    rec::ScriptWaitingMessages([&] {
        for (const UINT command : DataCommands)
            if (!rec::MenuItemGrayed(Window, command))
                seen.push_back("not greyed: " + std::to_string(command));
        lines.push_back(rec::ProgressLine(Window));
        // F7 (Attributes) and Alt+P (Print) are ignored, as New and Delete Selection chosen
        // by a key would be.
        rec::PressKey(Window, VK_F7, false);
        rec::PressKey(Window, 'P', true);
        rec::Command(Window, 303);
        const std::vector<std::string> paths { dropped };
        SendMessage(Window, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&paths));
        if (Main().Record.DataSets.Count() != 0)
            seen.push_back("a data set before the load ended");
    });
    rec::ScriptWaitingMessages([&] { lines.push_back(rec::ProgressLine(Window)); });
    Main().OpenFiles({ large });
    EXPECT_EQ(seen, std::vector<std::string> {});
    EXPECT_EQ(rec::WaitingStepsLeft(), 0u) << "the load stepped at least twice";
    EXPECT_EQ(Count("MessageBox"), 0u) << "no command ran";
    EXPECT_EQ(Count("GetProfileString"), 0u) << "Print did not run";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Left, 0);
    EXPECT_GT(lines[0].Right, 0);
    EXPECT_GT(lines[1].Right, lines[0].Right) << "the line grows with the bytes read";
    EXPECT_EQ(rec::ProgressLine(Window), (rec::Span {})) << "gone with the load";
    for (const UINT command : DataCommands)
        EXPECT_FALSE(rec::MenuItemGrayed(Window, command)) << command;
    ASSERT_EQ(Main().Record.DataSets.Count(), 2u);
    EXPECT_EQ(Main().Record.DataSets.At(0).Attributes.FilePath, large);
    EXPECT_EQ(Main().Record.DataSets.At(1).Attributes.FilePath, dropped);
    ExpectLikeAFreshLoad({ large, dropped });
}

// A close between the steps ends the program: the load stops, nothing of it is kept or
// told, the files after it are not read, and the message loop returns at once.
TEST_F(PlotWindowFollowTest, ACloseDuringALoadStopsItAndEndsTheProgram)
{
    const std::string large = LargeFile("large.txt");
    Start({}, false);
    rec::ScriptWaitingMessages([this] { rec::CloseByUser(Window); });
    Main().OpenFiles({ large, Folder + "/missing.txt" });
    EXPECT_FALSE(rec::IsWindowAlive(Window));
    EXPECT_EQ(Count("MessageBox"), 0u) << "the missing file was not tried";
    EXPECT_EQ(Main().Record.DataSets.Count(), 0u);
    EXPECT_EQ(Application->Run(), 0);
}

// Standard input that stalls keeps the window answering: the load asks between its waits.
TEST_F(PlotWindowFollowTest, AStallingStandardInputKeepsTheWindowAnswering)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved = ::dup(0);
    ASSERT_EQ(::dup2(ends[0], 0), 0);
    ::close(ends[0]);
    Start({}, false);
    int waits = 0;
    std::vector<rec::Span> marks;
    // Nothing comes for three waits; then the data and the end. A stream has no size: its
    // mark moves on at each wait.
    for (int i = 0; i < 3; ++i)
        rec::ScriptWaitingMessages([&] {
            ++waits;
            marks.push_back(rec::ProgressLine(Window));
        });
    rec::ScriptWaitingMessages([&] {
        ++waits;
        ASSERT_EQ(::write(ends[1], "1 2\n3 4\n", 8), 8);
        ::close(ends[1]);
    });
    Main().OpenFiles({ "-" });
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(waits, 4);
    ASSERT_EQ(marks.size(), 3u);
    for (std::size_t i = 1; i < marks.size(); ++i) {
        EXPECT_LT(marks[i].Left, marks[i].Right) << i;
        EXPECT_GT(marks[i].Left + marks[i].Right, marks[i - 1].Left + marks[i - 1].Right) << i;
    }
    ASSERT_EQ(Main().Record.DataSets.Count(), 1u);
    EXPECT_EQ(Main().Record.DataSets.At(0).Points.size(), 2u);
    EXPECT_EQ(rec::ProgressLine(Window), (rec::Span {}));
}

// Each change of a followed file gives what a fresh load of the files, in the same order,
// gives; an update greys nothing and does not resize; redraws come at most once in the
// redraw distance, the rest when the timer comes.
TEST_F(PlotWindowFollowTest, AFollowedFileShowsWhatAFreshLoadShows)
{
    const std::string followed = Write("followed.txt", "0 0\n");
    const std::string other = Write("other.txt", "5 5\n250 40\n");
    Start({ followed, other }, true);
    EXPECT_EQ(rec::Watched(Window), (std::vector<std::string> { followed, other }));
    ExpectLikeAFreshLoad({ followed, other });

    rec::ClearCalls();
    Write("followed.txt", "10 -3\n20 9", std::ios::app);
    rec::NotifyWatches(Window);
    ExpectLikeAFreshLoad({ followed, other });  // up to the last separator: "20 9" still waits
    EXPECT_EQ(Main().Record.DataSets.At(0).Points.size(), 2u);
    EXPECT_EQ(Count("InvalidateRect"), 1u);
    // Soon after: the picture is asked for when the timer comes.
    Write("followed.txt", "0\n-400 2\n", std::ios::app);
    rec::NotifyWatches(Window);
    EXPECT_EQ(Count("InvalidateRect"), 1u);
    EXPECT_TRUE(rec::TimerPeriod(Window, app::FollowTimerId));
    EXPECT_TRUE(rec::FireTimer(Window, app::FollowTimerId));
    EXPECT_EQ(Count("InvalidateRect"), 2u);
    EXPECT_FALSE(rec::TimerPeriod(Window, app::FollowTimerId)) << "nothing more to do";
    EXPECT_EQ(Count("EnableMenuItem"), 0u);
    EXPECT_EQ(Count("MoveWindow") + Count("GetMenuState"), 0u) << "no resizing to the aspect";
    ExpectLikeAFreshLoad({ followed, other });

    // Cut short: read afresh; the bounds are those of a fresh load, not the wider old ones.
    Write("followed.txt", "1 1\n");
    rec::NotifyWatches(Window);
    ExpectLikeAFreshLoad({ followed, other });

    // A bad token is told once.
    Write("followed.txt", "2 oops\n", std::ios::app);
    rec::NotifyWatches(Window);
    Write("followed.txt", "3 3\n", std::ios::app);
    rec::NotifyWatches(Window);
    const auto boxes = rec::CallsNamed({ "MessageBox" });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text(), "Line 2 of file " + followed + ": \"oops\" is not a number. The 1 point before it was "
                                                              "loaded.");
    EXPECT_EQ(Main().Record.DataSets.At(0).Points.size(), 1u);
}

// Deleting a followed data set ends its following; New ends all of it.
TEST_F(PlotWindowFollowTest, DeleteEndsOneFollowingAndNewEndsAll)
{
    const std::string first = Write("first.txt", "0 0\n1 1\n");
    const std::string second = Write("second.txt", "2 2\n");
    const std::string third = Write("third.txt", "3 3\n");
    Start({ first, second, third }, true);
    rec::Command(Window, 302);
    rec::Command(Window, 302);  // the second selected
    rec::Command(Window, 303);
    EXPECT_EQ(Main().Following(), (std::vector<std::string> { first, third }));
    EXPECT_EQ(rec::Watched(Window), (std::vector<std::string> { first, third }));
    // What the deleted file gave the bounds still counts, as after a fresh load and the
    // same Delete Selection.
    Write("second.txt", "-50 -50\n", std::ios::app);
    Write("third.txt", "40 40\n", std::ios::app);
    rec::NotifyWatches(Window);
    Write("second.txt", "2 2\n", std::ios::trunc);
    EXPECT_EQ(Main().Record.WorldBounds, FreshLoad({ first, second, third }).Bounds);
    rec::Command(Window, 101);
    EXPECT_EQ(Main().Following(), std::vector<std::string> {});
    EXPECT_EQ(rec::Watched(Window), std::vector<std::string> {});
    Write("first.txt", "9 9\n", std::ios::app);
    rec::NotifyWatches(Window);
    EXPECT_EQ(Main().Record.DataSets.Count(), 0u);
}

}  // namespace
