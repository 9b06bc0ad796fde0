// The mask walk is cut into tasks by the subsets of the highest columns, which threads take in any order;
// each mask is visited exactly once, so claiming target slots by compare-and-swap gives distinct masks.
#include "analysis/connection_masks.h"

#include <atomic>
#include <memory>

#include "check/parallel.h"

namespace tarvelin {

namespace {

// Walks of up to 2^kTaskBits masks are one task: a few milliseconds.
constexpr int kTaskBits = 20;

class MaskSearch {
 public:
  MaskSearch(const std::vector<double>& row, bool shuntFlag, double shunt, const std::vector<double>& targets)
      : shuntFlag_(shuntFlag),
        shunt_(shunt),
        targets_(targets),
        masks_(new std::atomic<uint32_t>[targets.size()]) {
    for (double r : row) inverse_.push_back(1 / r);
    for (size_t t = 0; t < targets_.size(); ++t) masks_[t].store(0, std::memory_order_relaxed);
  }

  std::vector<uint32_t> run(WorkPoll& poll) {
    const int n = static_cast<int>(inverse_.size());
    const int top = n > kTaskBits ? n - kTaskBits : 0;  // columns whose subsets make the tasks
    const int below = n - top;
    const int64_t tasks = int64_t{1} << top;
    auto visit = [this](double sum, uint32_t mask) {
      check(sum, mask);
      return !done();
    };
    parallelChunks(
        tasks, poll.threads(),
        [&](int64_t task) {
          const uint32_t restMask = static_cast<uint32_t>(task) << below;
          double restSum = 0;
          for (int b = n - 1; b >= below; --b)
            if (restMask & (uint32_t{1} << b)) restSum = inverse_[static_cast<size_t>(b)] + restSum;
          if (restMask != 0) check(restSum, restMask);
          if (!done()) detail::walkConnections(inverse_, below, restSum, restMask, visit);
        },
        [&](int64_t finished) {
          poll(Progress{Progress::Stage::kMinuend, 0, 0, finished << below, int64_t{1} << n});
        });
    std::vector<uint32_t> masks;
    for (size_t t = 0; t < targets_.size(); ++t) masks.push_back(masks_[t].load());
    return masks;
  }

 private:
  void check(double sum, uint32_t mask) {
    double value = 1 / sum;
    if (shuntFlag_) value = value + shunt_;
    for (size_t t = 0; t < targets_.size(); ++t) {
      if (value != targets_[t]) continue;
      uint32_t empty = 0;
      if (masks_[t].compare_exchange_strong(empty, mask, std::memory_order_relaxed)) {
        found_.fetch_add(1, std::memory_order_relaxed);
        return;
      }
    }
  }
  bool done() const { return found_.load(std::memory_order_relaxed) == targets_.size(); }

  std::vector<double> inverse_;
  bool shuntFlag_;
  double shunt_;
  const std::vector<double>& targets_;
  std::unique_ptr<std::atomic<uint32_t>[]> masks_;
  std::atomic<size_t> found_{0};
};

}  // namespace

std::vector<uint32_t> findMasks(const std::vector<double>& row, bool shuntFlag, double shunt,
                                const std::vector<double>& targets, WorkPoll& poll) {
  if (targets.empty()) return {};
  return MaskSearch(row, shuntFlag, shunt, targets).run(poll);
}

}  // namespace tarvelin
