// Seams of the system-memory query for tests: a fixed figure, and the query run on a fake file tree.
#pragma once

#include <cstdint>
#include <string>

namespace tarvelin {

// Makes availableMemoryBytes() report `bytes` (0 restores the system's figure).
void setAvailableMemoryForTesting(uint64_t bytes);

// availableMemoryBytes() on the files under `root` in place of "/": root/proc/meminfo, root/proc/self/cgroup
// and the control-group files under root/sys/fs/cgroup.
uint64_t availableMemoryBytesUnder(const std::string& root);

}  // namespace tarvelin
