#include "platform/SignalCleanup.hpp"

#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace platform {

namespace {

constexpr int CleanedSignals[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE };

// A name the handler may remove: its bytes in a plain array, and whether they are whole.
struct Named {
    char Path[PATH_MAX] = {};
    volatile std::sig_atomic_t Set = 0;
};

Named Names[2];  // by LeftOver

Named& NameOf(LeftOver what) { return Names[what == LeftOver::TemporaryFile ? 0 : 1]; }

sigset_t CleanedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : CleanedSignals)
        sigaddset(&set, signal);
    return set;
}

void RemoveAndDie(int signal)
{
    // The file first: it may lie in the folder.
    if (Names[0].Set != 0)
        ::unlink(Names[0].Path);
    if (Names[1].Set != 0)
        ::rmdir(Names[1].Path);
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
    name.Set = 0;
    const std::size_t length = path != nullptr ? std::strlen(path) : sizeof name.Path;
    if (length == 0 || length >= sizeof name.Path)
        return false;
    std::memcpy(name.Path, path, length + 1);
    CatchSignals();
    name.Set = 1;
    return true;
}

void KeepOnSignal(LeftOver what) { NameOf(what).Set = 0; }

}  // namespace platform
