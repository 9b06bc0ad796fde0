// A bounded set of threads that compute rows handed to them, in any order; the run engine commits the
// results in table order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelin {

class RowWorkers {
 public:
  // Starts up to `threads` workers; fewer (even none) when the system refuses threads.
  explicit RowWorkers(int threads);
  // Drops the jobs not started yet and waits for the running ones.
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  int size() const { return static_cast<int>(threads_.size()); }
  // `job` runs on one of the workers; it must not throw.
  void submit(std::function<void()> job);
  // Returns when a job has finished since the last call, or after `timeout`.
  void waitForAny(std::chrono::milliseconds timeout);

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> queue_;
  long long done_ = 0;
  long long seen_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: the workers start serving while it is filled
};

}  // namespace tarvelin
