// The memory the system can give the program now, so that a table too large for it is refused before it is
// allocated instead of ending in the system's out-of-memory killer.
#pragma once

#include <cstdint>

namespace tarvelin {

// Available physical memory in bytes, lowered to the headroom of the tightest memory limit on the
// process's own control group and the groups above it (a container's limit); 0 when unknown.
uint64_t availableMemoryBytes();

}  // namespace tarvelin
