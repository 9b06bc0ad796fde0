// The memory query on fake /proc and /sys trees: the tightest limit of the process's group and its parents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/system_memory_testing.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// The 64-bit one keeps the products in 64 bits: 3000 * kMiB is above what a signed 32-bit number
// holds.
constexpr uint64_t kMiB = uint64_t{1} << 20;

// One fake tree and the number of bytes the query must find in it.
struct MemoryCase {
  const char* what;
  std::map<std::string, std::string> files;  // path under the root → content
  uint64_t expected;
};

TEST(SystemMemory, TightestGroupLimitOfTheProcess) {
  const std::string meminfo = "MemTotal: 8388608 kB\nMemAvailable:    2097152 kB\n";  // 2 GiB available
  const std::string v1 = "sys/fs/cgroup/memory/";
  // 2^63 - 4096, which version 1 groups show when no limit is set. Usage beside it must not lower
  // the result.
  const std::string unlimited = "9223372036854771712";
  // Each group leaves its limit less its usage, and the least of these and MemAvailable is
  // expected. With the tighter parent, the child leaves 500 - 10 = 490 MiB and the parent 300 -
  // 250 = 50, so 50 is the answer. Usage above the limit, 120 of 100 MiB, gives 1 and not a
  // wrapped difference; 0 is kept for a tree without any figure.
  const MemoryCase cases[] = {
      {"no groups", {{"proc/meminfo", meminfo}}, 2048 * kMiB},
      {"v1 limit on the process's own nested group",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "4:memory:/jobs/job7\n3:cpuset:/\n0::/\n"},
        {v1 + "memory.limit_in_bytes", unlimited},
        {v1 + "memory.usage_in_bytes", std::to_string(3000 * kMiB)},
        {v1 + "jobs/memory.limit_in_bytes", unlimited},
        {v1 + "jobs/memory.usage_in_bytes", std::to_string(900 * kMiB)},
        {v1 + "jobs/job7/memory.limit_in_bytes", std::to_string(500 * kMiB)},
        {v1 + "jobs/job7/memory.usage_in_bytes", std::to_string(100 * kMiB)}},
       400 * kMiB},
      {"v1 parent tighter than the child",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "2:cpu,memory:/jobs/job7\n"},
        {v1 + "jobs/memory.limit_in_bytes", std::to_string(300 * kMiB)},
        {v1 + "jobs/memory.usage_in_bytes", std::to_string(250 * kMiB)},
        {v1 + "jobs/job7/memory.limit_in_bytes", std::to_string(500 * kMiB)},
        {v1 + "jobs/job7/memory.usage_in_bytes", std::to_string(10 * kMiB)}},
       50 * kMiB},
      {"v2 limit on a parent, none on the group",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/user.slice/app\n"},
        {"sys/fs/cgroup/user.slice/app/memory.max", "max\n"},
        {"sys/fs/cgroup/user.slice/app/memory.current", "1048576\n"},
        {"sys/fs/cgroup/user.slice/memory.max", std::to_string(200 * kMiB) + "\n"},
        {"sys/fs/cgroup/user.slice/memory.current", std::to_string(50 * kMiB) + "\n"}},
       150 * kMiB},
      {"group outside the mount: the mount root's limit",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "4:memory:/docker/abc\n"},
        {v1 + "memory.limit_in_bytes", std::to_string(700 * kMiB)},
        {v1 + "memory.usage_in_bytes", std::to_string(200 * kMiB)}},
       500 * kMiB},
      {"limit used up",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/a\n"},
        {"sys/fs/cgroup/a/memory.max", std::to_string(100 * kMiB)},
        {"sys/fs/cgroup/a/memory.current", std::to_string(120 * kMiB)}},
       1},
      {"no figure from the kernel", {{"proc/self/cgroup", "0::/\n"}}, 0},
  };
  const fs::path root = fs::temp_directory_path() / "tarvelin_system_memory";
  for (const MemoryCase& c : cases) {
    // Each case starts from an empty tree: a meminfo left by an earlier one would give the last
    // case 2048 MiB where 0 is expected.
    fs::remove_all(root);
    for (const auto& [path, content] : c.files) {
      // The paths have no leading slash, since joining a full path would drop the root and point
      // at the real system files.
      fs::create_directories((root / path).parent_path());
      std::ofstream(root / path) << content;
    }
    EXPECT_EQ(availableMemoryBytesUnder(root.string()), c.expected) << c.what;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tarvelin
