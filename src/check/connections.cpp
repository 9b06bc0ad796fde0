// Connection masks as binary digit texts, and the memory the system can give a row's tables.
#include "check/connections.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/number_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvelin {

std::string sDec_To_Bin(double dDecVal) {
  std::string text;
  while (dDecVal > 0) {
    double whole = roundToWhole(dDecVal);
    text += std::fmod(whole, 2.0) == 0.0 ? " 0" : " 1";
    dDecVal = std::floor(whole / 2.0);
  }
  return text.empty() ? "0" : text;
}

namespace {
std::atomic<uint64_t> memoryForTesting{0};
}  // namespace

void setAvailableMemoryForTesting(uint64_t bytes) {
  memoryForTesting = bytes;
}

uint64_t availableMemoryBytes() {
  if (uint64_t forced = memoryForTesting.load()) return forced;
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) return status.ullAvailPhys;
  return 0;
#else
  uint64_t bytes = 0;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream(line.substr(13)) >> bytes;
      bytes *= 1024;
      break;
    }
  }
  if (bytes == 0) return 0;
  // A container's own limit may be lower than what the kernel reports for the whole machine.
  struct CgroupFiles {
    const char* limit;
    const char* usage;
  };
  for (const CgroupFiles& files : {CgroupFiles{"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"},
                                   CgroupFiles{"/sys/fs/cgroup/memory/memory.limit_in_bytes",
                                               "/sys/fs/cgroup/memory/memory.usage_in_bytes"}}) {
    uint64_t limit = 0, usage = 0;
    if (std::ifstream(files.limit) >> limit && std::ifstream(files.usage) >> usage && limit > usage &&
        limit - usage < bytes)
      bytes = limit - usage;
  }
  return bytes;
#endif
}

}  // namespace tarvelin
