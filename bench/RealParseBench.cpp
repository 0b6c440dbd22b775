// Reading data-file numbers: ParseToken to a Real against std::from_chars to a double, on
// the same few million tokens. RatioToFromChars reports both times per token and their
// ratio (Real time / double time) as counters.

#include "real/RealParse.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int TokenCount = 2000000;

// A mix like that of measured data: fixed-point readings, small signed values, exponent
// forms, whole numbers and a share of long mantissas past 12 digits.
class TokenSet {
public:
    TokenSet()
    {
        std::mt19937_64 rng(42);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
        auto digits = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i)
                s += static_cast<char>('0' + pick(10));
            return s;
        };
        std::vector<size_t> ends;
        for (int i = 0; i < TokenCount; ++i) {
            std::string t;
            switch (pick(10)) {
            case 0: case 1: case 2:  // 123.456
                t = std::to_string(1 + pick(999)) + "." + digits(1 + pick(4));
                break;
            case 3: case 4:  // -0.000123
                t = std::string(pick(2) ? "-" : "") + "0." + std::string(static_cast<size_t>(pick(4)), '0') + digits(3);
                break;
            case 5:  // 1.5e-7
                t = std::to_string(1 + pick(9)) + "." + digits(1 + pick(3)) + "e" + std::to_string(pick(31) - 15);
                break;
            case 6: case 7:  // whole numbers
                t = std::string(pick(4) == 0 ? "-" : "") + std::to_string(pick(100000));
                break;
            case 8:  // 1.234567E+05
                t = std::to_string(1 + pick(9)) + "." + digits(6) + "E+0" + std::to_string(pick(10));
                break;
            default:  // long mantissas: 15 to 20 digits
                t = digits(1 + pick(3)) + "." + digits(14 + pick(4));
                break;
            }
            Text += t;
            ends.push_back(Text.size());
        }
        size_t start = 0;
        for (size_t end : ends) {
            Tokens.emplace_back(Text.data() + start, end - start);
            start = end;
        }
    }

    std::string Text;
    std::vector<std::string_view> Tokens;
};

const TokenSet& Set()
{
    static const TokenSet set;
    return set;
}

uint64_t ParseAllReal()
{
    uint64_t sum = 0;
    for (std::string_view t : Set().Tokens) {
        real::ParseResult r = real::ParseToken(t);
        sum += r.Value.ToBytes()[1] + static_cast<uint64_t>(r.Error);
    }
    return sum;
}

double ParseAllDouble()
{
    double sum = 0;
    for (std::string_view t : Set().Tokens) {
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        sum += v;
    }
    return sum;
}

void ParseTokenToReal(benchmark::State& state)
{
    Set();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseAllReal());
    state.SetItemsProcessed(state.iterations() * TokenCount);
}

void FromCharsToDouble(benchmark::State& state)
{
    Set();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseAllDouble());
    state.SetItemsProcessed(state.iterations() * TokenCount);
}

// Both passes in each iteration, timed apart, so the ratio comes from the same conditions.
void RatioToFromChars(benchmark::State& state)
{
    Set();
    using Clock = std::chrono::steady_clock;
    double realSeconds = 0;
    double doubleSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ParseAllReal());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(ParseAllDouble());
        auto t2 = Clock::now();
        realSeconds += std::chrono::duration<double>(t1 - t0).count();
        doubleSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    double tokens = static_cast<double>(state.iterations()) * TokenCount;
    state.counters["real_ns_per_token"] = realSeconds * 1e9 / tokens;
    state.counters["double_ns_per_token"] = doubleSeconds * 1e9 / tokens;
    state.counters["ratio"] = realSeconds / doubleSeconds;
}

}  // namespace

BENCHMARK(ParseTokenToReal)->Unit(benchmark::kMillisecond);
BENCHMARK(FromCharsToDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(RatioToFromChars)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
