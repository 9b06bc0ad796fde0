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

}  // namespace tarvelin
