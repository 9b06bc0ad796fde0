// Starting worker threads, through one replaceable starter so that a refused thread can be tried in tests.
#include "check/parallel.h"

#include "check/parallel_testing.h"

namespace tarvelin {

namespace {

std::thread systemStart(std::function<void()> body) {
  return std::thread(std::move(body));
}

std::atomic<ThreadStarter> gStarter{&systemStart};

}  // namespace

void setThreadStarterForTesting(ThreadStarter starter) {
  gStarter.store(starter != nullptr ? starter : &systemStart);
}

std::thread startThread(std::function<void()> body) {
  return gStarter.load()(std::move(body));
}

std::vector<std::thread> startThreads(int count, const std::function<void()>& body) {
  std::vector<std::thread> threads;
  try {
    threads.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int t = 0; t < count; ++t) threads.push_back(startThread(body));
  } catch (...) {
    // The threads started so far do the work.
  }
  return threads;
}

struct WorkerPool::Job {
  int64_t chunks = 0;
  const std::function<void(int64_t)>* body = nullptr;
  std::atomic<int64_t> next{0};
  std::atomic<int64_t> finished{0};
  std::atomic<bool> stop{false};
  std::exception_ptr error;  // the first helper's, under the pool's mutex
};

WorkerPool::WorkerPool(int threads) {
  if (threads > 1) helpers_ = startThreads(threads - 1, [this] { serve(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::serve() {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return ending_ || (job_ != nullptr && generation_ != seen); });
    if (ending_) return;
    seen = generation_;
    Job& job = *job_;
    ++busy_;
    lock.unlock();
    std::exception_ptr error;
    try {
      for (int64_t c;
           !job.stop.load(std::memory_order_relaxed) && (c = job.next.fetch_add(1)) < job.chunks;) {
        (*job.body)(c);
        job.finished.fetch_add(1);
      }
    } catch (...) {
      error = std::current_exception();
      job.stop.store(true);
    }
    lock.lock();
    if (error && !job.error) job.error = error;
    --busy_;
    idle_.notify_one();
  }
}

void WorkerPool::run(int64_t chunks, const std::function<void(int64_t)>& body,
                     const std::function<void(int64_t)>& poll) {
  if (chunks <= 0) return;
  if (helpers_.empty() || chunks == 1) {
    for (int64_t c = 0; c < chunks; ++c) {
      poll(c);
      body(c);
    }
    return;
  }
  poll(0);  // a cancel set before the run stops it before any chunk
  Job job;
  job.chunks = chunks;
  job.body = &body;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    ++generation_;
  }
  wake_.notify_all();
  std::exception_ptr ownError;
  try {
    for (int64_t c; !job.stop.load(std::memory_order_relaxed) && (c = job.next.fetch_add(1)) < chunks;) {
      poll(job.finished.load(std::memory_order_relaxed));
      body(c);
      job.finished.fetch_add(1);
    }
  } catch (...) {
    ownError = std::current_exception();
    job.stop.store(true);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // No new helper joins once the job is withdrawn; those inside finish their chunk. Progress and cancel are
  // served meanwhile.
  job_ = nullptr;
  while (busy_ > 0) {
    if (!ownError) {
      lock.unlock();
      try {
        poll(job.finished.load(std::memory_order_relaxed));
      } catch (...) {
        ownError = std::current_exception();
        job.stop.store(true);
      }
      lock.lock();
    }
    if (busy_ > 0) idle_.wait_for(lock, std::chrono::milliseconds(2));
  }
  lock.unlock();
  if (ownError) std::rethrow_exception(ownError);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace tarvelin
