#include "data/FollowedFile.hpp"

#include "data/DataFileReader.hpp"
#include "data/tests/ThreadCount.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using data::FollowedFile;
using Change = data::FollowedFile::Change;

class FollowedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "plotrax-follow-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        Path = Folder + "/growing.txt";
    }
    void TearDown() override { fs::remove_all(Folder); }

    void Write(const std::string& bytes, std::ios::openmode mode = std::ios::app)
    {
        std::ofstream(Path, std::ios::binary | mode) << bytes;
    }
    std::string Content() const
    {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // What a fresh load of the file shows while it is followed: its content up to its last separator.
    static data::Points FreshUpToLastSeparator(const std::string& content)
    {
        std::size_t end = content.size();
        while (end > 0 && static_cast<unsigned char>(content[end - 1]) > 32)
            --end;
        data::Points points;
        (void)data::ReadDataBytes(std::string_view(content).substr(0, end), points);
        return points;
    }

    void ExpectLikeAFreshLoad(const FollowedFile& followed, const data::Points& points)
    {
        EXPECT_EQ(points, FreshUpToLastSeparator(Content()));
        data::Extent extent;
        data::WidenExtent(extent, points);
        EXPECT_EQ(followed.PointsExtent(), extent);
    }

    std::string Folder;
    std::string Path;
};

// A number written in pieces is read once its separator has come; what is read always
// equals a fresh load of the file up to its last separator.
TEST_F(FollowedFileTest, ReadsWhatIsAddedUpToTheLastSeparator)
{
    Write("1 2\n3 4", std::ios::trunc);
    data::Points points;
    FollowedFile followed(Path, points);
    const data::DataFileResult first = followed.ReadFirst();
    EXPECT_TRUE(first.Opened);
    EXPECT_EQ(points.size(), 1u);
    ExpectLikeAFreshLoad(followed, points);
    const struct {
        const char* Added;
        Change What;
        std::size_t Points;
    } steps[] = {
        { "5", Change::None, 1 },  // "45" is still being written
        { "\n-", Change::Grew, 2 },
        { "7.5 ", Change::None, 2 },  // an X without its Y
        { "1e1\n", Change::Grew, 3 },
        { "", Change::None, 3 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Added);
        Write(step.Added);
        EXPECT_EQ(followed.LookAgain(data::FollowLookBytes).What, step.What);
        EXPECT_EQ(points.size(), step.Points);
        ExpectLikeAFreshLoad(followed, points);
    }
    EXPECT_EQ(points.back(), (data::DataPoint { real::Real::NearestRatio(-15, 2), real::Real::FromInt(10) }));
}

// A file cut short, rewritten in place (even to a greater length), or renamed over is
// read afresh; one removed keeps its points until it is back.
TEST_F(FollowedFileTest, ReadsAfreshWhatWasCutReplacedOrRemovedAndBack)
{
    Write("1 2\n3 4\n5 6\n", std::ios::trunc);
    data::Points points;
    FollowedFile followed(Path, points);
    ASSERT_TRUE(followed.ReadFirst().Opened);
    const struct {
        const char* What;
        std::function<void()> Act;
        Change Seen;
        std::size_t Points;
    } steps[] = {
        { "cut short", [this] { Write("9 9\n", std::ios::trunc); }, Change::ReadAfresh, 1 },
        { "rewritten longer", [this] { Write("8 8\n7 7\n6 6\n", std::ios::trunc); }, Change::ReadAfresh, 3 },
        { "renamed over",
            [this] {
                std::ofstream(Folder + "/new.txt") << "0 1\n2 3\n";
                fs::rename(Folder + "/new.txt", Path);
            },
            Change::ReadAfresh, 2 },
        { "grown after the rename", [this] { Write("4 5\n"); }, Change::Grew, 3 },
        { "removed", [this] { fs::remove(Path); }, Change::Gone, 3 },
        { "still gone", [] {}, Change::None, 3 },
        { "back", [this] { Write("-1 -1\n"); }, Change::ReadAfresh, 1 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Act();
        EXPECT_EQ(followed.LookAgain(data::FollowLookBytes).What, step.Seen);
        EXPECT_EQ(points.size(), step.Points);
        if (fs::exists(Path))
            ExpectLikeAFreshLoad(followed, points);
    }
}

// A bad token is told once, with the points before it; what follows it is not read until
// the file is replaced.
TEST_F(FollowedFileTest, TellsABadTokenOnceAndReadsNoFurtherUntilReplaced)
{
    Write("1 2\n", std::ios::trunc);
    data::Points points;
    FollowedFile followed(Path, points);
    ASSERT_TRUE(followed.ReadFirst().Opened);
    Write("3 x4\n5 6\n");
    const FollowedFile::Look bad = followed.LookAgain(data::FollowLookBytes);
    EXPECT_TRUE(bad.NewProblem);
    EXPECT_EQ(bad.Outcome.Problem, data::ReadProblem::BadToken);
    EXPECT_EQ(bad.Outcome.Line, 2u);
    EXPECT_EQ(points.size(), 1u);
    Write("7 8\n");
    const FollowedFile::Look after = followed.LookAgain(data::FollowLookBytes);
    EXPECT_FALSE(after.NewProblem);
    EXPECT_EQ(after.What, Change::None);
    EXPECT_EQ(points.size(), 1u);
    Write("1 1\n2 2\n", std::ios::trunc);
    EXPECT_EQ(followed.LookAgain(data::FollowLookBytes).What, Change::ReadAfresh);
    EXPECT_EQ(points.size(), 2u);
}

// More than one look's budget is read over several looks, each saying whether more waits.
TEST_F(FollowedFileTest, ABurstLargerThanALookIsReadOverSeveralLooks)
{
    Write("0 0\n", std::ios::trunc);
    data::Points points;
    FollowedFile followed(Path, points);
    ASSERT_TRUE(followed.ReadFirst().Opened);
    std::string burst;
    for (int i = 1; i <= 40'000; ++i)
        burst += std::to_string(i) + " " + std::to_string(i % 97) + "\n";
    Write(burst);
    constexpr std::size_t budget = 100'000;
    int looks = 0;
    for (bool more = true; more; ++looks) {
        ASSERT_LT(looks, 100);
        more = followed.LookAgain(budget).More;
    }
    EXPECT_EQ(looks, int((burst.size() + budget - 1) / budget));
    ExpectLikeAFreshLoad(followed, points);
}

using test::ThreadsNow;
using test::ThreadsSettled;

// Large blocks are read on the reader's threads, which end with each look rather than wait
// for the next one, however long the file stays as it is.
TEST_F(FollowedFileTest, NoThreadOfTheReaderWaitsBetweenLooks)
{
    const auto lines = [](int from, int to) {
        std::string text;
        for (int i = from; i < to; ++i)
            text += std::to_string(i) + " " + std::to_string(i % 97) + "\n";
        return text;
    };
    Write(lines(0, 300'000), std::ios::trunc);
    const std::size_t before = ThreadsNow();
    data::Points points;
    FollowedFile followed(Path, points);
    ASSERT_TRUE(followed.ReadFirst().Opened);
    EXPECT_EQ(ThreadsSettled(before), before);
    Write(lines(300'000, 400'000));
    EXPECT_EQ(followed.LookAgain(data::FollowLookBytes).What, Change::Grew);
    EXPECT_EQ(ThreadsSettled(before), before);
    ExpectLikeAFreshLoad(followed, points);
}

// Standard input is read as it arrives; its end completes its last number.
TEST_F(FollowedFileTest, StandardInputIsReadAsItArrivesAndItsEndCompletesTheLastNumber)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved = ::dup(0);
    ASSERT_EQ(::dup2(ends[0], 0), 0);
    ::close(ends[0]);
    data::Points points;
    {
        FollowedFile followed("-", points);
        ASSERT_TRUE(followed.IsStandardInput());
        ASSERT_EQ(::write(ends[1], "1 2\n3", 5), 5);
        EXPECT_TRUE(followed.ReadFirst().Opened);  // does not wait for the rest
        EXPECT_EQ(points.size(), 1u);
        ASSERT_EQ(::write(ends[1], " 4", 2), 2);
        EXPECT_EQ(followed.LookAgain(data::FollowLookBytes).What, Change::None);
        ::close(ends[1]);
        EXPECT_EQ(followed.LookAgain(data::FollowLookBytes).What, Change::Grew);
        EXPECT_TRUE(followed.Ended());
    }
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(points.size(), 2u);
}

}  // namespace
