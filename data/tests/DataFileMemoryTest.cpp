// Loading when memory runs out. This program replaces the global allocation functions so
// that, while a test arms it, every request above a limit fails as it would on a machine
// without enough memory.
#include "data/DataFileLoader.hpp"

#include "data/DataFile.hpp"
#include "data/DataFileReader.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

namespace {

std::size_t FailAbove = 0;       // 0: every request is served
std::size_t FailOnceOfSize = 0;  // 0: every request is served
std::size_t FailEveryOfSize = 0; // 0: every request is served
std::size_t FailedOfSize = 0;    // the requests that FailEveryOfSize turned away

void* Allocate(std::size_t size)
{
    if (FailAbove != 0 && size > FailAbove)
        return nullptr;
    if (FailEveryOfSize != 0 && size == FailEveryOfSize) {
        ++FailedOfSize;
        return nullptr;
    }
    if (FailOnceOfSize != 0 && size == FailOnceOfSize) {
        FailOnceOfSize = 0;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Every form of new takes its memory from Allocate (malloc), so free is the matching
// release; GCC cannot see that through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace record = platform::record;

class NoHandler : public platform::WindowHandler {
public:
    void Paint(platform::HDC) override {}
    platform::LRESULT HandleMessage(platform::HWND w, platform::UINT m, platform::WPARAM wp, platform::LPARAM lp) override
    {
        return platform::DefWindowProc(w, m, wp, lp);
    }
};

TEST(DataFileMemory, RunningOutKeepsThePointsReadSoFarAndSaysSo)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("plotrax-memory-test-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < 200000; ++i)
            file << i << ' ' << (i % 7) << '\n';
    }
    record::Reset();
    NoHandler handler;
    data::PlotRecord plot;
    plot.Window = platform::CreateWindow({ "Plotrax", 0, 20, 20, 350, 350 }, handler);
    plot.FilePathBuffer = path.string();
    record::ClearCalls();

    // The read block fits; a point list as long as the file does not. The reader's threads
    // may stop at different points, but what is kept is the file's first points.
    FailAbove = std::size_t(std::filesystem::file_size(path)) + 1024;
    const bool whole = data::OpenDataSet(plot, true) == data::LoadResult::ReadWhole;
    FailAbove = 0;
    EXPECT_FALSE(whole);
    std::filesystem::remove(path);

    ASSERT_EQ(plot.DataSets.Count(), 1u);
    const data::Points& points = plot.DataSets.At(0).Points;
    ASSERT_GT(points.size(), 1000u);
    ASSERT_LT(points.size(), 200000u);
    for (std::size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(points[i], (data::DataPoint { real::Real::FromInt(int(i)), real::Real::FromInt(int(i % 7)) })) << i;
    const auto boxes = record::CallsNamed({ "MessageBox" });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text(), "Not enough memory to read all of file " + path.string() + ". The " +
                                   std::to_string(points.size()) + " points read so far were loaded.");
    EXPECT_TRUE(plot.DataLoaded);
    EXPECT_NEAR(plot.WorldBounds.XMax.ToDouble(), double(points.size() - 1) * 1.1, 1e-3);
    EXPECT_EQ(record::CallsNamed({ "InvalidateRect" }).size(), 1u);
    record::Reset();
}

TEST(DataFileMemory, ADataSetThatCannotBeAddedLeavesTheBoundsAsTheyWere)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("plotrax-memory-list-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << "1 2\n3 4\n";
    record::Reset();
    NoHandler handler;
    data::PlotRecord plot;
    plot.Window = platform::CreateWindow({ "Plotrax", 0, 20, 20, 350, 350 }, handler);
    // Four data sets fill the list's first room, so the fifth makes it grow to eight entries.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(plot.DataSets.Append(std::make_unique<data::DataSet>(data::Points {}, "RED", "BOTH", "*.*")));
    plot.FilePathBuffer = path.string();
    record::ClearCalls();

    // The first request of that size is the list's; it fails once.
    FailOnceOfSize = 8 * sizeof(std::unique_ptr<data::DataSet>);
    const bool whole = data::OpenDataSet(plot, true) == data::LoadResult::ReadWhole;
    EXPECT_EQ(FailOnceOfSize, 0u);
    FailOnceOfSize = 0;
    std::filesystem::remove(path);

    EXPECT_FALSE(whole);
    const auto boxes = record::CallsNamed({ "MessageBox" });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text(), "Not enough memory for a new data set: file " + path.string() + " was not added.");
    EXPECT_EQ(plot.DataSets.Count(), 4u);
    EXPECT_EQ(plot.WorldBounds, data::WorldBounds {});
    EXPECT_FALSE(plot.DataLoaded);
    record::Reset();
}

// The next block of a large file is read ahead on a thread of its own; a thread that cannot
// be given the memory to start leaves the block to be read in turn, with the same points.
TEST(DataFileMemory, AReadAheadThatCannotStartLeavesTheSamePoints)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("plotrax-memory-ahead-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < 400000; ++i)
            file << i << ' ' << (i % 11) << '\n';
    }
    ASSERT_GT(std::filesystem::file_size(path), 2 * data::DataFileBlockBytes);
    data::Points expected;
    ASSERT_EQ(data::ReadDataFile(path.string(), expected).Outcome.Problem, data::ReadProblem::None);

    // The size of what libstdc++ allocates to start a thread that runs the read ahead (its
    // vtable pointer and the reader, the descriptor and the count of bytes it is given).
    FailEveryOfSize = 32;
    FailedOfSize = 0;
    data::Points points;
    data::DataFileResult read;
    EXPECT_NO_THROW(read = data::ReadDataFile(path.string(), points));
    FailEveryOfSize = 0;
    std::filesystem::remove(path);
    // On one core the file is read in small blocks, without a read ahead.
    if (data::DataFileReader(points).ThreadCount() > 1) {
        EXPECT_GT(FailedOfSize, 0u);
    }
    EXPECT_EQ(read.Outcome.Problem, data::ReadProblem::None);
    EXPECT_EQ(points, expected);
}

}  // namespace
