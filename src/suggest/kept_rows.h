// The best rows a series search keeps: at most `count`, best first by ranksBefore, each set of values once.
// Rows are offered from any thread, and the rows kept are the same whatever order they come in, ranksBefore
// being a total order. Internal to the search.
#pragma once

#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

#include "suggest/search_rows.h"
#include "suggest/series_search.h"

namespace tarvelin::search {

class KeptRows {
 public:
  // `start`: when the search began, which the time to the best row counts from.
  KeptRows(int count, Clock::time_point start) : count_(count), start_(start) {}

  // Offers an evaluated row, its indices and what is known of it; thread-safe.
  void offer(const SuggestedRow& row, const Indices& indices, const Entry& entry);

  // The worst figure that can still enter the best rows once there are `count` of them (until then none):
  // rows bounded below it are not evaluated. Read at every node of the enumeration, so kept apart from the
  // rows' mutex.
  double keepBar() const { return keepBar_.load(std::memory_order_relaxed); }
  // The objective of the worst of the best rows, likewise: rows below it need no figures.
  double keepObjective() const { return keepObjective_.load(std::memory_order_relaxed); }

  // The best figure and the seconds to its row, while threads may offer rows.
  struct Standing {
    double bestResistorTolerance = 0;
    double secondsToBest = 0;
  };
  Standing standing() const;
  // The rows, while threads may offer rows.
  std::vector<SuggestedRow> rowsNow() const;

  // Read only while no thread offers rows: the rows, best first; the indices and entry of the best one; the
  // seconds from the start to its offer.
  const std::vector<SuggestedRow>& rows() const { return best_; }
  bool empty() const { return best_.empty(); }
  const Indices& bestIndices() const { return bestIndices_; }
  const Entry& bestEntry() const { return bestEntry_; }
  double secondsToBest() const { return secondsToBest_; }

 private:
  const int count_;
  const Clock::time_point start_;
  mutable std::mutex mutex_;
  std::vector<SuggestedRow> best_;  // best first
  Indices bestIndices_;             // of best_.front(), for restarts near it
  Entry bestEntry_;                 // and its figures, for the walkers' temperature
  double secondsToBest_ = 0;
  std::atomic<double> keepBar_{-std::numeric_limits<double>::infinity()};
  std::atomic<double> keepObjective_{-std::numeric_limits<double>::infinity()};
};

}  // namespace tarvelin::search
