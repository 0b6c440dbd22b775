// Loading a data file end to end (read, split, convert to Reals, widen, pad) against a
// reader of the same bytes that converts with std::from_chars to double. Both read the
// file in the same blocks and split it with the same scanner, so the difference is the
// conversion and the bounds. The file: 1,000,000 "x y" lines, about 18 MB, in a temporary
// folder. At the end the ratio of the two times is printed (Real / from_chars).
#include "data/DataFile.hpp"
#include "data/DataFileScanner.hpp"
#include "data/WorldBounds.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int PointCount = 1'000'000;

class DataFileFixture {
public:
    DataFileFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plotrax-loadbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        Folder = pattern;
        Path = Folder + "/curve.txt";
        std::FILE* file = std::fopen(Path.c_str(), "wb");
        if (!file)
            std::abort();
        for (int i = 0; i < PointCount; ++i) {
            const double x = i / 1000.0;
            const double y = 50.0 * std::sin(x / 7.0) + double((int64_t(i) * 7919) % 1000) / 1000.0;
            std::fprintf(file, "%.3f %.5f\n", x, y);
        }
        Bytes = std::size_t(std::ftell(file));
        std::fclose(file);
    }
    ~DataFileFixture() { std::filesystem::remove_all(Folder); }

    std::string Folder;
    std::string Path;
    std::size_t Bytes = 0;
};

const DataFileFixture& File()
{
    static const DataFileFixture fixture;
    return fixture;
}

void BM_LoadReal(benchmark::State& state)
{
    const std::string& path = File().Path;
    std::size_t capacity = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        data::Points points;
        const data::DataFileResult result = data::ReadDataFile(path, points);
        if (!result.Opened || result.Outcome.Problem != data::ReadProblem::None)
            state.SkipWithError("the generated file did not load");
        data::WorldBounds bounds;
        data::WidenWorldBounds(bounds, points, false);
        benchmark::DoNotOptimize(data::PadWorldBounds(bounds));
        benchmark::DoNotOptimize(bounds);
        capacity = points.capacity();
        count = points.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Bytes));
    state.counters["points"] = double(count);
    state.counters["bytes_per_point"] = double(capacity * sizeof(data::DataPoint)) / double(count);
}
BENCHMARK(BM_LoadReal)->Unit(benchmark::kMillisecond);

// The same reading and splitting as ReadDataFile, with from_chars to double.
struct DoublePoint {
    double X, Y;
};

std::vector<DoublePoint> ReadDoubles(const std::string& path)
{
    std::vector<DoublePoint> points;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return points;
    std::unique_ptr<char[]> block(new char[data::DataFileBlockBytes]);
    const auto fileBytes = std::uint64_t(std::filesystem::file_size(path));
    data::DataFileScanner scanner;
    data::DataFileScanner::Token token;
    double pendingX = 0;
    bool havePendingX = false;
    bool bad = false;
    const auto take = [&](std::string_view text) {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            bad = true;
            return;
        }
        if (!havePendingX) {
            pendingX = value;
            havePendingX = true;
        } else {
            points.push_back({ pendingX, value });
            havePendingX = false;
        }
    };
    std::size_t bytesRead = 0;
    bool first = true;
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), data::DataFileBlockBytes);
        if (got <= 0) {
            if (got == 0 && scanner.Finish(token))
                take(token.Text);
            break;
        }
        bytesRead += std::size_t(got);
        scanner.Feed(std::string_view(block.get(), std::size_t(got)));
        while (!bad && scanner.Next(token))
            take(token.Text);
        if (bad || scanner.Ended())
            break;
        if (first && bytesRead < fileBytes)
            points.reserve(std::size_t(double(points.size()) / double(bytesRead) * double(fileBytes) * 1.02) + 64);
        first = false;
    }
    ::close(fd);
    if (points.capacity() - points.size() > points.size() / 3)
        points.shrink_to_fit();
    return points;
}

void BM_LoadFromChars(benchmark::State& state)
{
    const std::string& path = File().Path;
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<DoublePoint> points = ReadDoubles(path);
        if (points.size() != std::size_t(PointCount))
            state.SkipWithError("the generated file did not load");
        double xMin = points.empty() ? 0 : points[0].X, xMax = xMin;
        double yMin = points.empty() ? 0 : points[0].Y, yMax = yMin;
        for (const DoublePoint& p : points) {
            xMin = std::min(xMin, p.X);
            xMax = std::max(xMax, p.X);
            yMin = std::min(yMin, p.Y);
            yMax = std::max(yMax, p.Y);
        }
        const double dX = xMax - xMin;
        const double dY = yMax - yMin;
        xMin -= dX * 0.1;
        xMax += dX * 0.1;
        yMax += dY * 0.1;
        yMin -= dY * 0.1;
        benchmark::DoNotOptimize(xMin + xMax + yMin + yMax);
        count = points.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Bytes));
    state.counters["points"] = double(count);
}
BENCHMARK(BM_LoadFromChars)->Unit(benchmark::kMillisecond);

// Reading and splitting alone: what both loads share.
void BM_ReadAndSplit(benchmark::State& state)
{
    const std::string& path = File().Path;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::unique_ptr<char[]> block(new char[data::DataFileBlockBytes]);
        data::DataFileScanner scanner;
        data::DataFileScanner::Token token;
        std::size_t tokens = 0;
        for (ssize_t got; (got = ::read(fd, block.get(), data::DataFileBlockBytes)) > 0;) {
            scanner.Feed(std::string_view(block.get(), std::size_t(got)));
            while (scanner.Next(token))
                ++tokens;
        }
        tokens += scanner.Finish(token) ? 1 : 0;
        ::close(fd);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Bytes));
}
BENCHMARK(BM_ReadAndSplit)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the ratio of the Real load to the from_chars load.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // One time per benchmark: the single run's, or the mean of repetitions.
        for (const Run& run : runs)
            if (!run.error_occurred && (run.aggregate_name.empty() || run.aggregate_name == "mean"))
                Times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("data file: %d points, %zu bytes\n", PointCount, File().Bytes);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto real = reporter.Times.find("BM_LoadReal");
    const auto chars = reporter.Times.find("BM_LoadFromChars");
    if (real != reporter.Times.end() && chars != reporter.Times.end())
        std::printf("load time ratio, Real / from_chars: %.3f (target <= 1.0)\n", real->second / chars->second);
    benchmark::Shutdown();
    return 0;
}
