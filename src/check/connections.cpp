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

void setAvailableMemoryForTesting(uint64_t bytes) { memoryForTesting = bytes; }

uint64_t availableMemoryBytes() {
  if (uint64_t forced = memoryForTesting.load()) return forced;
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) return status.ullAvailPhys;
  return 0;
#else
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream in(line.substr(13));
      uint64_t kib = 0;
      in >> kib;
      uint64_t bytes = kib * 1024;
      // A container's own limit may be lower than what the kernel reports for the whole machine.
      for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream limitFile(path);
        std::ifstream usageFile(std::string(path).find("memory.max") != std::string::npos
                                    ? "/sys/fs/cgroup/memory.current"
                                    : "/sys/fs/cgroup/memory/memory.usage_in_bytes");
        uint64_t limit = 0, usage = 0;
        if (limitFile >> limit && usageFile >> usage && limit > usage && limit - usage < bytes) bytes = limit - usage;
      }
      return bytes;
    }
  }
  return 0;
#endif
}

}  // namespace tarvelin
