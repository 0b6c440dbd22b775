#pragma once

// What the program removes when a signal ends it: the temporary file of a picture being
// written beside its name, a document being printed, and the private runtime folder made
// for the toolkit. HUP, INT,
// QUIT, TERM and PIPE are caught only where they would end the program as they stand (a
// signal the caller ignores, as nohup does, or handles stays theirs); the handler removes
// what is named (unlink of a file, rmdir of a folder, nothing else: it is safe in a signal
// handler) and then ends the program by the same signal, with its default action, so that
// the exit status still tells which signal it was.
#include <csignal>

namespace platform {

enum class LeftOver {
    TemporaryFile,  // unlinked
    PrintDocument,  // unlinked: a document being printed, before it goes to the print server
    RuntimeFolder,  // removed with what it holds
};

// Names `path` as `what` is, to be removed should one of those signals end
// the program; false (and nothing named) when it does not fit the room kept for it.
// Naming another path for the same `what` replaces the first.
bool RemoveOnSignal(LeftOver what, const char* path);

// Forgets the name of `what`: a signal now leaves it alone.
void KeepOnSignal(LeftOver what);

// Holds those signals back in this thread while it lives: one that arrives meanwhile acts
// when it ends. Another thread of the program may still take one, so a file is named here
// before it is made and forgotten only once it is gone or in its place.
class SignalsHeldBack {
public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t Before;  // the signal mask before
};

}  // namespace platform
