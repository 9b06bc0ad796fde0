// A system that refuses worker threads: while a RefusedThreads lives, only the first `allowed` threads start
// and every later start throws as the system does when it is out of threads.
#pragma once

#include <atomic>
#include <system_error>

#include "check/parallel_testing.h"

namespace tarvelin {

class RefusedThreads {
 public:
  explicit RefusedThreads(int allowed) {
    left() = allowed;
    setThreadStarterForTesting(&start);
  }
  ~RefusedThreads() { setThreadStarterForTesting(nullptr); }
  RefusedThreads(const RefusedThreads&) = delete;
  RefusedThreads& operator=(const RefusedThreads&) = delete;

 private:
  static std::atomic<int>& left() {
    static std::atomic<int> count{0};
    return count;
  }
  static std::thread start(std::function<void()> body) {
    if (left().fetch_sub(1) <= 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  }
};

}  // namespace tarvelin
