// The series search's state, shared by its parts: the entry point and the row helpers (series_search.cpp),
// the exhaustive enumeration (series_enumeration.cpp) and the local search (local_search.cpp). Internal to
// the search.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "check/parallel.h"
#include "check/progress.h"
#include "common/system_memory.h"
#include "suggest/kept_rows.h"
#include "suggest/search_rows.h"
#include "suggest/series_search.h"

namespace tarvelin::search {

// The rows the local search remembers take about this much memory at most: the cache is emptied when its
// entries (each counted with its key, its node and the allocator's overhead) would take more.
inline constexpr size_t kCacheBytes = size_t{200} << 20;
inline constexpr int kCacheShards = 64;  // enough that the threads seldom wait for one another's shard
// The ladders analysed before an enumeration and the local search's walkers that start from the best ones.
inline constexpr int kLadderWalkers = 8;

// The screened and evaluated rows, shared by the threads of a round: a map per shard, each under its own
// mutex. An entry only ever gains figures, so that its final state after a round is the same whatever order
// the threads stored it in; each entry remembers the round that gave it its figures, so that a walker can
// see a row as it stood before the round, whichever thread came first.
class RowCache {
 public:
  explicit RowCache(int conductors) {
    // A node holds the key, the slot, the link and the cached hash; the key's values are a block of their
    // own; the allocator adds about 16 bytes to each block; and each entry has a bucket.
    const size_t node = sizeof(Indices) + sizeof(Slot) + 2 * sizeof(void*) + 16;
    const size_t key = (static_cast<size_t>(std::max(conductors, 1)) * sizeof(int) + 15) / 16 * 16 + 16;
    limit_ = kCacheBytes / (node + key + sizeof(void*));
  }

  struct Found {
    Entry entry;
    bool figuredIn = false;  // the entry got its figures in the round asked about
  };
  // What is known of `row`; `round`: the round whose figures figuredIn tells.
  std::optional<Found> find(const Indices& row, int64_t round = -1) {
    Shard& shard = shardOf(row);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto at = shard.rows.find(row);
    if (at == shard.rows.end()) return std::nullopt;
    return Found{at->second.entry, at->second.entry.evaluated && at->second.figuredIn == round};
  }

  struct Stored {
    bool fresh = false;     // the row was not there before
    bool analysed = false;  // the row has figures now and had none before
  };
  // Stores what is known of `row`, unless the cache knows as much already; figures new to the cache are
  // marked as those of `round`.
  Stored store(const Indices& row, const Entry& entry, int64_t round = -1) {
    Shard& shard = shardOf(row);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto [at, fresh] = shard.rows.try_emplace(row, Slot{entry, round});
    Stored stored{fresh, fresh && entry.evaluated};
    if (fresh) {
      size_.fetch_add(1, std::memory_order_relaxed);
    } else if (!at->second.entry.evaluated && entry.evaluated) {
      at->second = Slot{entry, round};
      stored.analysed = true;
    }
    return stored;
  }

  // More entries than the memory allows: the cache is to be emptied, between rounds only.
  bool full() const { return size_.load() > limit_; }
  static constexpr int shards() { return kCacheShards; }
  // Empties one shard, on any thread; the cache is empty once every shard is.
  void clearShard(int s) {
    std::lock_guard<std::mutex> lock(shards_[s].mutex);
    shards_[s].rows = {};
  }
  void cleared() { size_ = 0; }

 private:
  struct Slot {
    Entry entry;
    int64_t figuredIn = -1;  // the round that gave the entry its figures
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<Indices, Slot, IndicesHash> rows;
  };
  Shard& shardOf(const Indices& row) {
    const size_t h = IndicesHash{}(row);
    return shards_[(h >> 7) % kCacheShards];
  }

  Shard shards_[kCacheShards];
  std::atomic<size_t> size_{0};
  size_t limit_ = 0;
};

// Candidates equal up to a factor of ten: up[i] is the index of 10 c[i], down[i] that of c[i] / 10, -1 where
// the candidates hold none. A relative difference of 1e-9 is the same value: 47 and 4.7 * 10 differ in the
// last bit. Without `scaled` (figures that do not scale with the row) no candidate has another's decade.
struct Decades {
  std::vector<int> up, down;
  Decades(const std::vector<double>& c, bool scaled) : up(c.size(), -1), down(c.size(), -1) {
    for (size_t i = 0; scaled && i < c.size(); ++i) {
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
inline double offCentre(const std::vector<double>& c, const Indices& row, double logMiddle) {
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
        outer_(rowsAtOnce(threads_, settings.conductors)),
        m_(static_cast<int>(settings.candidates.size())),
        n_(settings.conductors),
        count_(std::max(1, settings.count)),
        decades_(settings.candidates, evaluator.scaleFree()),
        start_(Clock::now()),
        deadline_(start_ + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(std::max(0.0, settings.seconds)))),
        phaseEnd_(deadline_),
        ratioBounded_(evaluator.boundOfRatio(2).has_value()),
        kept_(count_, start_),
        cache_(settings.conductors) {}

  SearchResult run();

 private:
  // The rows equal to `row` up to a power of ten that the candidates hold, `row` among them; ascending in
  // scale.
  std::vector<Indices> scaledCopies(const Indices& row) const;

  // The one row that stands for all scaled copies of `row`: the nearest to the middle of the range, the
  // smaller of two equally near. `copies` gets the number of the others.
  Indices representative(const Indices& row, int* copies = nullptr) const;

  // The indices of candidate values (ascending, each one of the candidates).
  Indices indicesOf(const std::vector<double>& values) const;

  // representative(row) == row, without building the copies: what the enumeration asks of every row.
  bool isRepresentative(const Indices& row) const;

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // Sets stop_ once the budget (or the enumeration's share of it) is spent or the search is cancelled, so
  // that the evaluations, whose polls read stop_, end inside a long row too: the analysis of a row of 30
  // values alone takes longer than most budgets. Without a thread of its own the budget still ends the search
  // between chunks.
  class Watch;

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

  void report(bool force);

  // Called by the coordinating thread between chunks; `budgeted`: the end of the current phase (the
  // enumeration's share, then the budget) ends the work.
  void poll(bool budgeted);

  // Rows evaluated at once, and threads inside each evaluation. One row per thread keeps every core busy
  // where the analysis of one row on all threads would not (measured: 1.4 cores busy at n = 20, 0.9 at
  // n = 21); up to 20 values a row's tables take some 16 MB, so one row per thread fits. Longer rows run as
  // many at once as keep their tables (12 bytes per connection with several threads inside) within
  // kRowsBytes and a quarter of the memory the system can give, the threads shared out among them: all
  // inside one row from 25 values on.
  int outerThreads() const { return outer_; }
  int innerThreads() const { return std::max(1, threads_ / outer_); }
  static constexpr int kRowsPerThreadUpTo = 20;
  static constexpr double kRowsBytes = 512.0 * (1 << 20);
  static int rowsAtOnce(int threads, int n) {
    if (n <= kRowsPerThreadUpTo) return threads;
    double bytes = kRowsBytes;
    if (const uint64_t available = availableMemoryBytes(); available > 0)
      bytes = std::min(bytes, static_cast<double>(available) / 4);
    return std::clamp(static_cast<int>(bytes / (12 * std::ldexp(1.0, n))), 1, threads);
  }

  // The worst figure that can still enter the best rows: rows bounded below it are not evaluated.
  double keepBar() const { return kept_.keepBar(); }

  // The objective of the worst of the best rows: rows below it need no figures.
  double keepObjective() const { return kept_.keepObjective(); }

  // Offers an evaluated row to the best rows, with the number of its scaled copies; thread-safe.
  void offer(SuggestedRow row, const Indices& indices, const Entry& entry);

  // Runs body(chunk) for every chunk on the search's threads, polling between chunks.
  void onThreads(int64_t chunks, const std::function<void(int64_t)>& body);

  // True unless the row has its figures, or its objective is bounded below `bar` or known and below `keep`
  // (the worst that can enter the best rows).
  static bool needsFigures(const Entry& entry, double bar, double keep) {
    return !entry.evaluated &&
           !(below(objectiveBound(entry), bar) || (known(entry) && below(objective(entry), keep)));
  }

  // The screen of one row (unless cached) and, where needsFigures, its figures, into the cache; on the
  // calling thread. `seen`: the row as the asker sees it, the same whatever order the threads of `round`
  // take: figures another ask of the round gave it count only where this ask needs them too.
  // `analysed`: this call gave the row its figures.
  struct Examined {
    Entry seen;
    bool analysed = false;
  };
  Examined examine(const Indices& indices, double bar, double keep, int64_t round);

  void figure(Entry& entry, const std::vector<double>& values, WorkPoll& poll) const;

  SuggestedRow suggested(const Indices& row, const Entry& entry) const;

  // The exhaustive enumeration (series_enumeration.cpp).

  // The ladders, enough of them to fill the best rows, analysed and offered before the enumeration: their
  // figures exclude most of the space early. Within the whole budget; false when it ran out.
  bool seedRows();

  // Exact: every row not excluded by its bound, or by the bound of a part of it, is evaluated. The best rows
  // are then the true best whatever order the threads take, since a row is only ever excluded below the
  // figures of `count` rows already found. Returns false when the budget ran out first.
  bool branchAndBound();

  void extend(Indices& row, WorkPoll& poll);

  // The sorted reciprocal sums of a row with one more value of reciprocal r, from the sorted sums `sums` of
  // the row's nonempty subsets: sums merged with r, sums + r (all above r). Returns the smallest ratio of
  // neighbours (that of the connection values, larger over smaller); into `merged` unless null.
  static double mergeWith(const std::vector<double>& sums, double r, std::vector<double>* merged);
  // The partial row's own analysis, as shown (rounded down by at most one step of 3 significant digits or
  // 0.001 %), bounds the resistor tolerance of every row containing it: true when that excludes them all.
  bool ownAnalysisExcludes(const std::vector<double>& values, WorkPoll& poll);

  // extend() for an evaluator whose bound follows the smallest ratio: every row's bound is one merge of its
  // parent's sorted sums (`sums`, those of `row`), never a table of its own.
  void extendByRatio(Indices& row, const std::vector<double>& sums, WorkPoll& poll);

  // The analysis of a complete row that its bound did not exclude, offered to the best rows.
  // `screened`: the row has no resistor tolerance (its bound is 0), so the evaluator's screen may tell its
  // exact-resistor margin at a fraction of an analysis, and a margin below the worst of the best rows needs
  // no analysis.
  void analyseLeaf(const Indices& row, WorkPoll& poll, bool screened = false);

  // The local search (local_search.cpp).

  struct Walker {
    Random random{0};
    Indices current;
    Entry entry;
    bool placed = false;  // `current` has been evaluated; otherwise it waits for the next round
    Indices localBest;    // the walker's last local optimum
  };

  // One walker's asks in a round: its sampled moves, the bar below which their figures do not matter, what
  // each ask saw; the next move a thread takes, the moves not yet examined, and whether the moves are
  // published.
  struct Asked {
    std::vector<Indices> moves;
    double bar = 0;
    std::vector<Examined> seen;
    std::atomic<int> next{0}, left{0};
    std::atomic<bool> ready{false};
    void reset() {
      next.store(0, std::memory_order_relaxed);
      ready.store(false, std::memory_order_relaxed);
    }
  };

  // A walker's choice among its examined moves at temperature `t` (see localSearch).
  void choose(Walker& walker, Asked& asked, double t);

  // The walkers' sampling, their moves' examinations and their choices, all in one run on the threads.
  void round(std::vector<Walker>& walkers, std::vector<Asked>& asked, const std::vector<double>& temperatures,
             double keep, int sampled);

  Indices startPoint(int w, Random& random) const;

  Indices kick(const Indices& from, Random& random) const;

  void restart(Walker& walker, int w);

  // `count` distinct random moves of a row (fewer when it has fewer), each as the representative of its
  // scaled copies: mostly one value to a near neighbour, now and then two values one step each or the
  // whole row one step.
  std::vector<Indices> sampledMoves(const Indices& row, int count, Random& random) const;

  // Ladders of ratio near 2 from many bases, ranked by their bound: rounding to the series makes the binary
  // ladder's sums collide in a way that depends on where it starts, and the bound tells the good starts
  // apart at a fraction of an analysis. The best distinct ones, best first.
  std::vector<Indices> bestLadders(int wanted);

  // True when row `a` ranks before row `b`, both known: by the objective, then as ranksBefore when both are
  // evaluated, else by the values.
  bool before(const Indices& a, const Entry& ea, const Indices& b, const Entry& eb) const;

  // Moves sampled per walker and round: short rows are quick to analyse, so they take more per round
  // to keep the threads busy between rounds.
  int movesPerRound() const { return n_ <= 9 ? 16 : n_ <= 12 ? 8 : 4; }
  // The walkers' temperature relative to the size of the best figure: the coldest walker is nearly greedy,
  // the hottest crosses the valleys between designs.
  double temperature(int w) const;

  // Replica-exchange annealing: every walker keeps its own temperature; each round it samples a few of its
  // moves, takes the best of them if it ranks before its row or else with the Metropolis chance, and then
  // neighbouring walkers swap rows with the exchange chance, so good rows sink to the cold walkers and the
  // hot ones keep exploring. All random choices come from the seed in a fixed order.
  void localSearch();

  SearchResult finish();

  const SearchSettings& settings_;
  const RowEvaluator& evaluator_;
  const std::atomic<bool>& cancel_;
  const SearchProgressSink& progress_;
  const int threads_, outer_, m_, n_, count_;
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

  KeptRows kept_;
  RowCache cache_;
  bool exhaustive_ = false;
  // Rows screened (each row's bound or screen, once until the cache forgets it) and analysed in full.
  std::atomic<int64_t> screened_{0}, analyses_{0};
  int64_t rounds_ = 0;
};

}  // namespace tarvelin::search
