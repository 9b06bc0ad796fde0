// Work that cannot poll a cancel flag itself (the ordering of millions of states before an output is
// written), made stoppable for a caller that ends soon after a cancel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "check/parallel.h"
#include "check/work_poll.h"

namespace tarvelin {

// Runs `work` (a callable returning a Result, owning everything it uses) on a thread of its own and waits
// for its result, asking `stop` every 20 ms; an exception of `work` is passed on. Once `stop` says so, throws
// RunCancelled at once and leaves the thread to finish into memory that only it holds, which the end of the
// process reclaims. When no thread can be had, `work` runs here, without a stop.
template <typename Result, typename Work, typename Stop>
Result finishUnlessStopped(Work work, Stop&& stop) {
  struct Job {
    std::optional<Result> result;
    std::exception_ptr error;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
  };
  auto job = std::make_shared<Job>();
  auto shared = std::make_shared<Work>(std::move(work));
  try {
    startThread([job, shared] {
      std::optional<Result> result;
      std::exception_ptr error;
      try {
        result.emplace((*shared)());
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(job->mutex);
      job->result = std::move(result);
      job->error = error;
      job->done = true;
      job->finished.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return (*shared)();
  }
  std::unique_lock<std::mutex> lock(job->mutex);
  while (!job->finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return job->done; }))
    if (stop()) throw RunCancelled{};
  if (job->error) std::rethrow_exception(job->error);
  return std::move(*job->result);
}

}  // namespace tarvelin
