/*
 * Keeps a sorted, bounded list of rows under one mutex. An offer drops duplicates, inserts by
 * rank, trims the tail and, once the list is full, publishes the last row's figures as atomics
 * readable without the lock. The snapshot methods copy under the same mutex.
 */
#include "suggest/kept_rows.h"

#include <algorithm>
#include <chrono>

namespace tarvelin::search {

void KeptRows::offer(const SuggestedRow& row, const Indices& indices, const Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const SuggestedRow& kept : best_)
    if (kept.values == row.values) return;
  auto at = std::lower_bound(best_.begin(), best_.end(), row, ranksBefore);
  // With count_ 3 and three better rows kept, the position is 3 and the row is dropped.
  if (at - best_.begin() >= count_) return;
  if (at == best_.begin()) {
    secondsToBest_ = std::chrono::duration<double>(Clock::now() - start_).count();
    bestIndices_ = indices;
    bestEntry_ = entry;
  }
  best_.insert(at, row);
  if (static_cast<int>(best_.size()) > count_) best_.pop_back();
  if (static_cast<int>(best_.size()) == count_) {
    const double worst = best_.back().figures().maxResistorTolerance;
    keepBar_.store(worst);
    keepObjective_.store(objectiveOf(worst, best_.back().exactMargin));
  }
}

KeptRows::Standing KeptRows::standing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Standing{best_.empty() ? 0 : best_.front().figures().maxResistorTolerance, secondsToBest_};
}

std::vector<SuggestedRow> KeptRows::rowsNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return best_;
}

}  // namespace tarvelin::search
