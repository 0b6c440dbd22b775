#pragma once

// How many threads this process has, for tests that check that a reader gives its
// threads back.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace test {

// The threads of this process.
inline std::size_t ThreadsNow()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The threads of this process once those that were ended are gone: a joined thread's
// entry may stay a moment longer, on a busy machine longer still.
inline std::size_t ThreadsSettled(std::size_t expected)
{
    std::size_t count = ThreadsNow();
    for (int i = 0; count != expected && i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadsNow();
    }
    return count;
}

}  // namespace test
