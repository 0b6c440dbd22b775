// plotrax --export against the yardstick (bench/Yardstick.cpp) on the same data file and
// style, both as whole processes, run in pairs one right after the other, so that their
// ratio is measured on the same machine at the same moment rather than assumed. Each
// benchmark runs --runs pairs (at least 5) and reports the medians: each program's wall
// time and CPU time (user and system, of the process and its threads), the median of the
// pairs' ratios for both, and each program's peak resident memory. PerPoint runs the
// 1M-point file and a two-point file in every pair and compares the differences, the
// cost per point without the fixed cost of starting up and writing the picture.
//
// The files: two points, 1M and 10M points of a slow wave with a fast ripple, X as
// decimals from -500 on and Y with an exponent ("-499.9990 -4.3334e+00"), in the
// temporary folder, written once.
//
// --pin[=CPU] runs every child process on that one core (by default the last one this
// process may use), so neither program gains from threads. The picture is 1920 x 1080.
//
// Run: build/bench/ExportRatioBench --pin --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int PinnedCpu = -1;  // -1: the children run where the system puts them
int PairsPerRun = 5;

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr ? tmp : "/tmp";
}

// The data file of `count` points, written once.
std::string DataFile(int64_t count)
{
    const std::string path = Folder() + "/plotrax-ratio-e-" + std::to_string(count) + ".txt";
    if (std::FILE* existing = std::fopen(path.c_str(), "r")) {
        std::fclose(existing);
        return path;
    }
    const std::string partial = path + ".part";
    std::FILE* f = std::fopen(partial.c_str(), "w");
    if (f == nullptr)
        return path;
    for (int64_t i = 0; i < count; ++i) {
        const double t = double(i) / double(std::max<int64_t>(count, 2));
        const double x = -500.0 + 1000.0 * t;
        const double y = 4.0 * std::sin(t * 20.0) + 0.5 * std::sin(double(i) * 0.013);
        std::fprintf(f, "%.4f %.4e\n", x, y);
    }
    std::fclose(f);
    std::rename(partial.c_str(), path.c_str());
    return path;
}

struct Run {
    double Wall = 0;  // seconds
    double Cpu = 0;   // seconds, user and system
    double PeakMiB = 0;
    bool Ok = false;
};

// Runs `args` as a process with standard output and error discarded, on the pinned core
// if there is one.
Run Time(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (PinnedCpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(PinnedCpu, &one);
            if (::sched_setaffinity(0, sizeof one, &one) != 0)
                ::_exit(126);
        }
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Run run;
    run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.PeakMiB = double(usage.ru_maxrss) / 1024.0;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const std::string Ours = Folder() + "/plotrax-ratio-ours.png";
const std::string Theirs = Folder() + "/plotrax-ratio-yardstick.png";

Run Plotrax(const std::string& data, const char* style)
{
    return Time({ PLOTRAX_EXE, "--export", Ours, "--size", "1920x1080", "--style", style, data });
}

Run Yardstick(const std::string& data, const char* style)
{
    return Time({ YARDSTICK_EXE, "--style", style, Theirs, "1920x1080", data });
}

// One pair of measurements: Plotrax's and the yardstick's wall and CPU seconds.
struct Pair {
    double OursWall, OursCpu, TheirsWall, TheirsCpu;
};

void Report(benchmark::State& state, const std::vector<Pair>& pairs)
{
    std::vector<double> ow, oc, tw, tc, rw, rc;
    for (const Pair& p : pairs) {
        ow.push_back(p.OursWall);
        oc.push_back(p.OursCpu);
        tw.push_back(p.TheirsWall);
        tc.push_back(p.TheirsCpu);
        rw.push_back(p.OursWall / p.TheirsWall);
        rc.push_back(p.OursCpu / p.TheirsCpu);
    }
    state.counters["plotrax_wall_s"] = Median(ow);
    state.counters["yard_wall_s"] = Median(tw);
    state.counters["ratio_wall"] = Median(rw);
    state.counters["plotrax_cpu_s"] = Median(oc);
    state.counters["yard_cpu_s"] = Median(tc);
    state.counters["ratio_cpu"] = Median(rc);
    state.counters["pairs"] = double(pairs.size());
}

// `pairs` paired runs of the whole export of one file; the iteration time is Plotrax's
// median wall time.
void ExportAgainstYardstick(benchmark::State& state, const char* style)
{
    const int64_t points = state.range(0);
    const std::string data = DataFile(points);
    for (auto _ : state) {
        std::vector<Pair> pairs;
        double peak = 0, yardstickPeak = 0;
        for (int i = 0; i < PairsPerRun; ++i) {
            const Run a = Plotrax(data, style);
            const Run b = Yardstick(data, style);
            if (!a.Ok || !b.Ok) {
                state.SkipWithError(a.Ok ? "the yardstick failed" : "plotrax --export failed");
                return;
            }
            pairs.push_back({ a.Wall, a.Cpu, b.Wall, b.Cpu });
            peak = std::max(peak, a.PeakMiB);
            yardstickPeak = std::max(yardstickPeak, b.PeakMiB);
        }
        Report(state, pairs);
        state.SetIterationTime(state.counters["plotrax_wall_s"]);
        state.counters["peak_MiB"] = peak;
        state.counters["yard_peak_MiB"] = yardstickPeak;
    }
    std::remove(Ours.c_str());
    std::remove(Theirs.c_str());
}

// The cost of the points alone: per pair, the 1M file's time minus the two-point file's,
// for each program; the ratio is that of the differences.
void PerPoint(benchmark::State& state, const char* style)
{
    const std::string big = DataFile(state.range(0));
    const std::string tiny = DataFile(2);
    for (auto _ : state) {
        std::vector<Pair> pairs;
        for (int i = 0; i < PairsPerRun; ++i) {
            const Run a = Plotrax(big, style), a0 = Plotrax(tiny, style);
            const Run b = Yardstick(big, style), b0 = Yardstick(tiny, style);
            if (!a.Ok || !b.Ok || !a0.Ok || !b0.Ok) {
                state.SkipWithError("a run failed");
                return;
            }
            pairs.push_back({ a.Wall - a0.Wall, a.Cpu - a0.Cpu, b.Wall - b0.Wall, b.Cpu - b0.Cpu });
        }
        Report(state, pairs);
        state.SetIterationTime(state.counters["plotrax_wall_s"]);
    }
    std::remove(Ours.c_str());
    std::remove(Theirs.c_str());
}

void Both(benchmark::State& state) { ExportAgainstYardstick(state, "BOTH"); }
void LineOnly(benchmark::State& state) { ExportAgainstYardstick(state, "LINE"); }
void PointsOnly(benchmark::State& state) { ExportAgainstYardstick(state, "POINTS"); }
void PerPointBoth(benchmark::State& state) { PerPoint(state, "BOTH"); }
void PerPointLine(benchmark::State& state) { PerPoint(state, "LINE"); }

BENCHMARK(Both)->Arg(2)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LineOnly)->Arg(2)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PointsOnly)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PerPointBoth)->Arg(1'000'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PerPointLine)->Arg(1'000'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The last core this process may run on.
int LastAllowedCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &allowed))
            return cpu;
    return 0;
}

// Takes this benchmark's own options (--pin[=CPU], --runs=N) out of argv.
bool TakeOptions(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--pin") == 0) {
            PinnedCpu = LastAllowedCpu();
        } else if (std::strncmp(a, "--pin=", 6) == 0) {
            PinnedCpu = std::atoi(a + 6);
        } else if (std::strncmp(a, "--runs=", 7) == 0) {
            PairsPerRun = std::atoi(a + 7);
            if (PairsPerRun < 5) {
                std::fprintf(stderr, "--runs: at least 5 pairs, for a median worth the name\n");
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!TakeOptions(argc, argv))
        return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("pinned_cpu", PinnedCpu >= 0 ? std::to_string(PinnedCpu) : "none");
    benchmark::AddCustomContext("pairs_per_benchmark", std::to_string(PairsPerRun));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
