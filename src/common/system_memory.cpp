// Available memory from the kernel's figures and the memory limits of the process's control groups.
#include "common/system_memory.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/system_memory_testing.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvelin {

namespace {

std::atomic<uint64_t> memoryForTesting{0};

#ifndef _WIN32
namespace fs = std::filesystem;

// The number a control-group file starts with; false for "max" (no limit), a missing or unreadable file.
bool readNumber(const fs::path& file, uint64_t& value) {
  std::ifstream in(file);
  return static_cast<bool>(in >> value);
}

uint64_t meminfoAvailable(const fs::path& root) {
  std::ifstream meminfo(root / "proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      uint64_t kib = 0;
      std::istringstream(line.substr(13)) >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

// Lowers `bytes` to the headroom (limit − usage) of the group `group` of the hierarchy mounted at `mount`
// and of every group above it: a limit set on a parent group binds its children too. Groups whose files are
// not there (the group lies outside what this mount shows, as in a container without its own group
// namespace) are passed over.
void lowerToGroupLimits(const fs::path& mount, const std::string& group, const char* limitName,
                        const char* usageName, uint64_t& bytes) {
  fs::path relative = fs::path(group).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..") relative.clear();
  for (;;) {
    const fs::path dir = mount / relative;
    uint64_t limit = 0, usage = 0;
    if (readNumber(dir / limitName, limit) && readNumber(dir / usageName, usage))
      bytes = std::min(bytes, limit > usage ? limit - usage : 0);
    if (relative.empty() || relative == ".") break;
    relative = relative.parent_path();
  }
}

bool namesMemoryController(const std::string& controllers) {
  std::istringstream list(controllers);
  for (std::string name; std::getline(list, name, ',');)
    if (name == "memory") return true;
  return false;
}
#endif

}  // namespace

void setAvailableMemoryForTesting(uint64_t bytes) {
  memoryForTesting = bytes;
}

uint64_t availableMemoryBytesUnder(const std::string& root) {
#ifdef _WIN32
  (void)root;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
#else
  const fs::path base(root);
  uint64_t bytes = meminfoAvailable(base);
  if (bytes == 0) return 0;
  // Lines "hierarchy:controllers:group"; hierarchy 0 with no controllers is the unified (v2) hierarchy.
  std::ifstream groups(base / "proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty())
      lowerToGroupLimits(base / "sys/fs/cgroup", group, "memory.max", "memory.current", bytes);
    else if (namesMemoryController(controllers))
      lowerToGroupLimits(base / "sys/fs/cgroup/memory", group, "memory.limit_in_bytes",
                         "memory.usage_in_bytes", bytes);
  }
  // A group whose limit is used up leaves nothing: 1 byte, since 0 would mean "unknown".
  return bytes == 0 ? 1 : bytes;
#endif
}

uint64_t availableMemoryBytes() {
  if (uint64_t forced = memoryForTesting.load()) return forced;
  return availableMemoryBytesUnder("/");
}

}  // namespace tarvelin
