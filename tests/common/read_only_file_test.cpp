// Why a file cannot be opened, in the program's own Russian words for the usual causes.
#include "common/read_only_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
TEST(ReadOnlyFile, UsualOpenFailuresHaveRussianReasons) {
  // The folder's name is the same in each run, so what a broken-off run left is cleared first;
  // create_symlink and bind fail on names that exist.
  const fs::path dir = fs::temp_directory_path() / "tarvelin_read_only_file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "table.csv") << "100\n";
  fs::create_symlink("loop_b", dir / "loop_a");
  fs::create_symlink("loop_a", dir / "loop_b");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir / "socket").string();
  // At most size - 1 characters are copied into the zeroed address, so the path keeps its closing
  // zero.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  // bind alone makes the socket's file; nothing has to listen on it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir / "missing.csv").string(), "файл не найден"},
      {(dir / "loop_a").string(), "в пути слишком много символических ссылок"},
      {(dir / (std::string(300, 'x') + ".csv")).string(), "слишком длинное имя файла"},
      {(dir / "table.csv" / "inner.csv").string(), "часть пути к файлу не является папкой"},
      {socketPath, "это не обычный файл"},
      {dir.string(), "это не обычный файл"},
  };
  for (const Case& c : cases) {
    ReadOnlyFile file(c.path);
    EXPECT_FALSE(file.isOpen()) << c.path;
    EXPECT_EQ(file.reason(), c.reason) << c.path;
  }

  // No descriptor left to open the file with.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The limit is one above the highest number allowed. If 0 to 3 are taken, dup gives 4, and a
  // limit of 4 leaves no number for the next open. The hard limit is kept, so the soft one can be
  // raised again.
  const rlimit low{static_cast<rlim_t>(dup(0)), limit.rlim_max};  // the lowest free descriptor number
  close(static_cast<int>(low.rlim_cur));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::string reason;
  {
    // The reason is copied out and checked after the limit is restored, so the test's own
    // reporting does not run short of descriptors.
    ReadOnlyFile file((dir / "table.csv").string());
    reason = file.reason();
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(reason, "открыто слишком много файлов");

  close(sock);
  fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace tarvelin
