// The series search: exact branch and bound for small spaces (series_enumeration.cpp), round-based local
// search with restarts for large ones (local_search.cpp), both pruned by the evaluator's bound and both
// independent of the number of threads. Here: the entry points, the watch over the budget, and what both
// parts share: one design for all its scaled copies, the examination of a row, the offer to the best rows.
#include "suggest/series_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "check/parallel.h"
#include "check/progress.h"
#include "suggest/search_state.h"

namespace tarvelin {
namespace search {

// How often the watch over a search looks at the clock and the cancel flag: a stop comes this late at most,
// plus the evaluations' own polling interval.
constexpr auto kWatchInterval = std::chrono::milliseconds(10);

// A helper thread raises search_.stop_, the flag examine() hands to the evaluations, once the
// search is cancelled or end_ has passed. mutex_ guards end_ and done_, and the thread gives it up
// just while it waits. The object must not outlive the Search it refers to.
class Search::Watch {
 public:
  explicit Watch(Search& search) : search_(search), end_(search.deadline_) {
    // Started in the body, when the mutex, the condition and done_ exist for the thread to use. If
    // it cannot start, thread_ stays empty and the destructor has nothing to join.
    try {
      thread_ = startThread([this] { watch(); });
    } catch (...) {
    }
  }
  ~Watch() {
    {
      // done_ changes under the lock, so the thread either sees it at its next check or is already
      // waiting and gets the notification. Without the lock the wake could fall between check and
      // wait and cost a whole interval.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // The evaluations stop at `end` from now on (the end of a phase of the budget), and may go on when that
  // lies ahead and nothing stopped the search.
  void endPhaseAt(Clock::time_point end) {
    // Held over both the new end and the clearing of the flag: otherwise watch() could raise the
    // flag for the old end just after it was lowered.
    std::lock_guard<std::mutex> lock(mutex_);
    end_ = end;
    if (!search_.cancel_.load() && Clock::now() < end_) search_.stop_.store(false);
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      // The flag is only raised here; lowering it is left to endPhaseAt(). A spurious wake does no
      // harm, it merely repeats this check early.
      if (search_.cancel_.load(std::memory_order_relaxed) || Clock::now() >= end_) search_.stop_.store(true);
      wake_.wait_for(lock, kWatchInterval);
    }
  }

  Search& search_;
  Clock::time_point end_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// Control runs from the seeds through the enumeration to the local search, each step under its own
// end of the budget, and every path ends in finish(). An n outside the allowed range or above m_
// skips the search altogether.
SearchResult Search::run() {
  if (n_ < kMinSuggestConductors || n_ > m_) return finish();
  if (!settings_.candidates.empty()) {
    // The middle is taken between logarithms, so it is the geometric one: for 100 and 10000 it is
    // log 1000. An unset range falls back to the ends of the candidates.
    const double low = settings_.rangeLow > 0 ? settings_.rangeLow : settings_.candidates.front();
    const double high = settings_.rangeHigh > 0 ? settings_.rangeHigh : settings_.candidates.back();
    logMiddle_ = 0.5 * (std::log(low) + std::log(high));
  }
  try {
    if (cancel_.load()) throw RunCancelled{};
    // Declared before the pool and so destroyed after it: the watch is still running while the
    // pool's destructor does its work, also when an exception leaves the block.
    Watch watch(*this);
    WorkerPool pool(outerThreads());
    pool_ = &pool;
    bool enumerate = combinations(m_, n_, settings_.exhaustiveLimit) <= settings_.exhaustiveLimit;
    if (enumerate && seedRows()) {
      // The share counts from the start: the ladders it begins with are the local search's too.
      const double share = std::clamp(settings_.enumerationShare, 0.0, 1.0);
      // One value goes to both phaseEnd_, which poll() reads, and the watch. With 10 s and a share
      // of 0.5 the phase ends 5 s after start_; if the seeds already took 6 s, it ends now instead
      // of in the past.
      watch.endPhaseAt(
          phaseEnd_ =
              std::max(Clock::now(), start_ + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(settings_.seconds * share))));
      exhaustive_ = branchAndBound();
      // Back to the full deadline. This also lowers the stop flag raised at the end of the phase,
      // which would otherwise halt the evaluations of the local search at once.
      watch.endPhaseAt(phaseEnd_ = deadline_);
    }
    if (!exhaustive_ && Clock::now() < deadline_) localSearch();
    pool_ = nullptr;
  } catch (const RunCancelled&) {
    // A cancelled search cannot claim the optimum, however far it got; the rows kept so far still
    // go out through finish().
    stoppedEarly_ = true;
    exhaustive_ = false;
  }
  return finish();
}

// Follows the index tables one decade at a time in each direction until some value has no
// counterpart. With candidates 1, 2, 10, 20, 100, 200 the row {2, 3} gives {0, 1}, {2, 3}, {4, 5}:
// ascending in scale, the row itself included.
std::vector<Indices> Search::scaledCopies(const Indices& row) const {
  std::vector<Indices> below, above;
  for (const std::vector<int>* step : {&decades_.down, &decades_.up}) {
    std::vector<Indices>& into = step == &decades_.down ? below : above;
    Indices at = row;
    for (;;) {
      bool whole = true;
      for (int& i : at) {
        i = (*step)[i];
        if (i < 0) {
          whole = false;
          break;
        }
      }
      // A shift that breaks off leaves `at` half moved; it is dropped here and not stored.
      if (!whole) break;
      into.push_back(at);
    }
  }
  // The smaller copies were collected nearest first, so they are turned round to ascend.
  std::reverse(below.begin(), below.end());
  below.push_back(row);
  below.insert(below.end(), above.begin(), above.end());
  return below;
}

// Picks the copy nearest the range's geometric middle; `copies`, if given, receives the number of
// the others. A later copy must be nearer by more than 1e-12, so rounding cannot decide a tie and
// the smaller scale wins. For a range of 100 to 100000 (middle about 3162), {500, 2000} and {5000,
// 20000} lie equally far off, and the first is taken.
Indices Search::representative(const Indices& row, int* copies) const {
  std::vector<Indices> all = scaledCopies(row);
  if (copies) *copies = static_cast<int>(all.size()) - 1;
  size_t best = 0;
  for (size_t k = 1; k < all.size(); ++k)
    if (offCentre(settings_.candidates, all[k], logMiddle_) <
        offCentre(settings_.candidates, all[best], logMiddle_) - 1e-12)
      best = k;
  return all[best];
}

// The values must come from the candidates: the binary search returns the first candidate not
// below v, and one past the end for a v above them all.
Indices Search::indicesOf(const std::vector<double>& values) const {
  Indices row;
  for (double v : values)
    row.push_back(
        static_cast<int>(std::lower_bound(settings_.candidates.begin(), settings_.candidates.end(), v) -
                         settings_.candidates.begin()));
  return row;
}

// Gives the answer of representative(row) == row without building the copies. The two must keep
// the same order and the same 1e-12, or a design could be skipped at every scale or taken at two.
bool Search::isRepresentative(const Indices& row) const {
  constexpr int kMost = 64;  // copies kept on the stack; a list spanning more decades takes the long way
  double below[kMost], above[kMost];
  int belowCount = 0, aboveCount = 0;
  const std::vector<double>& c = settings_.candidates;
  int at[kMaxSuggestConductors];
  const int n = static_cast<int>(row.size());
  if (n > kMaxSuggestConductors) return representative(row) == row;
  for (const std::vector<int>* step : {&decades_.down, &decades_.up}) {
    double* offs = step == &decades_.down ? below : above;
    int& count = step == &decades_.down ? belowCount : aboveCount;
    std::copy(row.begin(), row.end(), at);
    for (;;) {
      bool whole = true;
      for (int i = 0; i < n && whole; ++i) whole = (at[i] = (*step)[at[i]]) >= 0;
      if (!whole) break;
      if (count == kMost) return representative(row) == row;
      // Rows ascend, so the first and last value give the middle. The distances are stored outward
      // from the row, nearest copy first.
      offs[count++] = std::abs(0.5 * (std::log(c[at[0]]) + std::log(c[at[n - 1]])) - logMiddle_);
    }
  }
  // As representative(): the copies ascending in scale, the first of the smallest distance.
  double best = belowCount > 0 ? below[belowCount - 1] : offCentre(c, row, logMiddle_);
  // Walks from the smallest scale up towards the row, the reverse of the order of storing, to
  // repeat the scan of representative().
  for (int k = belowCount - 2; k >= 0; --k)
    if (below[k] < best - 1e-12) best = below[k];
  const double own = offCentre(c, row, logMiddle_);
  // Ties go to the smaller scale: at a distance of 0.2 both below and here the row loses, while an
  // equal copy above does not displace it.
  if (belowCount > 0 && !(own < best - 1e-12)) return false;
  for (int k = 0; k < aboveCount; ++k)
    if (above[k] < own - 1e-12) return false;
  return true;
}

void Search::report(bool force) {
  if (!progress_) return;
  auto now = Clock::now();
  // At most one report per 100 ms, unless forced, so poll() can call this as often as it likes.
  if (!force && now - lastReport_ < std::chrono::milliseconds(100)) return;
  lastReport_ = now;
  SearchProgress p;
  p.elapsedSeconds = elapsed();
  p.budgetSeconds = settings_.seconds;
  p.evaluations = screened_.load();
  p.analyses = analyses_.load();
  p.rounds = rounds_;
  // The threads of the enumeration offer rows meanwhile.
  const KeptRows::Standing standing = kept_.standing();
  p.bestResistorTolerance = standing.bestResistorTolerance;
  p.secondsToBest = standing.secondsToBest;
  progress_(p);
}

// Cancellation is tested first, so a search both cancelled and out of time ends as cancelled. With
// `budgeted` false the end of the phase is ignored.
void Search::poll(bool budgeted) {
  if (cancel_.load(std::memory_order_relaxed)) throw RunCancelled{};
  if (budgeted && Clock::now() >= phaseEnd_) throw BudgetSpent{};
  report(false);
}

void Search::offer(SuggestedRow row, const Indices& indices, const Entry& entry) {
  // Called for the count alone; the row is offered at the scale it came in.
  representative(indices, &row.scaledCopies);
  kept_.offer(row, indices, entry);
}

void Search::onThreads(int64_t chunks, const std::function<void(int64_t)>& body) {
  // pool_ points to a local of run(), so this works only while the phases are running.
  pool_->run(chunks, body, [&](int64_t) { poll(true); });
}

// Goes from the cheap to the costly: the cache, then the screen, then the full analysis if
// needsFigures() asks for it against `bar` and `keep`. The result is stored last, so an evaluation
// that throws leaves no partial entry behind.
Search::Examined Search::examine(const Indices& indices, double bar, double keep, int64_t round) {
  const std::optional<RowCache::Found> cached = cache_.find(indices, round);
  Entry entry;
  if (cached) {
    // As the row stood before this round.
    entry = cached->figuredIn ? Entry{false, cached->entry.screen, {}, 0} : cached->entry;
    if (!needsFigures(entry, bar, keep)) return {entry};
    if (cached->entry.evaluated) return {cached->entry};
  }
  SilentProgress sink;  // the search reports its own progress
  // Polls stop_ and not cancel_, since the watch raises it both for a cancel and for the end of a
  // phase.
  WorkPoll poll(sink, stop_, innerThreads());
  const std::vector<double> values = valuesOf(settings_.candidates, indices);
  if (!cached) entry.screen = evaluator_.screen(values, poll);
  if (needsFigures(entry, bar, keep)) figure(entry, values, poll);
  const RowCache::Stored stored = cache_.store(indices, entry, round);
  // Counted by what store() reports, not by the work done here.
  if (stored.fresh) screened_.fetch_add(1, std::memory_order_relaxed);
  if (stored.analysed) analyses_.fetch_add(1, std::memory_order_relaxed);
  return {entry, stored.analysed};
}

void Search::figure(Entry& entry, const std::vector<double>& values, WorkPoll& poll) const {
  entry.result = evaluator_.evaluate(values, poll);
  // Only rows without any tolerance are ranked by this margin, so the others are spared the work.
  // A margin the screen already knows exactly is reused.
  if (rankedFigures(entry.result).maxResistorTolerance == 0)
    entry.exactMargin =
        known(entry) ? entry.screen.marginBound : evaluator_.exactMargin(values, entry.result, poll);
  entry.evaluated = true;
}

SuggestedRow Search::suggested(const Indices& row, const Entry& entry) const {
  // scaledCopies is still 0 here; offer() fills it in.
  SuggestedRow result{valuesOf(settings_.candidates, row), entry.result};
  result.exactMargin = entry.exactMargin;
  return result;
}

SearchResult Search::finish() {
  SearchResult result;
  result.rows = kept_.rows();
  result.exhaustive = exhaustive_;
  result.stoppedEarly = stoppedEarly_;
  if (!stoppedEarly_ && !kept_.empty() && !kept_.rows().front().figures().suitable) {
    SilentProgress sink;
    // Polls cancel_ here: stop_ may already be up because the budget is spent, which would end
    // this step at once.
    WorkPoll poll(sink, cancel_, threads_);
    try {
      result.change = evaluator_.suitabilityChange(kept_.rows().front().values, poll);
    } catch (const RunCancelled&) {
      // Only the advice is lost; the rows already copied stay in the result.
      result.stoppedEarly = true;
    }
  }
  result.evaluations = screened_.load();
  result.analyses = analyses_.load();
  result.rounds = rounds_;
  result.secondsToBest = kept_.secondsToBest();
  result.elapsedSeconds = elapsed();
  // Forced, so the last counts are reported even within 100 ms of the previous report.
  report(true);
  return result;
}

}  // namespace search

using namespace search;

RankedFigures rankedFigures(const RowResult& result) {
  if (const AdcResult* adc = std::get_if<AdcResult>(&result))
    return RankedFigures{adc->maxResistorTolerance, 0, adc->minMarginLsb, adc->suitable};
  const ToleranceResult& volts = std::get<ToleranceResult>(result);
  return RankedFigures{volts.maxResistorTolerance, volts.maxAnalyserError, volts.minMargin, volts.suitable};
}

bool ranksBefore(const SuggestedRow& a, const SuggestedRow& b) {
  const RankedFigures fa = a.figures(), fb = b.figures();
  if (fa.maxResistorTolerance != fb.maxResistorTolerance)
    return fa.maxResistorTolerance > fb.maxResistorTolerance;
  // Rows with a tolerance carry no computed exact margin, so it is compared only at 0. The
  // comparisons are exact on purpose: a tolerance in them would break the transitivity that
  // sorting needs.
  if (fa.maxResistorTolerance == 0 && a.exactMargin != b.exactMargin) return a.exactMargin > b.exactMargin;
  if (fa.maxAnalyserError != fb.maxAnalyserError) return fa.maxAnalyserError > fb.maxAnalyserError;
  if (fa.margin != fb.margin) return fa.margin > fb.margin;
  return a.values < b.values;
}

SearchResult searchSeries(const SearchSettings& settings, const RowEvaluator& evaluator,
                          const std::atomic<bool>& cancel, const SearchProgressSink& progress) {
  return Search(settings, evaluator, cancel, progress).run();
}

LargestSearch searchLargestConductors(SearchSettings settings, const RowEvaluator& evaluator,
                                      const std::atomic<bool>& cancel,
                                      const std::function<void(int n, const SearchProgress&)>& progress) {
  LargestSearch found;
  // If the first n already exceeds this, the loop does not run and the result stays empty with
  // both counts 0.
  const int last = std::min(kMaxSuggestConductors, static_cast<int>(settings.candidates.size()));
  for (int n = std::max(kMinSuggestConductors, settings.conductors); n <= last; ++n) {
    settings.conductors = n;
    SearchResult result = searchSeries(settings, evaluator, cancel, [&](const SearchProgress& p) {
      if (progress) progress(n, p);
    });
    // Read before the result is moved away below.
    const bool suitable = !result.rows.empty() && result.rows.front().figures().suitable;
    if (result.stoppedEarly) {
      // The rows of this n only when they say more than those of the last n found suitable.
      found.stoppedEarly = true;
      if (suitable || found.conductors == 0) {
        found.conductors = n;
        found.result = std::move(result);
        if (suitable) found.largest = n;
      }
      break;
    }
    // conductors == 0 means nothing is stored yet, so the first n is kept even when unsuitable. If
    // 2 and 3 suit and 4 does not, the rows of 3 remain and `largest` is 3.
    if (suitable || found.conductors == 0) {
      found.conductors = n;
      found.result = std::move(result);
    }
    if (!suitable) break;
    found.largest = n;
  }
  return found;
}

std::vector<double> binaryWeightedRow(const std::vector<double>& candidates, int conductors) {
  if (conductors < 1 || static_cast<int>(candidates.size()) < conductors) return {};
  // The ratio that reaches the largest candidate in n - 1 steps. For 100 to 800 and 5 values it is
  // about 1.68, below 2, and is used; for 100 to 3200 it is about 2.38, and 2 is used. A single
  // value has no steps, and the division by zero is avoided.
  const double span =
      conductors > 1 ? std::pow(candidates.back() / candidates.front(), 1.0 / (conductors - 1)) : 2;
  return valuesOf(candidates, ladder(candidates, conductors, candidates.front(), std::min(2.0, span)));
}

}  // namespace tarvelin
