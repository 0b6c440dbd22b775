// Running out of memory while drawing: a child process caps its address space just above
// what it uses once the data and the picture are in memory, then draws. The drawing must
// end with OutOfMemory instead of aborting, leave the device context and the data as they
// were, and draw whole once memory is back. The box that tells the user so must show even
// then, and the program go on.

#include "data/PlotRecord.hpp"
#include "platform/FileDC.hpp"
#include "platform/Printer.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "plot/DrawGraph.hpp"
#include "resources/PlotraxResources.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PointCount = 200'000;

// The address space this process has mapped, in bytes.
rlim_t MappedBytes()
{
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

// What the child found, as its exit code.
enum ChildResult : int {
    Passed = 0,
    NoPicture = 10,
    DrewDespiteTheLimit = 11,
    DataChanged = 12,
    NotWholeAfterwards = 13,
    BoxShown = 14,
};

// Caps the address space just above what this process has mapped; returns the old cap.
rlimit CapAddressSpace()
{
    ::malloc_trim(0);
    rlimit limit {};
    ::getrlimit(RLIMIT_AS, &limit);
    const rlimit before = limit;
    limit.rlim_cur = MappedBytes() + 64 * 1024;
    ::setrlimit(RLIMIT_AS, &limit);
    return before;
}

int DrawUnderALimit(const std::string& picture)
{
    // Large blocks always come fresh from the system, and from one arena, so that the
    // drawing's buffers meet the cap instead of memory freed or reserved earlier.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_ARENA_MAX, 1);
    static int argc = 1;
    static char name[] = "DrawMemoryTest";
    static char* argv[] = { name, nullptr };
    platform::SetHeadless(true);
    platform::StartPlatform(argc, argv);
    platform::RegisterResources(resources::PlotraxResources());

    data::PlotRecord record;
    data::Points points;
    for (int i = 0; i < PointCount; ++i)
        points.push_back({ real::Real::FromInt(i), real::Real::FromInt((i * 7919) % 1000) });
    record.WorldBounds.XMin = real::Real::FromInt(-1);
    record.WorldBounds.XMax = real::Real::FromInt(PointCount);
    record.WorldBounds.YMin = real::Real::FromInt(-1);
    record.WorldBounds.YMax = real::Real::FromInt(1000);
    (void)record.DataSets.Append(std::make_unique<data::DataSet>(std::move(points), "BLUE", "BOTH", "sawtooth.txt"));

    // A first whole drawing brings in everything Qt sets up once (fonts, glyphs).
    platform::HDC warm = platform::CreateFileDC(picture.c_str(), 400, 300);
    if (warm == nullptr || plot::DrawGraphInArea(warm, record, { 0, 0, 400, 300 }) != plot::DrawOutcome::Complete)
        return NoPicture;
    platform::DiscardFileDC(warm);

    platform::HDC dc = platform::CreateFileDC(picture.c_str(), 400, 300);
    if (dc == nullptr)
        return NoPicture;
    const rlimit before = CapAddressSpace();
    const plot::DrawOutcome capped = plot::DrawGraphInArea(dc, record, { 0, 0, 400, 300 });
    ::setrlimit(RLIMIT_AS, &before);
    platform::DiscardFileDC(dc);
    if (capped != plot::DrawOutcome::OutOfMemory)
        return DrewDespiteTheLimit;
    if (record.DataSets.Count() != 1 || record.DataSets.At(0).Points.size() != std::size_t(PointCount))
        return DataChanged;

    platform::HDC again = platform::CreateFileDC(picture.c_str(), 400, 300);
    if (again == nullptr || plot::DrawGraphInArea(again, record, { 0, 0, 400, 300 }) != plot::DrawOutcome::Complete
        || !platform::DeleteDC(again))
        return NotWholeAfterwards;
    return Passed;
}

// A message box on a display (here Qt's offscreen one) when the data took all the memory
// there was: it shows, is closed, and the window system's events go on being handled.
int BoxUnderALimit()
{
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_ARENA_MAX, 1);
    static int argc = 1;
    static char name[] = "DrawMemoryTest";
    static char* argv[] = { name, nullptr };
    platform::StartPlatform(argc, argv);
    platform::RegisterResources(resources::PlotraxResources());
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    closer.start(50);
    const std::string text(400, 'm');
    const rlimit before = CapAddressSpace();
    const int first = platform::MessageBox(nullptr, text.c_str(), "Error!", platform::MB_OK | platform::MB_ICONEXCLAMATION);
    const bool firstShown = std::exchange(shown, false);
    const int second = platform::MessageBox(nullptr, text.c_str(), "Error!", platform::MB_OK | platform::MB_ICONEXCLAMATION);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ::setrlimit(RLIMIT_AS, &before);
    return firstShown && shown && first == platform::IDOK && second == platform::IDOK ? Passed : NoPicture;
}

// A temporary folder of the child's own, removed with what it holds: the child ends with
// _exit, which leaves the files that the toolkit and the platform made for it.
class ChildTemporaryFolder {
public:
    ChildTemporaryFolder()
    {
        Path = ::testing::TempDir() + "/draw-memory-XXXXXX";
        if (::mkdtemp(Path.data()) == nullptr)
            Path.clear();
    }
    ~ChildTemporaryFolder()
    {
        std::error_code ignored;
        if (!Path.empty())
            std::filesystem::remove_all(Path, ignored);
    }
    // In the child, before anything starts.
    void Use() const
    {
        if (!Path.empty())
            ::setenv("TMPDIR", Path.c_str(), 1);
    }

private:
    std::string Path;
};

TEST(DrawMemory, RunningOutWhileDrawingEndsTheDrawingAndKeepsTheData)
{
    const std::string picture = ::testing::TempDir() + "/draw-memory-test-" + std::to_string(::getpid()) + ".png";
    const ChildTemporaryFolder temporary;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        temporary.Use();
        ::_exit(DrawUnderALimit(picture));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), Passed);
    std::remove(picture.c_str());
}

TEST(DrawMemory, TheBoxThatSaysMemoryRanOutShowsWhenTheDataTookAllThereWas)
{
    const ChildTemporaryFolder temporary;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        temporary.Use();
        ::_exit(BoxUnderALimit());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), Passed) << "a box did not show, twice running, under the cap";
}

}  // namespace
