// Every allocation that the drawing makes for itself (pens, batches, tables, the chunk
// buffer of mapped points) fails in turn, the N-th for every N, while a window is drawn
// (Qt offscreen) and while a picture of each format is exported: each run must end as an
// out-of-memory drawing, leave no picture file, and leave the window and the program
// drawing whole, and the same picture as before, once allocations succeed again.

#include "data/PlotRecord.hpp"
#include "platform/FileDC.hpp"
#include "platform/Gdi.hpp"
#include "platform/Printer.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtWindow.hpp"
#include "plot/DrawGraph.hpp"
#include "resources/PlotraxResources.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace {

// More points than one chunk of mapped points and one batch of markers hold.
constexpr int PointCount = 300'000;

// Fails the FailAt-th drawing allocation counted since the last Arm, once.
int FailAt = 0;
int Counted = 0;
void FailTheNth()
{
    if (++Counted == FailAt)
        throw std::bad_alloc();
}
void Arm(int n)
{
    FailAt = n;
    Counted = 0;
    platform::DrawAllocationHook = FailTheNth;
}
// Whether the armed allocation came (and failed).
bool Fired()
{
    platform::DrawAllocationHook = nullptr;
    return Counted >= FailAt;
}

void StartQt()
{
    static int argc = 1;
    static char name[] = "DrawAllocationTest";
    static char* argv[] = { name, nullptr };
    platform::StartPlatform(argc, argv);
    platform::RegisterResources(resources::PlotraxResources());
}

// Two data sets, one drawn as lines and markers, one as lines only.
void Fill(data::PlotRecord& record)
{
    data::Points saw, steps;
    for (int i = 0; i < PointCount; ++i) {
        saw.push_back({ real::Real::FromInt(i), real::Real::FromInt(int((int64_t(i) * 7919) % 1000)) });
        steps.push_back({ real::Real::FromInt(i), real::Real::FromInt((i / 5000) * 20) });
    }
    record.WorldBounds.XMin = real::Real::FromInt(-1);
    record.WorldBounds.XMax = real::Real::FromInt(PointCount);
    record.WorldBounds.YMin = real::Real::FromInt(-1);
    record.WorldBounds.YMax = real::Real::FromInt(1200);
    (void)record.DataSets.Append(std::make_unique<data::DataSet>(std::move(saw), "BLUE", "BOTH", "saw.txt"));
    (void)record.DataSets.Append(std::make_unique<data::DataSet>(std::move(steps), "GREEN", "LINE", "steps.txt"));
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A folder of this run's own, removed at the end: whether a picture was left behind can
// only be told where no other run of the test (another build, another checkout) writes.
class OwnFolder {
public:
    OwnFolder()
    {
        std::string name = ::testing::TempDir() + "/draw-allocation-test-XXXXXX";
        if (::mkdtemp(name.data()) != nullptr)
            Path = name;
    }
    ~OwnFolder()
    {
        if (!Path.empty())
            std::filesystem::remove_all(Path);
    }
    std::string Path;
};

// Draws the graph into the picture at `path` as plotrax --export does; true when the
// drawing ran out of memory and, as the program does then, no picture was written.
bool ExportRanOut(const data::PlotRecord& record, const std::string& path)
{
    platform::HDC dc = platform::CreateFileDC(path.c_str(), 500, 400);
    if (dc == nullptr)
        return !Exists(path);  // "could not make a picture"
    if (plot::DrawGraphInArea(dc, record, { 0, 0, 500, 400 }) == plot::DrawOutcome::OutOfMemory) {
        platform::DiscardFileDC(dc);
        return !Exists(path);
    }
    EXPECT_TRUE(platform::DeleteDC(dc));
    return false;
}

TEST(DrawAllocation, EveryFailedAllocationEndsAnExportCleanly)
{
    StartQt();
    data::PlotRecord record;
    Fill(record);
    const OwnFolder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const char* format : { "png", "svg", "pdf" }) {
        SCOPED_TRACE(format);
        const std::string path = folder.Path + "/picture." + format;
        std::remove(path.c_str());
        ASSERT_FALSE(ExportRanOut(record, path));
        const std::string whole = Contents(path);
        ASSERT_FALSE(whole.empty());
        std::remove(path.c_str());

        int n = 1;
        for (;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            Arm(n);
            const bool ranOut = ExportRanOut(record, path);
            if (!Fired()) {
                EXPECT_FALSE(ranOut);
                break;
            }
            EXPECT_TRUE(ranOut);
            std::remove(path.c_str());
        }
        EXPECT_GT(n, 5) << "the drawing allocates less than it should: is the hook called?";
        // Afterwards the same picture as ever (a PDF names the second it was made).
        ASSERT_FALSE(ExportRanOut(record, path));
        if (std::string(format) != "pdf") {
            EXPECT_TRUE(Contents(path) == whole);
        }
        std::remove(path.c_str());
    }
}

// The window's handler draws the graph and notes how the drawing ended.
class GraphWindow final : public platform::WindowHandler {
public:
    explicit GraphWindow(data::PlotRecord& record) : Record(record) {}
    void Paint(platform::HDC dc) override { Outcome = plot::DrawGraph(dc, Record); }
    platform::LRESULT HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
        platform::LPARAM lParam) override
    {
        return platform::DefWindowProc(window, message, wParam, lParam);
    }
    data::PlotRecord& Record;
    plot::DrawOutcome Outcome = plot::DrawOutcome::Complete;
};

TEST(DrawAllocation, EveryFailedAllocationLeavesTheWindowDrawing)
{
    StartQt();
    data::PlotRecord record;
    Fill(record);
    GraphWindow handler(record);
    platform::WindowCreation creation { "Plotrax", platform::WS_OVERLAPPED | platform::WS_SYSMENU | platform::WS_THICKFRAME, 20, 20, 640, 480, nullptr, 0 };
    record.Window = platform::CreateWindow(creation, handler);
    ASSERT_NE(record.Window, nullptr);
    platform::ShowWindow(record.Window, platform::SW_SHOWNORMAL);
    auto* main = dynamic_cast<QMainWindow*>(record.Window->Widget());
    ASSERT_NE(main, nullptr);
    QWidget* client = main->centralWidget();
    const auto picture = [&] {
        platform::InvalidateRect(record.Window, nullptr, true);
        return client->grab().toImage();
    };
    const QImage whole = picture();
    ASSERT_EQ(handler.Outcome, plot::DrawOutcome::Complete);

    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Arm(n);
        picture();
        if (!Fired()) {
            EXPECT_EQ(handler.Outcome, plot::DrawOutcome::Complete);
            break;
        }
        EXPECT_EQ(handler.Outcome, plot::DrawOutcome::OutOfMemory);
        QApplication::processEvents();
        const QImage again = picture();
        EXPECT_EQ(handler.Outcome, plot::DrawOutcome::Complete);
        EXPECT_TRUE(again == whole);
    }
    EXPECT_GT(n, 5);
    platform::DestroyWindow(record.Window);
}

}  // namespace
