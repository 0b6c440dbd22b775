/*
 * Keeps a separate listener pointer for each thread, null until set; it is stored without being
 * owned.
 */
#include "data/ReadProgress.hpp"

namespace data {

namespace {

ReadProgress*& Current()
{
    thread_local ReadProgress* progress = nullptr;
    return progress;
}

}  // namespace

void SetReadProgress(ReadProgress* progress) { Current() = progress; }

ReadProgress* CurrentReadProgress() { return Current(); }

}  // namespace data
