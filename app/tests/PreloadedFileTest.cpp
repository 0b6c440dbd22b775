/*
 * Compares a file read ahead through PreloadedFile with a direct data::ReadDataFile of the same
 * path, then covers a read that is stopped and one that is left untaken. Inputs are written into a
 * temporary folder shared by the tests. A Heard listener, registered with SetReadProgress around
 * Take, records what the taking thread is told and decides through KeepReading whether the read
 * may go on.
 */
#include "app/PreloadedFile.hpp"

#include "data/DataFile.hpp"
#include "data/ReadProgress.hpp"
#include "data/tests/ThreadCount.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

std::filesystem::path Folder()
{
    // The static's initializer runs once per process, so later calls return the same folder.
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer.
    static const std::filesystem::path folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "plotrax-preload-XXXXXX").string();
        EXPECT_NE(::mkdtemp(path.data()), nullptr);
        return std::filesystem::path(path);
    }();
    return folder;
}

std::string Write(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = Folder() / name;
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before a reader gets the path.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// What the program's thread is told while it takes the file.
struct Heard final : data::ReadProgress {
    void Opened(std::string_view path) override { Calls.push_back("Opened " + std::string(path)); }
    void Read(std::uint64_t done, std::uint64_t size) override { Last = { done, size }; }
    void Closed() override { Calls.push_back("Closed"); }
    bool KeepReading(std::uint64_t, std::uint64_t) override
    {
        ++Asked;
        // Agrees to the first GoOnFor questions and refuses after that: with 0, the first question
        // already makes Asked 1 and gets false.
        return Asked <= GoOnFor;
    }
    std::vector<std::string> Calls;
    std::pair<std::uint64_t, std::uint64_t> Last;
    int Asked = 0;
    int GoOnFor = 1 << 30;
};

std::string Lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + " " + std::to_string(i % 977) + ".25\n";
    return text;
}

TEST(PreloadedFile, GivesWhatTheReadOnTheProgramsThreadGives)
{
    struct Row {
        const char* Name;
        std::string Path;
    };
    const Row rows[] = {
        { "points", Write("points.txt", Lines(200000)) },
        { "a bad token half way", Write("bad.txt", Lines(1000) + "1 2x\n" + Lines(10)) },
        { "an empty file", Write("empty.txt", "") },
        { "a missing file", (Folder() / "missing.txt").string() },
        { "a folder", Folder().string() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        data::Points want;
        // The expected result is read before the listener is registered, so Heard records nothing
        // from it.
        const data::DataFileResult wanted = data::ReadDataFile(row.Path, want);

        PreloadedFile preloaded(row.Path, {});
        ASSERT_TRUE(preloaded.Holds(row.Path));
        EXPECT_FALSE(preloaded.Holds(row.Path + "x"));
        Heard heard;
        data::SetReadProgress(&heard);
        data::Points got;
        const data::DataFileResult result = preloaded.Take(got);
        // The listener is a local registered by address, so it must be unregistered before it goes
        // out of scope.
        data::SetReadProgress(nullptr);
        EXPECT_FALSE(preloaded.Holds(row.Path));
        EXPECT_EQ(result.Opened, wanted.Opened);
        EXPECT_EQ(result.Stopped, false);
        EXPECT_EQ(result.Outcome, wanted.Outcome);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        if (wanted.Opened) {
            ASSERT_EQ(heard.Calls.size(), 2u);
            EXPECT_EQ(heard.Calls[0], "Opened " + row.Path);
            EXPECT_EQ(heard.Calls[1], "Closed");
        } else {
            EXPECT_TRUE(heard.Calls.empty());
        }
    }
}

TEST(PreloadedFile, StopsWhenTheProgramEnds)
{
    // Large enough that the read still goes on when it is taken, now and then: either way
    // a stop leaves nothing, and a read that ended first gives its points.
    const std::string path = Write("long.txt", Lines(3000000));
    PreloadedFile preloaded(path, {});
    Heard heard;
    heard.GoOnFor = 0;
    data::SetReadProgress(&heard);
    data::Points got;
    const data::DataFileResult result = preloaded.Take(got);
    data::SetReadProgress(nullptr);
    EXPECT_TRUE(result.Opened);
    if (result.Stopped) {
        // The first refusal ends the read: no second question follows, yet Closed is still
        // reported.
        EXPECT_EQ(heard.Asked, 1);
        EXPECT_EQ(heard.Calls.back(), "Closed");
    } else {
        EXPECT_EQ(got.size(), 3000000u);
    }
}

TEST(PreloadedFile, LeftUntakenItStopsItsRead)
{
    // The window could not be made: the read is stopped, and its thread and the reader's
    // end with it.
    const std::string path = Write("untaken.txt", Lines(3000000));
    const std::size_t before = test::ThreadsNow();
    {
        // The inner block destroys the object without a Take, so the thread count afterwards shows
        // whether its threads ended too.
        PreloadedFile preloaded(path, {});
        EXPECT_TRUE(preloaded.Holds(path));
    }
    EXPECT_EQ(test::ThreadsSettled(before), before);
}

}  // namespace
}  // namespace app
