// The series search: exact branch and bound for small spaces, round-based local search with restarts for
// large ones, both pruned by the evaluator's bound and both independent of the number of threads.
#include "suggest/series_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "check/parallel.h"
#include "check/progress.h"

namespace tarvelin {
namespace {

using Clock = std::chrono::steady_clock;
using Indices = std::vector<int>;  // ascending indices into the candidates

// Thrown when the time budget is spent, between chunks of a round or from inside an evaluation; the round
// is then dropped whole.
struct BudgetSpent {};

// How often the watch over a search looks at the clock and the cancel flag: a stop comes this late at most,
// plus the evaluations' own polling interval.
constexpr auto kWatchInterval = std::chrono::milliseconds(10);

// A bound below `bar` by this relative margin excludes a row: the analysis finds its tolerance by a search
// of finite precision, so a bound equal to the figure must never exclude it.
constexpr double kBoundSlack = 1e-6;
bool excluded(double bound, double bar) {
  return bound * (1 + kBoundSlack) < bar;
}
// The same for figures of either sign (the local search's objective).
bool below(double bound, double bar) {
  return bound + kBoundSlack * std::abs(bound) < bar;
}

constexpr int kWalkers = 32;  // fixed, so that the search does not depend on the thread count
// The walkers' temperatures, relative to the best figure, from the coldest to the hottest.
constexpr double kColdest = 1e-3, kHottest = 300.0;
constexpr int kRefreshRounds = 50;  // the hottest walker restarts every this many rounds
constexpr int kMoveSteps[] = {1, 2, 3, 5};
constexpr int kKickMax = 6;  // a restart moves a few values by up to this many series steps
// Ladder starts: up to this many bases per ratio, and the best of them for this many walkers.
constexpr int kLadderBases = 64;
constexpr double kLadderRatios[] = {2.0, 1.97, 2.03, 1.94, 2.06};
constexpr int kLadderWalkers = 8;
// The best rows of an enumeration the budget's share ended start this many of the coldest walkers.
constexpr int kFoundWalkers = 8;
// The rows the local search remembers take about this much memory at most: the cache is emptied when its
// entries (each counted with its key, its node and the allocator's overhead) would take more.
constexpr size_t kCacheBytes = size_t{200} << 20;
constexpr int kCacheShards = 64;  // enough that the threads seldom wait for one another's shard

// splitmix64: small, fast, and the same sequence on every platform and standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int below(int limit) { return static_cast<int>(next() % static_cast<uint64_t>(limit)); }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

// C(m, n), saturated: cap + 1 for any count above `cap` (cap itself when cap is the largest count, which
// stands for no limit).
int64_t combinations(int m, int n, int64_t cap) {
  if (n < 0 || n > m) return 0;
  n = std::min(n, m - n);
  double c = 1;
  for (int i = 1; i <= n; ++i) {
    c = c * (m - n + i) / i;
    if (c > static_cast<double>(cap)) return cap < std::numeric_limits<int64_t>::max() ? cap + 1 : cap;
  }
  return static_cast<int64_t>(std::llround(c));
}

// The index of the candidate nearest to `value` on the logarithmic scale.
int nearestIndex(const std::vector<double>& candidates, double value) {
  auto it = std::lower_bound(candidates.begin(), candidates.end(), value);
  if (it == candidates.begin()) return 0;
  if (it == candidates.end()) return static_cast<int>(candidates.size()) - 1;
  int upper = static_cast<int>(it - candidates.begin());
  return std::log(*it / value) < std::log(value / candidates[upper - 1]) ? upper : upper - 1;
}

// Makes the indices distinct and ascending with the fewest moves: collisions are pushed upwards, and the
// top is pushed back down when it runs past the last candidate.
Indices distinctIndices(Indices indices, int m) {
  std::sort(indices.begin(), indices.end());
  const int n = static_cast<int>(indices.size());
  for (int i = 0; i < n; ++i) indices[i] = std::clamp(indices[i], 0, m - 1);
  for (int i = 1; i < n; ++i) indices[i] = std::max(indices[i], indices[i - 1] + 1);
  for (int i = n - 1; i >= 0; --i) indices[i] = std::min(indices[i], m - n + i);
  return indices;
}

// A geometric ladder from `start` with ratio `ratio`, rounded to the candidates.
Indices ladder(const std::vector<double>& candidates, int n, double start, double ratio) {
  Indices indices;
  for (int i = 0; i < n; ++i) indices.push_back(nearestIndex(candidates, start * std::pow(ratio, i)));
  return distinctIndices(indices, static_cast<int>(candidates.size()));
}

std::vector<double> valuesOf(const std::vector<double>& candidates, const Indices& indices) {
  std::vector<double> values;
  values.reserve(indices.size());
  for (int i : indices) values.push_back(candidates[i]);
  return values;
}

struct Entry {
  bool evaluated = false;  // figures known; otherwise only the screen
  RowScreen screen;
  ToleranceResult figures;
  double exactMargin = 0;
};

struct IndicesHash {
  size_t operator()(const Indices& row) const {
    uint64_t h = 0x84222325cbf29ce4ULL;
    for (int i : row) h = (h ^ static_cast<uint64_t>(i)) * 0x100000001b3ULL;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The screened and evaluated rows, shared by the threads of a round: a map per shard, each under its own
// mutex. An entry only ever gains figures, so that its final state after a round is the same whatever order
// the threads stored it in.
class RowCache {
 public:
  explicit RowCache(int conductors) {
    // A node holds the key, the entry, the link and the cached hash; the key's values are a block of their
    // own; the allocator adds about 16 bytes to each block; and each entry has a bucket.
    const size_t node = sizeof(Indices) + sizeof(Entry) + 2 * sizeof(void*) + 16;
    const size_t key = (static_cast<size_t>(std::max(conductors, 1)) * sizeof(int) + 15) / 16 * 16 + 16;
    limit_ = kCacheBytes / (node + key + sizeof(void*));
  }

  std::optional<Entry> find(const Indices& row) {
    Shard& shard = shardOf(row);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto at = shard.rows.find(row);
    if (at == shard.rows.end()) return std::nullopt;
    return at->second;
  }

  struct Stored {
    bool fresh = false;     // the row was not there before
    bool analysed = false;  // the row has figures now and had none before
  };
  // Stores what is known of `row`, unless the cache knows as much already.
  Stored store(const Indices& row, const Entry& entry) {
    Shard& shard = shardOf(row);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto [at, fresh] = shard.rows.try_emplace(row, entry);
    Stored stored{fresh, fresh && entry.evaluated};
    if (fresh) {
      size_.fetch_add(1, std::memory_order_relaxed);
    } else if (!at->second.evaluated && entry.evaluated) {
      at->second = entry;
      stored.analysed = true;
    }
    return stored;
  }

  // Empties the cache when it holds more than its memory allows; between rounds only.
  void trim() {
    if (size_.load() <= limit_) return;
    for (Shard& shard : shards_) {
      std::lock_guard<std::mutex> lock(shard.mutex);
      shard.rows = {};
    }
    size_ = 0;
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::unordered_map<Indices, Entry, IndicesHash> rows;
  };
  Shard& shardOf(const Indices& row) {
    const size_t h = IndicesHash{}(row);
    return shards_[(h >> 7) % kCacheShards];
  }

  Shard shards_[kCacheShards];
  std::atomic<size_t> size_{0};
  size_t limit_ = 0;
};

// The figure the local search ranks rows by: the resistor tolerance, or for rows of none their margin with
// exact resistors (volts, below 0) scaled far below any tolerance, so that both regimes order as
// ranksBefore. Known for evaluated rows and for rows whose screen gives the margin exactly.
bool known(const Entry& entry) {
  return entry.evaluated || (entry.screen.toleranceBound == 0 && entry.screen.marginExact);
}
double objectiveOf(double tolerance, double exactMargin) {
  return tolerance > 0 ? tolerance : std::min(0.0, exactMargin) * 0.01;
}
double objective(const Entry& entry) {
  if (entry.evaluated) return objectiveOf(entry.figures.maxResistorTolerance, entry.exactMargin);
  if (known(entry)) return objectiveOf(0, entry.screen.marginBound);
  return -std::numeric_limits<double>::infinity();
}
// An upper bound of the objective from the screen.
double objectiveBound(const Entry& entry) {
  if (known(entry)) return objective(entry);
  const RowScreen& s = entry.screen;
  return s.toleranceBound > 0 ? s.toleranceBound : objectiveOf(0, s.marginBound);
}

// Candidates equal up to a factor of ten: up[i] is the index of 10 c[i], down[i] that of c[i] / 10, -1 where
// the candidates hold none. A relative difference of 1e-9 is the same value: 47 and 4.7 * 10 differ in the
// last bit.
struct Decades {
  std::vector<int> up, down;
  explicit Decades(const std::vector<double>& c) : up(c.size(), -1), down(c.size(), -1) {
    for (size_t i = 0; i < c.size(); ++i) {
      const double target = c[i] * 10;
      auto it = std::lower_bound(c.begin(), c.end(), target * (1 - 1e-9));
      if (it != c.end() && *it <= target * (1 + 1e-9)) {
        const int j = static_cast<int>(it - c.begin());
        up[i] = j;
        down[j] = static_cast<int>(i);
      }
    }
  }
};

// The distance on the log scale of the row's geometric middle from `middle`.
double offCentre(const std::vector<double>& c, const Indices& row, double logMiddle) {
  return std::abs(0.5 * (std::log(c[row.front()]) + std::log(c[row.back()])) - logMiddle);
}

// The state the rounds share: the evaluated rows, the best rows, the clock.
class Search {
 public:
  Search(const SearchSettings& settings, const RowEvaluator& evaluator, const std::atomic<bool>& cancel,
         const SearchProgressSink& progress)
      : settings_(settings),
        evaluator_(evaluator),
        cancel_(cancel),
        progress_(progress),
        threads_(threadCount(settings.threads)),
        m_(static_cast<int>(settings.candidates.size())),
        n_(settings.conductors),
        count_(std::max(1, settings.count)),
        decades_(settings.candidates),
        start_(Clock::now()),
        deadline_(start_ + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(std::max(0.0, settings.seconds)))),
        phaseEnd_(deadline_),
        ratioBounded_(evaluator.boundOfRatio(2).has_value()),
        cache_(settings.conductors) {}

  SearchResult run() {
    if (n_ < kMinSuggestConductors || n_ > m_) return finish();
    if (!settings_.candidates.empty()) {
      const double low = settings_.rangeLow > 0 ? settings_.rangeLow : settings_.candidates.front();
      const double high = settings_.rangeHigh > 0 ? settings_.rangeHigh : settings_.candidates.back();
      logMiddle_ = 0.5 * (std::log(low) + std::log(high));
    }
    try {
      if (cancel_.load()) throw RunCancelled{};
      Watch watch(*this);
      WorkerPool pool(outerThreads());
      pool_ = &pool;
      bool enumerate = combinations(m_, n_, settings_.exhaustiveLimit) <= settings_.exhaustiveLimit;
      if (enumerate && seedRows()) {
        // The share counts from the start: the ladders it begins with are the local search's too.
        const double share = std::clamp(settings_.enumerationShare, 0.0, 1.0);
        watch.endPhaseAt(
            phaseEnd_ = std::max(Clock::now(),
                                 start_ + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(settings_.seconds * share))));
        exhaustive_ = branchAndBound();
        watch.endPhaseAt(phaseEnd_ = deadline_);
      }
      if (!exhaustive_ && Clock::now() < deadline_) localSearch();
      pool_ = nullptr;
    } catch (const RunCancelled&) {
      stoppedEarly_ = true;
      exhaustive_ = false;
    }
    return finish();
  }

 private:
  // The rows equal to `row` up to a power of ten that the candidates hold, `row` among them; ascending in
  // scale.
  std::vector<Indices> scaledCopies(const Indices& row) const {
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
        if (!whole) break;
        into.push_back(at);
      }
    }
    std::reverse(below.begin(), below.end());
    below.push_back(row);
    below.insert(below.end(), above.begin(), above.end());
    return below;
  }

  // The one row that stands for all scaled copies of `row`: the nearest to the middle of the range, the
  // smaller of two equally near. `copies` gets the number of the others.
  Indices representative(const Indices& row, int* copies = nullptr) const {
    std::vector<Indices> all = scaledCopies(row);
    if (copies) *copies = static_cast<int>(all.size()) - 1;
    size_t best = 0;
    for (size_t k = 1; k < all.size(); ++k)
      if (offCentre(settings_.candidates, all[k], logMiddle_) <
          offCentre(settings_.candidates, all[best], logMiddle_) - 1e-12)
        best = k;
    return all[best];
  }

  // The indices of candidate values (ascending, each one of the candidates).
  Indices indicesOf(const std::vector<double>& values) const {
    Indices row;
    for (double v : values)
      row.push_back(
          static_cast<int>(std::lower_bound(settings_.candidates.begin(), settings_.candidates.end(), v) -
                           settings_.candidates.begin()));
    return row;
  }

  // representative(row) == row, without building the copies: what the enumeration asks of every row.
  bool isRepresentative(const Indices& row) const {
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
        offs[count++] = std::abs(0.5 * (std::log(c[at[0]]) + std::log(c[at[n - 1]])) - logMiddle_);
      }
    }
    // As representative(): the copies ascending in scale, the first of the smallest distance.
    double best = belowCount > 0 ? below[belowCount - 1] : offCentre(c, row, logMiddle_);
    for (int k = belowCount - 2; k >= 0; --k)
      if (below[k] < best - 1e-12) best = below[k];
    const double own = offCentre(c, row, logMiddle_);
    if (belowCount > 0 && !(own < best - 1e-12)) return false;
    for (int k = 0; k < aboveCount; ++k)
      if (above[k] < own - 1e-12) return false;
    return true;
  }

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // Sets stop_ once the budget (or the enumeration's share of it) is spent or the search is cancelled, so
  // that the evaluations, whose polls read stop_, end inside a long row too: the analysis of a row of 30
  // values alone takes longer than most budgets. Without a thread of its own the budget still ends the search
  // between chunks.
  class Watch {
   public:
    explicit Watch(Search& search) : search_(search), end_(search.deadline_) {
      try {
        thread_ = startThread([this] { watch(); });
      } catch (...) {
      }
    }
    ~Watch() {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
      }
      wake_.notify_one();
      if (thread_.joinable()) thread_.join();
    }

    // The evaluations stop at `end` from now on (the end of a phase of the budget), and may go on when that
    // lies ahead and nothing stopped the search.
    void endPhaseAt(Clock::time_point end) {
      std::lock_guard<std::mutex> lock(mutex_);
      end_ = end;
      if (!search_.cancel_.load() && Clock::now() < end_) search_.stop_.store(false);
    }

   private:
    void watch() {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!done_) {
        if (search_.cancel_.load(std::memory_order_relaxed) || Clock::now() >= end_)
          search_.stop_.store(true);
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

  // Runs `work`, whose evaluations poll stop_: a stop that the user did not ask for is the budget's.
  template <typename Work>
  void evaluating(Work&& work) {
    try {
      work();
    } catch (const RunCancelled&) {
      if (cancel_.load(std::memory_order_relaxed)) throw;
      throw BudgetSpent{};
    }
  }

  void report(bool force) {
    if (!progress_) return;
    auto now = Clock::now();
    if (!force && now - lastReport_ < std::chrono::milliseconds(100)) return;
    lastReport_ = now;
    SearchProgress p;
    p.elapsedSeconds = elapsed();
    p.budgetSeconds = settings_.seconds;
    p.evaluations = screened_.load();
    p.analyses = analyses_.load();
    p.rounds = rounds_;
    {
      // The threads of the enumeration offer rows meanwhile.
      std::lock_guard<std::mutex> lock(bestMutex_);
      p.bestResistorTolerance = best_.empty() ? 0 : best_.front().figures.maxResistorTolerance;
      p.secondsToBest = secondsToBest_;
    }
    progress_(p);
  }

  // Called by the coordinating thread between chunks; `budgeted`: the end of the current phase (the
  // enumeration's share, then the budget) ends the work.
  void poll(bool budgeted) {
    if (cancel_.load(std::memory_order_relaxed)) throw RunCancelled{};
    if (budgeted && Clock::now() >= phaseEnd_) throw BudgetSpent{};
    report(false);
  }

  // Threads for one evaluation: long rows use all of them inside the analysis, shorter rows one each.
  // Up to 20 values a row's tables take some 16 MB, so one row per thread fits, and keeps every core busy
  // where the analysis of one row would not (measured at n = 20: 1.4 cores with all threads in one analysis).
  int innerThreads() const { return n_ > kRowsPerThreadUpTo ? threads_ : 1; }
  int outerThreads() const { return n_ > kRowsPerThreadUpTo ? 1 : threads_; }
  static constexpr int kRowsPerThreadUpTo = 20;

  // The worst figure that can still enter the best rows: rows bounded below it are not evaluated. Read at
  // every node of the enumeration, so kept apart from the best rows' mutex.
  double keepBar() const { return keepBar_.load(std::memory_order_relaxed); }

  // The objective of the worst of the best rows: rows below it need no figures.
  double keepObjective() const { return keepObjective_.load(std::memory_order_relaxed); }

  // Offers an evaluated row to the best rows; thread-safe. The best rows are the same whatever order the
  // rows come in, ranksBefore being a total order.
  void offer(SuggestedRow row, const Indices& indices, const Entry& entry) {
    representative(indices, &row.scaledCopies);
    std::lock_guard<std::mutex> lock(bestMutex_);
    for (const SuggestedRow& kept : best_)
      if (kept.values == row.values) return;
    auto at = std::lower_bound(best_.begin(), best_.end(), row, ranksBefore);
    if (at - best_.begin() >= count_) return;
    if (at == best_.begin()) {
      secondsToBest_ = elapsed();
      bestIndices_ = indices;
      bestEntry_ = entry;
    }
    best_.insert(at, row);
    if (static_cast<int>(best_.size()) > count_) best_.pop_back();
    if (static_cast<int>(best_.size()) == count_) {
      keepBar_.store(best_.back().figures.maxResistorTolerance);
      keepObjective_.store(objectiveOf(best_.back().figures.maxResistorTolerance, best_.back().exactMargin));
    }
  }

  // Runs body(chunk) for every chunk on the search's threads, polling between chunks.
  void onThreads(int64_t chunks, const std::function<void(int64_t)>& body) {
    pool_->run(chunks, body, [&](int64_t) { poll(true); });
  }

  // True unless the row has its figures, or its objective is bounded below `bar` or known and below `keep`
  // (the worst that can enter the best rows).
  static bool needsFigures(const Entry& entry, double bar, double keep) {
    return !entry.evaluated &&
           !(below(objectiveBound(entry), bar) || (known(entry) && below(objective(entry), keep)));
  }

  // The screen of one row (unless cached) and, where needsFigures, its figures, into the cache; on the
  // calling thread. Returns the entry when this call gave the row its figures.
  std::optional<Entry> examine(const Indices& indices, double bar, double keep) {
    std::optional<Entry> cached = cache_.find(indices);
    if (cached && !needsFigures(*cached, bar, keep)) return std::nullopt;
    SilentProgress sink;  // the search reports its own progress
    WorkPoll poll(sink, stop_, innerThreads());
    const std::vector<double> values = valuesOf(settings_.candidates, indices);
    Entry entry;
    if (cached)
      entry = *cached;
    else
      entry.screen = evaluator_.screen(values, poll);
    if (needsFigures(entry, bar, keep)) figure(entry, values, poll);
    const RowCache::Stored stored = cache_.store(indices, entry);
    if (stored.fresh) screened_.fetch_add(1, std::memory_order_relaxed);
    if (!stored.analysed) return std::nullopt;
    analyses_.fetch_add(1, std::memory_order_relaxed);
    return entry;
  }

  void figure(Entry& entry, const std::vector<double>& values, WorkPoll& poll) const {
    entry.figures = evaluator_.evaluate(values, poll);
    if (entry.figures.maxResistorTolerance == 0)
      entry.exactMargin =
          known(entry) ? entry.screen.marginBound : evaluator_.exactMargin(values, entry.figures, poll);
    entry.evaluated = true;
  }

  SuggestedRow suggested(const Indices& row, const Entry& entry) const {
    SuggestedRow result{valuesOf(settings_.candidates, row), entry.figures};
    result.exactMargin = entry.exactMargin;
    return result;
  }

  // Exact: every row not excluded by its bound, or by the bound of a part of it, is evaluated. The best rows
  // are then the true best whatever order the threads take, since a row is only ever excluded below the
  // figures of `count` rows already found. Returns false when the budget ran out first.
  // The ladders, enough of them to fill the best rows, analysed and offered before the enumeration: their
  // figures exclude most of the space early. Within the whole budget; false when it ran out.
  bool seedRows() {
    auto analyse = [&](const std::vector<Indices>& rows) {
      onThreads(static_cast<int64_t>(rows.size()), [&](int64_t i) {
        SilentProgress sink;
        WorkPoll poll(sink, stop_, innerThreads());
        Entry entry;
        figure(entry, valuesOf(settings_.candidates, rows[i]), poll);
        screened_.fetch_add(1);
        analyses_.fetch_add(1);
        offer(suggested(rows[i], entry), rows[i], entry);
      });
    };
    try {
      evaluating([&] {
        // The three plain ladders first, so that even a short budget has rows.
        std::vector<Indices> starts;
        for (int w = 0; w < 3; ++w) {
          Random unused(0);
          Indices row = representative(startPoint(w, unused));
          if (std::find(starts.begin(), starts.end(), row) == starts.end()) starts.push_back(row);
        }
        analyse(starts);
        ladders_ = bestLadders(count_ + kLadderWalkers);
        std::vector<Indices> more;
        for (const Indices& ladder : ladders_) {
          Indices row = representative(ladder);
          if (std::find(starts.begin(), starts.end(), row) == starts.end() &&
              std::find(more.begin(), more.end(), row) == more.end())
            more.push_back(row);
        }
        if (static_cast<int>(ladders_.size()) > kLadderWalkers) ladders_.resize(kLadderWalkers);
        analyse(more);
      });
    } catch (const BudgetSpent&) {
      return false;
    }
    return true;
  }

  bool branchAndBound() {
    // Chunks: the first two values of the row.
    // Rows have at least two values (run() refuses fewer).
    // The largest first values first: their subtrees are the smallest, so the bar rises from many rows
    // before the large subtrees of small first values, where most rows are scaled copies, are searched.
    std::vector<std::pair<int, int>> heads;
    for (int a = m_ - n_; a >= 0; --a)
      for (int b = a + 1; b + n_ - 1 <= m_; ++b) heads.emplace_back(a, b);
    try {
      evaluating([&] {
        onThreads(static_cast<int64_t>(heads.size()), [&](int64_t c) {
          SilentProgress sink;
          WorkPoll poll(sink, stop_, innerThreads());
          Indices row = {heads[c].first, heads[c].second};
          extend(row, poll);
        });
      });
    } catch (const BudgetSpent&) {
      return false;
    }
    rounds_ = 1;
    return true;
  }

  void extend(Indices& row, WorkPoll& poll) {
    const int k = static_cast<int>(row.size());
    std::vector<double> values = valuesOf(settings_.candidates, row);
    if (ratioBounded_ && k < n_) {
      std::vector<double> sums, merged;
      for (double v : values) {
        mergeWith(sums, 1 / v, &merged);
        sums.swap(merged);
      }
      if (k >= 2 && excluded(*evaluator_.boundOfRatio(smallestRatio(sums)), keepBar())) return;
      extendByRatio(row, sums, poll);
      return;
    }
    if (k < n_) {
      if (k >= 2 && excluded(evaluator_.bound(values, poll), keepBar())) return;
      // The partial row's own analysis, near the leaves where it spares the most analyses per one: its
      // resistor tolerance, as shown (rounded down by at most one step of 3 significant digits or
      // 0.001 %), bounds that of every row containing it.
      if (k >= 3 && k >= n_ - 2 && evaluator_.analysisBoundsSupersets()) {
        const double bar = keepBar();
        if (bar > 0) {
          const double own = evaluator_.evaluate(values, poll).maxResistorTolerance;
          if (excluded(own * 1.002 + 1e-5, bar)) return;
        }
      }
      for (int next = row.back() + 1; next + (n_ - k) <= m_; ++next) {
        row.push_back(next);
        extend(row, poll);
        row.pop_back();
      }
      return;
    }
    poll.check();
    // Each design once: a row that is not its scaled copies' representative is examined as that one.
    if (representative(row) != row) return;
    screened_.fetch_add(1, std::memory_order_relaxed);
    if (excluded(evaluator_.bound(values, poll), keepBar())) return;
    analyseLeaf(row, poll);
  }

  // The sorted reciprocal sums of a row with one more value of reciprocal r, from the sorted sums `sums` of
  // the row's nonempty subsets: sums merged with r, sums + r (all above r). Returns the smallest ratio of
  // neighbours (that of the connection values, larger over smaller); into `merged` unless null.
  static double mergeWith(const std::vector<double>& sums, double r, std::vector<double>* merged) {
    if (merged) {
      merged->clear();
      merged->reserve(2 * sums.size() + 1);
    }
    double ratio = std::numeric_limits<double>::infinity(), previous = 0;
    const size_t count = sums.size();
    size_t i = 0, j = 0;
    bool own = false;  // r itself taken
    while (i < count || !own || j < count) {
      const double shifted = !own ? r : j < count ? sums[j] + r : std::numeric_limits<double>::infinity();
      double y;
      if (i < count && sums[i] <= shifted) {
        y = sums[i++];
      } else {
        y = shifted;
        if (own) ++j;
        own = true;
      }
      if (previous > 0) ratio = std::min(ratio, y / previous);
      previous = y;
      if (merged) merged->push_back(y);
    }
    return ratio;
  }

  static double smallestRatio(const std::vector<double>& sums) {
    double ratio = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < sums.size(); ++i) ratio = std::min(ratio, sums[i] / sums[i - 1]);
    return ratio;
  }

  // extend() for an evaluator whose bound follows the smallest ratio: every row's bound is one merge of its
  // parent's sorted sums (`sums`, those of `row`), never a table of its own.
  void extendByRatio(Indices& row, const std::vector<double>& sums, WorkPoll& poll) {
    const int k = static_cast<int>(row.size());
    // The partial row's own analysis two steps short of the leaves (see extend); one step short, the
    // merges of the complete rows cost less than the analysis would spare.
    if (k >= 3 && k == n_ - 2 && evaluator_.analysisBoundsSupersets()) {
      const double bar = keepBar();
      if (bar > 0) {
        const double own =
            evaluator_.evaluate(valuesOf(settings_.candidates, row), poll).maxResistorTolerance;
        if (excluded(own * 1.002 + 1e-5, bar)) return;
      }
    }
    std::vector<double> child;
    for (int next = row.back() + 1; next + (n_ - k) <= m_; ++next) {
      row.push_back(next);
      const double r = 1 / settings_.candidates[next];
      if (k + 1 == n_) {
        poll.check();
        // Each design once, as in extend().
        if (isRepresentative(row)) {
          screened_.fetch_add(1, std::memory_order_relaxed);
          const double bound = *evaluator_.boundOfRatio(mergeWith(sums, r, nullptr));
          if (!excluded(bound, keepBar())) analyseLeaf(row, poll, bound == 0);
        }
      } else if (!excluded(*evaluator_.boundOfRatio(mergeWith(sums, r, &child)), keepBar())) {
        extendByRatio(row, child, poll);
      }
      row.pop_back();
    }
  }

  // The analysis of a complete row that its bound did not exclude, offered to the best rows.
  // `screened`: the row has no resistor tolerance (its bound is 0), so the evaluator's screen may tell its
  // exact-resistor margin at a fraction of an analysis, and a margin below the worst of the best rows needs
  // no analysis.
  void analyseLeaf(const Indices& row, WorkPoll& poll, bool screened = false) {
    const std::vector<double> values = valuesOf(settings_.candidates, row);
    Entry entry;
    if (screened) {
      entry.screen = evaluator_.screen(values, poll);
      if (known(entry) && below(objective(entry), keepObjective())) return;
    }
    figure(entry, values, poll);
    analyses_.fetch_add(1, std::memory_order_relaxed);
    offer(suggested(row, entry), row, entry);
  }

  struct Walker {
    Random random{0};
    Indices current;
    Entry entry;
    bool placed = false;  // `current` has been evaluated; otherwise it waits for the next round
    Indices localBest;    // the walker's last local optimum
  };

  Indices startPoint(int w, Random& random) const {
    const std::vector<double>& c = settings_.candidates;
    const double low = c.front(), high = c.back();
    const double span = n_ > 1 ? std::pow(high / low, 1.0 / (n_ - 1)) : 2;
    switch (w) {
      case 0:
        return ladder(c, n_, low, std::min(2.0, span));
      case 1:
        return ladder(c, n_, low, span);
      case 2:
        return ladder(c, n_, high / std::pow(std::min(2.0, span), n_ - 1), std::min(2.0, span));
      default: {
        // A random geometric ladder inside the range.
        const double ratio = std::exp(std::log(1.2) + random.unit() * (std::log(span) - std::log(1.2)));
        const double room = high / low / std::pow(ratio, n_ - 1);
        const double start = low * std::pow(std::max(room, 1.0), random.unit());
        return ladder(c, n_, start, ratio);
      }
    }
  }

  Indices kick(const Indices& from, Random& random) const {
    Indices moved = from;
    const int moves = 1 + random.below(std::min(3, n_));
    for (int i = 0; i < moves; ++i) {
      int step = 1 + random.below(kKickMax);
      moved[random.below(n_)] += random.below(2) ? step : -step;
    }
    return distinctIndices(moved, m_);
  }

  void restart(Walker& walker, int w) {
    walker.localBest = walker.current;
    walker.placed = false;
    const int choice = walker.random.below(4);
    if (choice == 0) {
      walker.current = startPoint(kWalkers + w, walker.random);
    } else {
      const Indices& from = choice == 1 || best_.empty() ? walker.localBest : bestIndices_;
      walker.current = kick(from, walker.random);
    }
    walker.current = representative(walker.current);
  }

  // `count` distinct random moves of a row (fewer when it has fewer), each as the representative of its
  // scaled copies: mostly one value to a near neighbour, now and then two values one step each or the
  // whole row one step.
  std::vector<Indices> sampledMoves(const Indices& row, int count, Random& random) const {
    std::vector<Indices> result;
    for (int tries = 0; tries < 8 * count && static_cast<int>(result.size()) < count; ++tries) {
      Indices moved = row;
      const int kind = random.below(100);
      if (kind < 85) {
        const int i = random.below(n_);
        const int step = kMoveSteps[random.below(4)];
        moved[i] += random.below(2) ? step : -step;
      } else if (kind < 97 && n_ >= 2) {
        const int i = random.below(n_);
        const int j = (i + 1 + random.below(n_ - 1)) % n_;
        moved[i] += random.below(2) ? 1 : -1;
        moved[j] += random.below(2) ? 1 : -1;
      } else {
        const int sign = random.below(2) ? 1 : -1;
        for (int& i : moved) i += sign;
      }
      if (std::any_of(moved.begin(), moved.end(), [&](int i) { return i < 0 || i >= m_; })) continue;
      std::sort(moved.begin(), moved.end());
      if (std::adjacent_find(moved.begin(), moved.end()) != moved.end()) continue;
      Indices design = representative(moved);
      if (design != row && std::find(result.begin(), result.end(), design) == result.end())
        result.push_back(std::move(design));
    }
    return result;
  }

  // Ladders of ratio near 2 from many bases, ranked by their bound: rounding to the series makes the binary
  // ladder's sums collide in a way that depends on where it starts, and the bound tells the good starts
  // apart at a fraction of an analysis. The best distinct ones, best first.
  std::vector<Indices> bestLadders(int wanted) {
    const std::vector<double>& c = settings_.candidates;
    std::vector<Indices> ladders;
    const int step = std::max(1, m_ / kLadderBases);
    for (double ratio : kLadderRatios)
      for (int base = 0; base < m_; base += step) {
        if (c[base] * std::pow(ratio, n_ - 1) > c.back() * ratio / 2 + c.back() / 2) break;
        Indices row = ladder(c, n_, c[base], ratio);
        if (std::find(ladders.begin(), ladders.end(), row) == ladders.end()) ladders.push_back(row);
      }
    std::vector<double> bounds(ladders.size());
    onThreads(static_cast<int64_t>(ladders.size()), [&](int64_t i) {
      SilentProgress sink;
      WorkPoll poll(sink, stop_, innerThreads());
      bounds[i] = evaluator_.bound(valuesOf(c, ladders[i]), poll);
    });
    std::vector<size_t> order(ladders.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bounds[a] > bounds[b]; });
    std::vector<Indices> best;
    for (size_t i = 0; i < order.size() && static_cast<int>(best.size()) < wanted; ++i)
      best.push_back(ladders[order[i]]);
    return best;
  }

  // True when row `a` ranks before row `b`, both known: by the objective, then as ranksBefore when both are
  // evaluated, else by the values.
  bool before(const Indices& a, const Entry& ea, const Indices& b, const Entry& eb) const {
    const double oa = objective(ea), ob = objective(eb);
    if (oa != ob) return oa > ob;
    if (ea.evaluated && eb.evaluated) return ranksBefore(suggested(a, ea), suggested(b, eb));
    return a < b;
  }

  // Moves sampled per walker and round: short rows are quick to analyse, so they take more per round
  // to keep the threads busy between rounds.
  int movesPerRound() const { return n_ <= 9 ? 16 : n_ <= 12 ? 8 : 4; }

  // The walkers' temperature relative to the size of the best figure: the coldest walker is nearly greedy,
  // the hottest crosses the valleys between designs.
  double temperature(int w) const {
    const double scale = best_.empty() ? 1e-6 : std::max(1e-9, std::abs(objective(bestEntry_)));
    return scale * kColdest * std::pow(kHottest / kColdest, static_cast<double>(w) / (kWalkers - 1));
  }

  // Replica-exchange annealing: every walker keeps its own temperature; each round it samples a few of its
  // moves, takes the best of them if it ranks before its row or else with the Metropolis chance, and then
  // neighbouring walkers swap rows with the exchange chance, so good rows sink to the cold walkers and the
  // hot ones keep exploring. All random choices come from the seed in a fixed order.
  void localSearch() {
    std::vector<Walker> walkers(kWalkers);
    std::vector<Indices> ladders = ladders_;
    try {
      if (ladders.empty()) evaluating([&] { ladders = bestLadders(kLadderWalkers); });
    } catch (const BudgetSpent&) {
      return;
    }
    // The best rows an enumeration found before its share of the budget ran out start the coldest walkers.
    std::vector<Indices> found;
    {
      std::lock_guard<std::mutex> lock(bestMutex_);
      for (size_t i = 0; i < best_.size() && static_cast<int>(found.size()) < kFoundWalkers; ++i)
        found.push_back(indicesOf(best_[i].values));
    }
    for (int w = 0; w < kWalkers; ++w) {
      walkers[w].random = Random(settings_.seed * 0x100000001b3ULL + static_cast<uint64_t>(w));
      walkers[w].current = startPoint(w, walkers[w].random);
      if (w >= 3 && w - 3 < static_cast<int>(ladders.size())) walkers[w].current = ladders[w - 3];
      if (w < static_cast<int>(found.size())) walkers[w].current = found[w];
      walkers[w].current = representative(walkers[w].current);
    }
    Random exchange(settings_.seed ^ 0x5bd1e9955bd1e995ULL);
    const int sampled = movesPerRound();
    while (settings_.maxRounds <= 0 || rounds_ < settings_.maxRounds) {
      const double keep = keepObjective();
      std::vector<double> temperatures(kWalkers);
      for (int w = 0; w < kWalkers; ++w) temperatures[w] = temperature(w);
      // What each walker asks for, with the bar below which its answer does not matter; each walker samples
      // from its own generator, so on any thread.
      std::vector<std::vector<Indices>> walkerMoves(kWalkers);
      std::vector<double> bars(kWalkers);
      // The rows given figures this round, offered to the best rows once the round is complete.
      std::vector<std::pair<int, int>> asked;
      std::vector<std::optional<Entry>> analysed;
      try {
        evaluating([&] {
          onThreads(kWalkers, [&](int64_t w) {
            Walker& walker = walkers[w];
            if (!walker.placed) {
              walkerMoves[w] = {walker.current};
              bars[w] = -std::numeric_limits<double>::infinity();
              return;
            }
            walkerMoves[w] = sampledMoves(walker.current, sampled, walker.random);
            // Rows whose objective falls this far below the walker's are accepted with a chance below e^-12.
            bars[w] = std::min(keep, objective(walker.entry) - 12 * temperatures[w]);
          });
          for (int w = 0; w < kWalkers; ++w)
            for (size_t k = 0; k < walkerMoves[w].size(); ++k) asked.emplace_back(w, static_cast<int>(k));
          analysed.resize(asked.size());
          onThreads(static_cast<int64_t>(asked.size()), [&](int64_t i) {
            const auto [w, k] = asked[i];
            analysed[i] = examine(walkerMoves[w][k], bars[w], keep);
          });
        });
      } catch (const BudgetSpent&) {
        return;
      }
      // The other threads may have taken every row before this one polled: a cancel set meanwhile still
      // drops the round.
      if (cancel_.load(std::memory_order_relaxed)) throw RunCancelled{};
      // From here on the round is applied in a fixed order.
      for (size_t i = 0; i < asked.size(); ++i)
        if (analysed[i]) {
          const Indices& row = walkerMoves[asked[i].first][asked[i].second];
          offer(suggested(row, *analysed[i]), row, *analysed[i]);
        }
      auto entryOf = [&](const Indices& row) { return cache_.find(row).value_or(Entry{}); };
      for (int w = 0; w < kWalkers; ++w) {
        Walker& walker = walkers[w];
        if (!walker.placed) {
          walker.entry = entryOf(walker.current);
          walker.placed = true;
          continue;
        }
        const double draw = walker.random.unit();
        const double t = temperatures[w];
        std::vector<Entry> entries;
        for (const Indices& row : walkerMoves[w]) entries.push_back(entryOf(row));
        if (objective(walker.entry) > 0) {
          // Rows with a tolerance: the best of the moves, taken when it ranks before the row or else with
          // the Metropolis chance. Measured, this finds better rows than the heat bath below, which wanders
          // too far from the few good ones.
          std::optional<size_t> bestMove;
          for (size_t k = 0; k < walkerMoves[w].size(); ++k) {
            const Entry& entry = entries[k];
            if (!known(entry)) continue;
            if (!bestMove || before(walkerMoves[w][k], entry, walkerMoves[w][*bestMove], entries[*bestMove]))
              bestMove = k;
          }
          if (!bestMove) continue;
          const Entry chosen = entries[*bestMove];
          if (before(walkerMoves[w][*bestMove], chosen, walker.current, walker.entry) ||
              draw < std::exp((objective(chosen) - objective(walker.entry)) / t)) {
            walker.current = std::move(walkerMoves[w][*bestMove]);
            walker.entry = chosen;
          }
          continue;
        }
        // Rows of no tolerance: heat-bath choice among the row and its known moves, each by its Boltzmann
        // weight at the walker's temperature, so that the cold walkers take the best and the hot ones
        // wander. Taking the best move at every temperature holds even the hot walkers in the nearest
        // local optimum, and the margins of such rows have many.
        std::vector<size_t> choices;
        double top = objective(walker.entry);
        for (size_t k = 0; k < walkerMoves[w].size(); ++k) {
          const Entry& entry = entries[k];
          if (!known(entry)) continue;
          choices.push_back(k);
          top = std::max(top, objective(entry));
        }
        if (choices.empty()) continue;
        std::vector<double> weights;
        double total = std::exp((objective(walker.entry) - top) / t);
        for (size_t k : choices) {
          weights.push_back(std::exp((objective(entries[k]) - top) / t));
          total += weights.back();
        }
        double left = draw * total - std::exp((objective(walker.entry) - top) / t);
        for (size_t i = 0; i < choices.size() && left >= 0; ++i) {
          left -= weights[i];
          if (left < 0) {
            walker.current = std::move(walkerMoves[w][choices[i]]);
            walker.entry = entries[choices[i]];
          }
        }
      }
      // Neighbouring temperatures exchange their rows, the even pairs and the odd pairs by turns.
      for (int w = static_cast<int>(rounds_ % 2); w + 1 < kWalkers; w += 2) {
        Walker &cold = walkers[w], &hot = walkers[w + 1];
        if (!cold.placed || !hot.placed) continue;
        const double gain =
            (objective(hot.entry) - objective(cold.entry)) * (1 / temperature(w) - 1 / temperature(w + 1));
        if (gain >= 0 || exchange.unit() < std::exp(gain)) {
          std::swap(cold.current, hot.current);
          std::swap(cold.entry, hot.entry);
        }
      }
      // The hottest walker starts afresh now and then from a kick of the best row or a new ladder, so that
      // the search does not stay in the basin the exchange has filled.
      if (rounds_ % kRefreshRounds == kRefreshRounds - 1) restart(walkers[kWalkers - 1], kWalkers - 1);
      // The cache is emptied when it grows large, at a point fixed by its size, so the search stays
      // reproducible.
      cache_.trim();
      ++rounds_;
      report(false);
      if (Clock::now() >= deadline_) return;
    }
  }

  SearchResult finish() {
    SearchResult result;
    result.rows = best_;
    result.exhaustive = exhaustive_;
    result.stoppedEarly = stoppedEarly_;
    if (!stoppedEarly_ && !best_.empty() && !best_.front().figures.suitable) {
      SilentProgress sink;
      WorkPoll poll(sink, cancel_, threads_);
      try {
        result.change = evaluator_.suitabilityChange(best_.front().values, poll);
      } catch (const RunCancelled&) {
        result.stoppedEarly = true;
      }
    }
    result.evaluations = screened_.load();
    result.analyses = analyses_.load();
    result.rounds = rounds_;
    result.secondsToBest = secondsToBest_;
    result.elapsedSeconds = elapsed();
    report(true);
    return result;
  }

  const SearchSettings& settings_;
  const RowEvaluator& evaluator_;
  const std::atomic<bool>& cancel_;
  const SearchProgressSink& progress_;
  const int threads_, m_, n_, count_;
  const Decades decades_;
  double logMiddle_ = 0;
  bool stoppedEarly_ = false;
  const Clock::time_point start_, deadline_;
  Clock::time_point phaseEnd_;  // the end of the enumeration's share of the budget, then deadline_
  Clock::time_point lastReport_{};
  WorkerPool* pool_ = nullptr;     // the search's threads, while it runs
  const bool ratioBounded_;        // the evaluator's bound follows the smallest ratio (boundOfRatio)
  std::vector<Indices> ladders_;   // the best ladders by their bound, once the enumeration has sought them
  std::atomic<bool> stop_{false};  // what the evaluations poll: the cancel flag or the spent budget

  mutable std::mutex bestMutex_;
  std::vector<SuggestedRow> best_;  // best first
  Indices bestIndices_;             // of best_.front(), for restarts near it
  Entry bestEntry_;                 // and its figures, for the walkers' temperature
  // The figures of the worst of the best rows once there are `count` of them (keepBar, keepObjective).
  std::atomic<double> keepBar_{-std::numeric_limits<double>::infinity()};
  std::atomic<double> keepObjective_{-std::numeric_limits<double>::infinity()};
  RowCache cache_;
  bool exhaustive_ = false;
  // Rows screened (each row's bound or screen, once until the cache forgets it) and analysed in full.
  std::atomic<int64_t> screened_{0}, analyses_{0};
  int64_t rounds_ = 0;
  double secondsToBest_ = 0;
};

}  // namespace

bool ranksBefore(const SuggestedRow& a, const SuggestedRow& b) {
  if (a.figures.maxResistorTolerance != b.figures.maxResistorTolerance)
    return a.figures.maxResistorTolerance > b.figures.maxResistorTolerance;
  if (a.figures.maxResistorTolerance == 0 && a.exactMargin != b.exactMargin)
    return a.exactMargin > b.exactMargin;
  if (a.figures.maxAnalyserError != b.figures.maxAnalyserError)
    return a.figures.maxAnalyserError > b.figures.maxAnalyserError;
  if (a.figures.minMargin != b.figures.minMargin) return a.figures.minMargin > b.figures.minMargin;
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
  const int last = std::min(kMaxSuggestConductors, static_cast<int>(settings.candidates.size()));
  for (int n = std::max(kMinSuggestConductors, settings.conductors); n <= last; ++n) {
    settings.conductors = n;
    SearchResult result = searchSeries(settings, evaluator, cancel, [&](const SearchProgress& p) {
      if (progress) progress(n, p);
    });
    const bool suitable = !result.rows.empty() && result.rows.front().figures.suitable;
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
  const double span =
      conductors > 1 ? std::pow(candidates.back() / candidates.front(), 1.0 / (conductors - 1)) : 2;
  return valuesOf(candidates, ladder(candidates, conductors, candidates.front(), std::min(2.0, span)));
}

}  // namespace tarvelin
