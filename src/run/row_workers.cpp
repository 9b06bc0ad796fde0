// The row workers: one queue of jobs under one lock; a job is a whole row, so the lock is taken rarely.
#include "run/row_workers.h"

#include "check/parallel.h"

namespace tarvelin {

RowWorkers::RowWorkers(int threads) {
  threads_ = startThreads(threads, [this] { serve(); });
}

RowWorkers::~RowWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void RowWorkers::submit(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  work_.notify_one();
}

void RowWorkers::waitForAny(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait_for(lock, timeout, [this] { return done_ != seen_; });
  seen_ = done_;
}

void RowWorkers::serve() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++done_;
    }
    finished_.notify_one();
  }
}

}  // namespace tarvelin
