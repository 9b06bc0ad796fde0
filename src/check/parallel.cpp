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

namespace {

// How long a helper looks for the next job before it sleeps, and the coordinating thread for the end of a
// run before it waits on the helpers: longer than the gap between two rounds of a search of short rows,
// short against any run that keeps the threads busy.
constexpr auto kLookBeforeSleep = std::chrono::microseconds(300);

}  // namespace

struct WorkerPool::Job {
  int64_t chunks = 0;
  uint64_t generation = 0;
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

bool WorkerPool::awaitJob(uint64_t& seen) {
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
  for (int look = 1; generation_.load() == seen && !ending_.load(std::memory_order_relaxed); ++look) {
    if (look % 16 == 0 && std::chrono::steady_clock::now() >= until) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleeping_;
      wake_.wait(lock, [&] { return ending_.load() || generation_.load() != seen; });
      --sleeping_;
      break;
    }
    std::this_thread::yield();
  }
  if (ending_.load()) return false;
  seen = generation_.load();
  return true;
}

void WorkerPool::serve() {
  uint64_t seen = 0;
  while (awaitJob(seen)) {
    // Counted before the job is read: a run that withdrew its job and then sees no helper counted has no
    // helper left inside it (both are sequentially consistent).
    busy_.fetch_add(1);
    if (Job* job = job_.load()) {
      std::exception_ptr error;
      try {
        for (int64_t c;
             !job->stop.load(std::memory_order_relaxed) && (c = job->next.fetch_add(1)) < job->chunks;) {
          (*job->body)(c);
          job->finished.fetch_add(1);
        }
      } catch (...) {
        error = std::current_exception();
        job->stop.store(true);
      }
      if (error) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!job->error) job->error = error;
      }
    }
    if (busy_.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      idle_.notify_one();
    }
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
    job.generation = generation_.load() + 1;
    job_.store(&job);
    generation_.store(job.generation);
    if (sleeping_ > 0) wake_.notify_all();
  }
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
  // No new helper joins once the job is withdrawn; those inside finish their chunk. Progress and cancel are
  // served meanwhile: for a moment between looks, then between waits.
  job_.store(nullptr);
  auto servePoll = [&] {
    if (ownError) return;
    try {
      poll(job.finished.load(std::memory_order_relaxed));
    } catch (...) {
      ownError = std::current_exception();
      job.stop.store(true);
    }
  };
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
  for (int look = 1; busy_.load() > 0; ++look) {
    if (look % 16 == 0 && std::chrono::steady_clock::now() >= until) break;
    if (look % 16 == 0) servePoll();
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  while (busy_.load() > 0) {
    lock.unlock();
    servePoll();
    lock.lock();
    if (busy_.load() > 0) idle_.wait_for(lock, std::chrono::milliseconds(2));
  }
  const std::exception_ptr helperError = job.error;
  lock.unlock();
  if (ownError) std::rethrow_exception(ownError);
  if (helperError) std::rethrow_exception(helperError);
}

}  // namespace tarvelin
