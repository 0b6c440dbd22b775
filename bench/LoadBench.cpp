// Loading a data file end to end (read, split, convert to Reals, widen, pad) against a
// reader of the same bytes that converts with std::from_chars to double on one thread.
// Both read the file in blocks and split it with the same scanner, so the difference is
// the conversion, the bounds and the threads. The file: "x y" lines, 1,000,000 of them
// (about 18 MB) or PLOTRAX_LOADBENCH_POINTS, in a temporary folder, and the same numbers
// as a CSV file with a header ("x,y"). At a given number of threads, the plain format and
// the table path read the same points; a picture of one pixel exported by plotrax is
// timed too, since its wall time is mostly the load. At the end the ratios are printed.
#include "data/DataFile.hpp"
#include "data/DataFileReader.hpp"
#include "data/ReaderOptions.hpp"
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
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const int PointCount = [] {
    const char* wanted = std::getenv("PLOTRAX_LOADBENCH_POINTS");
    const int count = wanted != nullptr ? std::atoi(wanted) : 0;
    return count > 0 ? count : 1'000'000;
}();

class DataFileFixture {
public:
    DataFileFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plotrax-loadbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        Folder = pattern;
        Path = Folder + "/curve.txt";
        CsvPath = Folder + "/curve.csv";
        std::FILE* file = std::fopen(Path.c_str(), "wb");
        std::FILE* csv = std::fopen(CsvPath.c_str(), "wb");
        if (!file || !csv)
            std::abort();
        std::fprintf(csv, "x,y\n");
        for (int i = 0; i < PointCount; ++i) {
            const double x = i / 1000.0;
            const double y = 50.0 * std::sin(x / 7.0) + double((int64_t(i) * 7919) % 1000) / 1000.0;
            std::fprintf(file, "%.3f %.5f\n", x, y);
            std::fprintf(csv, "%.3f,%.5f\n", x, y);
        }
        Bytes = std::size_t(std::ftell(file));
        std::fclose(file);
        std::fclose(csv);
    }
    ~DataFileFixture() { std::filesystem::remove_all(Folder); }

    std::string Folder;
    std::string Path;
    std::string CsvPath;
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
BENCHMARK(BM_LoadReal)->Unit(benchmark::kMillisecond)->UseRealTime();

// What ReadDataFile does with a regular file, on a chosen number of threads: a first block
// of DataFileBlockBytes that sizes the point list, then blocks of DataFileLargeBlockBytes.
data::Points ReadOnThreads(const std::string& path, unsigned threads, data::ReadOutcome& outcome)
{
    data::Points points;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return points;
    const auto fileBytes = std::uint64_t(std::filesystem::file_size(path));
    std::unique_ptr<char[]> block(new char[data::DataFileLargeBlockBytes]);
    data::DataFileReader reader(points, data::ForFile({}, path));
    reader.SetThreads(threads);
    bool first = true;
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), first ? data::DataFileBlockBytes : data::DataFileLargeBlockBytes);
        if (got <= 0) {
            reader.Finish();
            break;
        }
        if (!reader.Feed(std::string_view(block.get(), std::size_t(got))))
            break;
        if (first && std::uint64_t(got) < fileBytes)
            points.reserve(std::size_t(double(points.size()) / double(got) * double(fileBytes) * 1.02) + 64);
        first = false;
    }
    ::close(fd);
    outcome = reader.Outcome();
    return points;
}

void ReadOnThreads(benchmark::State& state, const std::string& path)
{
    const auto threads = unsigned(state.range(0));
    for (auto _ : state) {
        data::ReadOutcome outcome;
        const data::Points points = ReadOnThreads(path, threads, outcome);
        if (outcome.Problem != data::ReadProblem::None || points.size() != std::size_t(PointCount))
            state.SkipWithError("the generated file did not load");
        benchmark::DoNotOptimize(points.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Bytes));
}

const std::vector<int64_t>& ThreadCounts()
{
    static const std::vector<int64_t> counts = { 1, 4, std::max<int64_t>(std::thread::hardware_concurrency(), 1) };
    return counts;
}

void BM_ReadPlain(benchmark::State& state) { ReadOnThreads(state, File().Path); }
BENCHMARK(BM_ReadPlain)->ArgsProduct({ ThreadCounts() })->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same points as a CSV file: its separator and header found, one point per row.
void BM_ReadTable(benchmark::State& state) { ReadOnThreads(state, File().CsvPath); }
BENCHMARK(BM_ReadTable)->ArgsProduct({ ThreadCounts() })->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_LoadFromChars)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PLOTRAX_EXE
// The whole program: started, loading the file, drawing a picture of one pixel, ended.
void BM_ExportOnePixel(benchmark::State& state)
{
    const std::string out = File().Folder + "/one.png";
    const std::string command = std::string("'") + PLOTRAX_EXE + "' --export '" + out + "' --size 1x1 '" + File().Path + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("plotrax --export failed");
            break;
        }
    }
}
BENCHMARK(BM_ExportOnePixel)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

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
                Times[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();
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
    std::printf("data file: %d points, %zu bytes; %u threads\n", PointCount, File().Bytes,
                std::thread::hardware_concurrency());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time = [&](const std::string& name) {
        const auto found = reporter.Times.find(name);
        return found == reporter.Times.end() ? 0.0 : found->second;
    };
    const double chars = time("BM_LoadFromChars");
    if (chars > 0) {
        for (const char* name : { "BM_LoadReal", "BM_ExportOnePixel" })
            if (time(name) > 0)
                std::printf("wall time ratio, %s / from_chars on one thread: %.3f\n", name, time(name) / chars);
    }
    for (const int64_t threads : ThreadCounts()) {
        const std::string plain = time("BM_ReadPlain/threads:" + std::to_string(threads)) > 0
            ? "BM_ReadPlain/threads:" + std::to_string(threads) : "";
        const double table = time("BM_ReadTable/threads:" + std::to_string(threads));
        if (!plain.empty() && table > 0)
            std::printf("table / plain at %lld threads: %.3f (target <= 1.5)\n", static_cast<long long>(threads),
                        table / time(plain));
    }
    benchmark::Shutdown();
    return 0;
}
