// plotrax --export against the yardstick (bench/Yardstick.cpp) on the same data file, both
// as whole processes, one after the other in every iteration, so that the ratio of their
// times is measured on the same machine at the same moment rather than assumed. The files:
// 1M and 10M points of a slow wave with a fast ripple (as a measurement would give), in
// the temporary folder. Counters per run: each program's wall time, the ratio, and each
// program's peak resident memory, also per point. --style LINE and POINTS measure each
// pass of Plotrax by itself.
//
// Run: build/bench/ExportRatioBench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr ? tmp : "/tmp";
}

// The data file of `count` points, written once.
std::string DataFile(int64_t count)
{
    const std::string path = Folder() + "/plotrax-ratio-" + std::to_string(count) + ".txt";
    if (std::FILE* existing = std::fopen(path.c_str(), "r")) {
        std::fclose(existing);
        return path;
    }
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return path;
    for (int64_t i = 0; i < count; ++i) {
        const double t = double(i) / double(count);
        const double y = 400.0 * std::sin(t * 20.0) + 50.0 * std::sin(double(i) * 0.013);
        std::fprintf(f, "%lld %.3f\n", static_cast<long long>(i), y);
    }
    std::fclose(f);
    return path;
}

struct Run {
    double Seconds = 0;
    double PeakMiB = 0;
    bool Ok = false;
};

// Runs `args` as a process with standard output and error discarded.
Run Time(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Run run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakMiB = double(usage.ru_maxrss) / 1024.0;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void ExportAgainstYardstick(benchmark::State& state, const char* style)
{
    const int64_t points = state.range(0);
    const std::string data = DataFile(points);
    const std::string ours = Folder() + "/plotrax-ratio-ours.png";
    const std::string theirs = Folder() + "/plotrax-ratio-yardstick.png";
    double plotrax = 0, yardstick = 0, peak = 0, yardstickPeak = 0;
    for (auto _ : state) {
        const Run a = Time({ PLOTRAX_EXE, "--export", ours, "--size", "1920x1080", "--style", style, data });
        const Run b = Time({ YARDSTICK_EXE, theirs, "1920x1080", data });
        if (!a.Ok || !b.Ok) {
            state.SkipWithError(a.Ok ? "the yardstick failed" : "plotrax --export failed");
            break;
        }
        state.SetIterationTime(a.Seconds);
        plotrax += a.Seconds;
        yardstick += b.Seconds;
        peak = std::max(peak, a.PeakMiB);
        yardstickPeak = std::max(yardstickPeak, b.PeakMiB);
    }
    const double n = double(state.iterations());
    if (n == 0)
        return;
    state.counters["plotrax_s"] = plotrax / n;
    state.counters["yardstick_s"] = yardstick / n;
    state.counters["ratio"] = plotrax / yardstick;
    state.counters["peak_MiB"] = peak;
    state.counters["B_per_point"] = peak * 1048576.0 / double(points);
    state.counters["yard_peak_MiB"] = yardstickPeak;
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}

void Both(benchmark::State& state) { ExportAgainstYardstick(state, "BOTH"); }
void LineOnly(benchmark::State& state) { ExportAgainstYardstick(state, "LINE"); }
void PointsOnly(benchmark::State& state) { ExportAgainstYardstick(state, "POINTS"); }

BENCHMARK(Both)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(LineOnly)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PointsOnly)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
