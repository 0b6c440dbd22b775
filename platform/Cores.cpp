/*
 * Counts the CPUs in the scheduler's affinity mask.
 */
#include "platform/Cores.hpp"

#include <sched.h>

namespace platform {

int UsableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 means the calling thread.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    return CPU_COUNT(&allowed);
}

}  // namespace platform
