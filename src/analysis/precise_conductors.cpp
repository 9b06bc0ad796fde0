// The search of the fewest precise conductors and its bound.
#include "analysis/precise_conductors.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>

#include "analysis/path_ends.h"
#include "check/parallel.h"

namespace tarvelin {

namespace {

// The bound's sums are a few additions of positive terms each (relative error below 1e-14 for any row): a
// pair fails it only beyond this, so that rounding never rules out a mask the analysis would accept.
constexpr double kBoundSlack = 1e-12;

uint32_t allOf(int n) {
  return n >= 32 ? ~uint32_t{0} : (uint32_t{1} << n) - 1;
}

// The next mask of as many bits (Gosper's hack); past the last of `n` bits it exceeds allOf(n).
uint64_t nextOfCount(uint64_t mask) {
  const uint64_t lowest = mask & (~mask + 1);
  const uint64_t ripple = mask + lowest;
  return ripple | (((mask ^ ripple) >> 2) / lowest);
}

// For every set X of conductors: whether some known rule-out set (a set a suiting mask must meet) lies
// within X, so that a mask whose complement is X meets none of them and is ruled out.
class RuledOut {
 public:
  explicit RuledOut(int n) : n_(n), core_(size_t{1} << n, 0), within_(size_t{1} << n, 0) {}
  void add(uint32_t core) { core_[core] = 1; }
  // Closes the marks over supersets; call after adding, before asking.
  void close() {
    within_ = core_;
    for (int b = 0; b < n_; ++b)
      for (size_t x = 0; x < within_.size(); ++x)
        if (x >> b & 1u) within_[x] |= within_[x ^ (size_t{1} << b)];
  }
  bool rulesOut(uint32_t mask) const { return within_[allOf(n_) & ~mask] != 0; }

 private:
  int n_;
  std::vector<uint8_t> core_, within_;
};

// A poll that reports nothing and is never cancelled, for tries on the search's threads.
class QuietPoll {
 public:
  explicit QuietPoll(int threads) : poll_(sink_, never_, threads) {}
  WorkPoll& poll() { return poll_; }

 private:
  SilentProgress sink_;
  std::atomic<bool> never_{false};
  WorkPoll poll_;
};

// The best choice found from every conductor precise: each conductor in turn left standard where the row
// still suits, so that none of the chosen ones can be left out.
uint32_t leaveOut(int n, const PreciseBound& bound, const PreciseEvaluator& evaluator, WorkPoll& poll) {
  uint32_t chosen = allOf(n);
  for (int b = n - 1; b >= 0; --b) {
    poll(Progress{Progress::Stage::kToleranceRow, 0, 0, n - 1 - b, n});
    const uint32_t fewer = chosen & ~(uint32_t{1} << b);
    if (bound.failingPair(fewer) == 0 && evaluator.trial(fewer, poll).suitable) chosen = fewer;
  }
  return chosen;
}

}  // namespace

PreciseBound::PreciseBound(const std::vector<double>& row, const ToleranceSettings& settings, double spread)
    : n_(static_cast<int>(row.size())) {
  const double kLo = (1 - settings.shuntTolerance) * (1 - settings.shuntDrift());
  const double kHi = (1 + settings.shuntTolerance) * (1 + settings.shuntDrift());
  limit_ = kHi * spread / kLo * (1 - kBoundSlack);
  // A row too long for the search by count gets no bound: its tables would not be small.
  if (row.size() > kPreciseFewestMaxValues || !settings.preciseTolerance) {
    n_ = 0;
    return;
  }
  const double tolerance[2] = {settings.resistorTolerance, *settings.preciseTolerance};
  for (int c = 0; c < 2; ++c)
    for (const double r : row) {
      lo_[c].push_back(1 / lowerEnd(r, tolerance[c], settings));
      hi_[c].push_back(1 / upperEnd(r, tolerance[c], settings));
    }
  const size_t count = size_t{1} << n_;
  std::vector<double> conductance;
  for (const double x : middleRow(row, settings)) conductance.push_back(1 / x);
  const std::vector<double> middle = subsetSums(conductance, 0, n_);
  order_.resize(count - 1);
  std::iota(order_.begin(), order_.end(), uint32_t{1});
  // Descending resistance: ascending conductance.
  std::stable_sort(order_.begin(), order_.end(),
                   [&](uint32_t a, uint32_t b) { return middle[a] < middle[b]; });
}

template <typename Visit>
void PreciseBound::visitFailing(uint32_t mask, Visit visit) const {
  if (n_ == 0) return;
  const size_t count = size_t{1} << n_;
  thread_local std::vector<double> lo, hi;
  lo.assign(count, 0);
  hi.assign(count, 0);
  for (size_t m = 1; m < count; ++m) {
    const int b = std::countr_zero(m);
    const int c = mask >> b & 1u;
    lo[m] = lo[m & (m - 1)] + lo_[c][b];
    hi[m] = hi[m & (m - 1)] + hi_[c][b];
  }
  // a reads below b: kLo / lo(a) > kHi spread / hi(b), i.e. hi(b) > limit lo(a).
  for (size_t i = 0; i + 1 < order_.size(); ++i) {
    const uint32_t a = order_[i], b = order_[i + 1];
    if (!(hi[b] > limit_ * lo[a]) && !visit(a | b)) return;
  }
}

uint32_t PreciseBound::failingPair(uint32_t mask) const {
  uint32_t failing = 0;
  visitFailing(mask, [&](uint32_t pair) {
    failing = pair;
    return false;
  });
  return failing;
}

std::vector<uint32_t> PreciseBound::failingPairs(uint32_t mask) const {
  std::vector<uint32_t> pairs;
  visitFailing(mask, [&](uint32_t pair) {
    pairs.push_back(pair);
    return true;
  });
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

PreciseChoice findPreciseConductors(const std::vector<double>& row, const PreciseBound& bound,
                                    const PreciseEvaluator& evaluator, WorkPoll& poll) {
  const int n = static_cast<int>(row.size());
  const uint32_t all = allOf(n);
  QuietPoll quiet(1);
  auto tryMask = [&](uint32_t mask, WorkPoll& tryPoll) {
    return bound.failingPair(mask) == 0 ? evaluator.trial(mask, tryPoll) : PreciseTrial{};
  };
  // The long row's tries run one at a time, each on every thread, and report as the analysis does.
  WorkPoll& single = row.size() > kPreciseFewestMaxValues ? poll : quiet.poll();
  poll(Progress{Progress::Stage::kToleranceRow, 0, 0, 0, 2});
  if (tryMask(0, single).suitable) return PreciseChoice{PreciseChoice::Outcome::kNotNeeded, 0, true};
  poll(Progress{Progress::Stage::kToleranceRow, 0, 0, 1, 2});
  if (!tryMask(all, single).suitable) return PreciseChoice{PreciseChoice::Outcome::kUnsuitable, all, true};
  if (row.size() > kPreciseFewestMaxValues) {
    const uint32_t chosen = leaveOut(n, bound, evaluator, poll);
    // With the row's class alone failing, one conductor is the fewest there can be.
    return PreciseChoice{PreciseChoice::Outcome::kNeeded, chosen, std::popcount(chosen) == 1};
  }
  // Every pair failing the bound with all conductors standard needs one of its own conductors precise.
  RuledOut ruledOut(n);
  for (const uint32_t pair : bound.failingPairs(0)) ruledOut.add(pair);
  ruledOut.close();
  std::vector<uint32_t> candidates;
  std::vector<PreciseTrial> trials;
  std::vector<uint32_t> cores;
  for (int k = 1; k < n; ++k) {
    candidates.clear();
    for (uint64_t m = (uint64_t{1} << k) - 1; m <= all; m = nextOfCount(m))
      if (!ruledOut.rulesOut(static_cast<uint32_t>(m))) candidates.push_back(static_cast<uint32_t>(m));
    if (candidates.empty()) continue;
    trials.assign(candidates.size(), PreciseTrial{});
    cores.assign(candidates.size(), 0);
    const int64_t total = static_cast<int64_t>(candidates.size());
    parallelChunks(
        total, poll.threads(),
        [&](int64_t i) {
          const uint32_t mask = candidates[static_cast<size_t>(i)];
          if (const uint32_t pair = bound.failingPair(mask)) {
            cores[static_cast<size_t>(i)] = pair & ~mask;
            return;
          }
          QuietPoll own(1);
          trials[static_cast<size_t>(i)] = evaluator.trial(mask, own.poll());
        },
        [&](int64_t done) {
          poll(Progress{Progress::Stage::kToleranceRow, 0, 0, done, total});
        });
    std::optional<size_t> best;
    for (size_t i = 0; i < candidates.size(); ++i)
      if (trials[i].suitable && (!best || trials[i].margin > trials[*best].margin)) best = i;
    if (best) return PreciseChoice{PreciseChoice::Outcome::kNeeded, candidates[*best], true};
    for (const uint32_t core : cores)
      if (core != 0) ruledOut.add(core);
    ruledOut.close();
  }
  return PreciseChoice{PreciseChoice::Outcome::kNeeded, all, true};
}

// The orders of the states of one row, each used by one analysis at a time: taken by a try, given back
// after it, and built when every one built so far is taken.
class AnalysisPreciseEvaluator::Orders {
 public:
  Orders(const std::vector<double>& row, const ToleranceSettings& settings)
      : row_(row), settings_(settings) {}

  // An order for the duration of one analysis.
  class Lease {
   public:
    Lease(Orders& orders, WorkPoll& poll) : orders_(orders), order_(orders.take(poll)) {}
    ~Lease() { orders_.giveBack(std::move(order_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PathEnds& operator*() const { return *order_; }

   private:
    Orders& orders_;
    std::unique_ptr<PathEnds> order_;
  };

 private:
  std::unique_ptr<PathEnds> take(WorkPoll& poll) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<PathEnds> order = std::move(idle_.back());
        idle_.pop_back();
        return order;
      }
    }
    return std::make_unique<PathEnds>(row_, settings_, poll);
  }
  void giveBack(std::unique_ptr<PathEnds> order) {
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(order));
  }

  const std::vector<double>& row_;
  const ToleranceSettings settings_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PathEnds>> idle_;
};

AnalysisPreciseEvaluator::AnalysisPreciseEvaluator(const ConnectionValues& values,
                                                   const std::vector<double>& row,
                                                   const ToleranceSettings& settings,
                                                   const std::optional<AdcSettings>& adc)
    : values_(values),
      row_(row),
      settings_(settings),
      adc_(adc),
      orders_(std::make_unique<Orders>(row, settings)) {
  if (adc_) adc_->findFewestBits = false;  // a try needs the verdict and the margin only
}

AnalysisPreciseEvaluator::~AnalysisPreciseEvaluator() = default;

PreciseTrial AnalysisPreciseEvaluator::trial(uint32_t mask, WorkPoll& poll) const {
  ToleranceSettings settings = settings_;
  settings.preciseConductors = mask;
  if (!needsEnds(settings)) {
    // The plain model's try, once a search: its analysis reads the ordered table and no order.
    if (adc_) {
      const AdcResult result = analyseAdc(values_, row_, settings, *adc_, poll);
      return PreciseTrial{result.suitable, result.minMarginLsb};
    }
    const ToleranceResult result = analyseTolerance(values_, row_, settings, poll);
    return PreciseTrial{result.suitable, result.minMargin};
  }
  const Orders::Lease order(*orders_, poll);
  if (adc_) {
    const AdcVerdict verdict = adcVerdict(values_, settings, *adc_, *order, poll);
    return PreciseTrial{verdict.suitable, verdict.minMarginLsb};
  }
  const ToleranceVerdict verdict = toleranceVerdict(values_, row_, settings, *order, poll);
  return PreciseTrial{verdict.suitable, verdict.margin};
}

ToleranceResult AnalysisPreciseEvaluator::toleranceAt(const ToleranceSettings& settings,
                                                      WorkPoll& poll) const {
  if (!needsEnds(settings)) return analyseTolerance(values_, row_, settings, poll);
  const Orders::Lease order(*orders_, poll);
  return analyseTolerance(values_, row_, settings, *order, poll);
}

AdcResult AnalysisPreciseEvaluator::adcAt(const ToleranceSettings& settings, const AdcSettings& adc,
                                          WorkPoll& poll) const {
  if (!needsEnds(settings)) return analyseAdc(values_, row_, settings, adc, poll);
  const Orders::Lease order(*orders_, poll);
  return analyseAdc(values_, row_, settings, adc, *order, poll);
}

PreciseBound preciseBoundOf(const std::vector<double>& row, const ToleranceSettings& settings, bool adc) {
  const double spread = adc ? 1 : (1 + settings.supplyTolerance) / (1 - settings.supplyTolerance);
  return PreciseBound(row, settings, spread);
}

}  // namespace tarvelin
