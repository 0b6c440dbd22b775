#pragma once

#include <cstdint>

namespace platform::test {

// A reproducible stream of numbers, the same on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : State(seed) {}
    uint32_t Next()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(State >> 33);
    }
    int Between(int low, int high) { return int(int64_t(low) + int64_t(Next() % uint64_t(int64_t(high) - low + 1))); }

private:
    uint64_t State;
};

}  // namespace platform::test
