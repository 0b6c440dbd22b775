#pragma once

#include <cstdint>

namespace platform {

// A few threads that do the parts of one piece of drawing work at the same time, while
// the thread that asked goes on: each part is done exactly once, on whichever thread
// takes it first. The threads start when first needed and then wait, blocked, for the
// next work; they are never stopped, hold nothing that the program's end must release,
// and touch nothing between two pieces of work. Start and Finish are called by the thread
// that Threads gave threads to, the program's own.
class DrawThreads {
public:
    // The most threads that the drawing uses.
    static constexpr int Most = 16;

    // How many CPUs this process may run on (at least 1, at most Most).
    static int Usable();

    // How many threads are waiting for work, started now if they were not yet: none when
    // this process may use one CPU only, no thread could be started, or the calling
    // thread is not the one that asked first (the pool serves that one only).
    static int Threads();

    // Starts work(context, part) for each part in 0..parts-1 (at most Most) on the
    // threads and returns at once; `work` must not throw and `context` must live until
    // Finish. Work still under way from an earlier Start is finished first. The number
    // returned names this piece of work for Finish.
    static uint64_t Start(int parts, void (*work)(const void* context, int part), const void* context);

    // Returns once the work that `started` names is done, doing the parts that no thread
    // has taken yet itself (all of them when there are no threads). Returns at once for
    // work that is done already.
    static void Finish(uint64_t started);
};

}  // namespace platform
