// How long a run takes to stop after the cancel flag is set, at several moments of a long row, in both modes.
//
//   bench_cancel [max n = 28] [threads = 0 (all cores)]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "run/run_engine.h"
#include "support/memory_workbook.h"

namespace {

using namespace tarvelin;
using Clock = std::chrono::steady_clock;

// The gaps between two progress reports, the longest of which bounds the cancel latency.
class GapSink : public ProgressSink {
 public:
  // Keeps the longest time between two neighbouring reports: reports 3, 5 and 12 ms after start()
  // give gaps of 3, 2 and 7 ms, so longest is 7. The stretch from the last report to the end of
  // the run is not counted.
  void report(const Progress&) override {
    auto now = Clock::now();
    double gap = std::chrono::duration<double, std::milli>(now - last_).count();
    if (gap > longest) longest = gap;
    last_ = now;
  }
  // Called just before the run, so that the time since the sink was constructed does not count as
  // the first gap.
  void start() { last_ = Clock::now(); }
  double longest = 0;

 private:
  Clock::time_point last_ = Clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  const int maxN = argc > 1 ? std::atoi(argv[1]) : 28;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
  std::printf(
      "| n | mode | cancel after, ms | stopped within, ms | longest gap between polls, ms "
      "|\n|---|---|---|---|---|\n");
  for (int n = 20; n <= maxN; n += 2) {
    std::vector<double> row(n);
    // The values rise strictly with i (100, 117.31, 134.64, ...), so no two are equal.
    for (int i = 0; i < n; ++i) row[i] = 100 + i * 17.3 + i * i * 0.01;
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({row});
    for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy}) {
      for (int after : {5, 50, 300}) {
        RunSettings settings;
        settings.mode = mode;
        settings.shuntFlag = mode == Mode::kAccuracy;
        settings.threads = threads;
        LineList lines;
        GapSink sink;
        std::atomic<bool> cancel{false};
        Clock::time_point setAt;
        // The delay counts from the start of this thread, slightly before the run begins. The time
        // is taken before the flag is set, so the measured latency cannot come out too short.
        std::thread canceller([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(after));
          setAt = Clock::now();
          cancel = true;
        });
        sink.start();
        RunOutcome outcome = runCheck(book, settings, lines, sink, cancel);
        // Taken before the join, which may still wait for the sleep when the run finished first.
        Clock::time_point end = Clock::now();
        // The join must come before setAt is read: it orders the other thread's write before that
        // read.
        canceller.join();
        // -1 marks a run that ended before the flag took effect, for which there is no latency to
        // show.
        double stopped = outcome.kind == RunOutcome::Kind::kCancelled
                             ? std::chrono::duration<double, std::milli>(end - setAt).count()
                             : -1;
        std::printf("| %d | %s | %d | %s | %.1f |\n", n, mode == Mode::kCheckRows ? "check rows" : "accuracy",
                    after, stopped < 0 ? "finished first" : std::to_string(stopped).substr(0, 5).c_str(),
                    sink.longest);
      }
    }
  }
}
