#include "platform/SignalCleanup.hpp"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int CleanedSignals[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE };

// A name the handler may remove: its bytes in a plain array, and whether they are whole.
// Set is released after the bytes are written and acquired before they are read, since
// the signal may be taken on another thread than the one that wrote them.
struct Named {
    char Path[PATH_MAX] = {};
    std::atomic<int> Set = 0;
    static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");
};

Named Names[3];  // by LeftOver

Named& NameOf(LeftOver what) { return Names[static_cast<int>(what)]; }

sigset_t CleanedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : CleanedSignals)
        sigaddset(&set, signal);
    return set;
}

// Removes what the folder open on `folder` holds, folders in it to `depth` levels, with
// system calls only (getdents64 into a buffer on the stack): safe in a signal handler.
void EmptyFolder(int folder, int depth)
{
    struct LinuxEntry {
        ino64_t Inode;
        off64_t Next;
        unsigned short Length;
        unsigned char Type;
        char Name[1];
    };
    alignas(8) char buffer[2048];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0)
            return;
        bool removed = false;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const LinuxEntry*>(buffer + at);
            at += entry->Length;
            const char* name = entry->Name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (entry->Type == DT_DIR && depth > 0) {
                const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner >= 0) {
                    EmptyFolder(inner, depth - 1);
                    ::close(inner);
                }
                removed |= ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
            } else {
                removed |= ::unlinkat(folder, name, 0) == 0;
            }
        }
        // Entries removed while listing: read the folder again from its start.
        if (removed)
            ::lseek(folder, 0, SEEK_SET);
    }
}

void RemoveAndDie(int signal)
{
    // The files first: they may lie in the folder.
    for (const LeftOver file : { LeftOver::TemporaryFile, LeftOver::PrintDocument })
        if (NameOf(file).Set.load(std::memory_order_acquire) != 0)
            ::unlink(NameOf(file).Path);
    // The runtime folder may hold what the toolkit and the services it starts put there
    // (dbus-1/services, a socket): a few levels of it are removed with it.
    if (const Named& runtime = NameOf(LeftOver::RuntimeFolder); runtime.Set.load(std::memory_order_acquire) != 0) {
        const int folder = ::open(runtime.Path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            EmptyFolder(folder, 4);
            ::close(folder);
        }
        ::rmdir(runtime.Path);
    }
    // SA_RESETHAND left the default action; the signal is held until the handler returns.
    ::raise(signal);
}

void CatchSignals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    for (const int signal : CleanedSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0
            || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction removing {};
        removing.sa_handler = RemoveAndDie;
        removing.sa_flags = SA_RESETHAND;
        removing.sa_mask = CleanedSet();
        ::sigaction(signal, &removing, nullptr);
    }
}

}  // namespace

SignalsHeldBack::SignalsHeldBack()
{
    const sigset_t held = CleanedSet();
    ::sigprocmask(SIG_BLOCK, &held, &Before);
}

SignalsHeldBack::~SignalsHeldBack() { ::sigprocmask(SIG_SETMASK, &Before, nullptr); }

bool RemoveOnSignal(LeftOver what, const char* path)
{
    Named& name = NameOf(what);
    name.Set.store(0, std::memory_order_release);
    const std::size_t length = path != nullptr ? std::strlen(path) : sizeof name.Path;
    if (length == 0 || length >= sizeof name.Path)
        return false;
    std::memcpy(name.Path, path, length + 1);
    CatchSignals();
    name.Set.store(1, std::memory_order_release);
    return true;
}

void KeepOnSignal(LeftOver what) { NameOf(what).Set.store(0, std::memory_order_release); }

}  // namespace platform
