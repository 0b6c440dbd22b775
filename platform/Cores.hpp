#pragma once

namespace platform {

// How many CPUs this process may run on now (its affinity: taskset, a container's share);
// 0 when that cannot be told.
int UsableCores();

}  // namespace platform
