#include "platform/qt/DrawThreads.hpp"

#include "platform/Cores.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace platform {

namespace {

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// About a few microseconds of looking again before a thread blocks.
constexpr int SpinRounds = 2000;

// The part number of a ticket whose round is being set up: above any number of parts.
constexpr uint64_t Closed = 0x7FFFFFFF;

// The work under way. Its fields are atomics because a thread that comes late may read
// them while the next work is being set up; it then fails to take a part (the ticket
// names another round) and reads them again.
struct Pool {
    std::atomic<void (*)(const void*, int)> Work { nullptr };
    std::atomic<const void*> Context { nullptr };
    std::atomic<int> Parts { 0 };
    // The round in the high half, the next part to take in the low half.
    std::atomic<uint64_t> Ticket { 0 };
    // The round, for the threads to wait on.
    std::atomic<uint32_t> Round { 0 };
    // Parts of this round not yet done.
    std::atomic<int> Unfinished { 0 };
    int Threads = 0;  // started
    bool Open = false;  // the round's work started and not yet finished
    // Works started; the last names the round under way for Finish. Round, 32 bits for
    // the threads to wait on, comes back to 0 after 2^32 rounds (a drawing of 10M points
    // takes some 300, and a window following a growing file draws again and again), and
    // 0 names no work to the callers.
    uint64_t Started = 0;

    // Takes and does parts of `round` until none is left.
    void DoParts(uint32_t round)
    {
        uint64_t ticket = Ticket.load(std::memory_order_acquire);
        for (;;) {
            if (uint32_t(ticket >> 32) != round)
                return;
            const int part = int(uint32_t(ticket));
            auto* work = Work.load(std::memory_order_acquire);
            const void* context = Context.load(std::memory_order_acquire);
            if (part >= Parts.load(std::memory_order_acquire))
                return;
            if (!Ticket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            work(context, part);
            if (Unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1)
                Unfinished.notify_one();
            ticket = Ticket.load(std::memory_order_acquire);
        }
    }

    static void* Start(void* pool)
    {
        static_cast<Pool*>(pool)->Serve();
        return nullptr;
    }

    [[noreturn]] void Serve()
    {
        uint32_t seen = 0;
        for (;;) {
            uint32_t round = Round.load(std::memory_order_acquire);
            for (int i = 0; round == seen && i < SpinRounds; ++i) {
                Pause();
                round = Round.load(std::memory_order_acquire);
            }
            while (round == seen) {
                Round.wait(seen, std::memory_order_acquire);
                round = Round.load(std::memory_order_acquire);
            }
            seen = round;
            // Each thread wakes the next: the asking thread pays for one wake only.
            Round.notify_one();
            DoParts(round);
        }
    }

    void FinishOpen()
    {
        if (!Open)
            return;
        const uint32_t round = Round.load(std::memory_order_relaxed);
        DoParts(round);
        int left = Unfinished.load(std::memory_order_acquire);
        for (int i = 0; left != 0 && i < SpinRounds; ++i) {
            Pause();
            left = Unfinished.load(std::memory_order_acquire);
        }
        while (left != 0) {
            Unfinished.wait(left, std::memory_order_acquire);
            left = Unfinished.load(std::memory_order_acquire);
        }
        Open = false;
    }
};

// Made on first need and never destroyed: its threads may still be waiting in it while
// the program ends.
Pool* ThePool()
{
    static Pool* const pool = [] {
        Pool* made = new (std::nothrow) Pool;
        if (made == nullptr || DrawThreads::Usable() < 2)
            return made;
        // A small stack: the drawing needs little, and a process under a memory limit
        // keeps its address space for the picture.
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return made;
        (void)pthread_attr_setstacksize(&attributes, std::size_t(256) << 10);
        (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        // Signals are for the program's own thread, whose handlers end it: the drawing
        // threads block them all from their start on.
        sigset_t all, before;
        sigfillset(&all);
        const bool masked = pthread_sigmask(SIG_SETMASK, &all, &before) == 0;
        // The asking thread draws too, and usually has work of its own besides: one thread
        // for each of the other CPUs.
        for (int i = 1; masked && i < DrawThreads::Usable(); ++i) {
            pthread_t thread;
            if (pthread_create(&thread, &attributes, &Pool::Start, made) != 0)
                break;  // no more threads: the ones started share the work
            ++made->Threads;
        }
        if (masked)
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        pthread_attr_destroy(&attributes);
        return made;
    }();
    return pool;
}

// The work of Start when there is no pool at all: done on Finish.
struct Deferred {
    void (*Work)(const void*, int) = nullptr;
    const void* Context = nullptr;
    int Parts = 0;
    uint64_t Started = 0;
};
Deferred Waiting;
uint64_t Starts = 0;

}  // namespace

int DrawThreads::Usable()
{
    const int count = UsableCores();
    return count < 1 ? 1 : count > Most ? Most : count;
}

int DrawThreads::Threads()
{
    // The pool serves the first thread that asks: any other draws on its own.
    static const pthread_t owner = pthread_self();
    if (!pthread_equal(owner, pthread_self()) || Usable() < 2)
        return 0;
    Pool* pool = ThePool();
    return pool == nullptr ? 0 : pool->Threads;
}

uint64_t DrawThreads::Start(int parts, void (*work)(const void* context, int part), const void* context)
{
    Pool* pool = ThePool();
    if (pool == nullptr || pool->Threads == 0) {
        Finish(Waiting.Started);
        Waiting = { work, context, parts, ++Starts };
        return Waiting.Started;
    }
    pool->FinishOpen();
    const uint32_t round = pool->Round.load(std::memory_order_relaxed) + 1;
    // The ticket names the new round, with no part to take, before the work changes: a
    // thread still looking at the last round's ticket that sees the new work (or the new
    // number of parts) then also sees this ticket, and cannot take a part of the last
    // round for the new work.
    pool->Ticket.store(uint64_t(round) << 32 | Closed, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    pool->Work.store(work, std::memory_order_relaxed);
    pool->Context.store(context, std::memory_order_relaxed);
    pool->Parts.store(parts, std::memory_order_relaxed);
    pool->Unfinished.store(parts, std::memory_order_relaxed);
    pool->Ticket.store(uint64_t(round) << 32, std::memory_order_release);
    pool->Round.store(round, std::memory_order_release);
    pool->Open = true;
    pool->Round.notify_one();
    return ++pool->Started;
}

void DrawThreads::Finish(uint64_t started)
{
    Pool* pool = ThePool();
    if (pool == nullptr || pool->Threads == 0) {
        if (started == 0 || Waiting.Started != started)
            return;
        const Deferred work = Waiting;
        Waiting = {};
        for (int part = 0; part < work.Parts; ++part)
            work.Work(work.Context, part);
        return;
    }
    if (pool->Open && pool->Started == started)
        pool->FinishOpen();
}

}  // namespace platform
