// The series search's exhaustive enumeration: ladders analysed first to raise the bar, then every row by
// branch and bound on the first values, a partial row's bound (or its own analysis near the leaves)
// excluding every row that contains it; exact whatever order the threads take.
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "suggest/search_state.h"

namespace tarvelin::search {

bool Search::seedRows() {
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

bool Search::branchAndBound() {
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

void Search::extend(Indices& row, WorkPoll& poll) {
  const int k = static_cast<int>(row.size());
  std::vector<double> values = valuesOf(settings_.candidates, row);
  if (ratioBounded_ && k < n_) {
    std::vector<double> sums, merged;
    double ratio = std::numeric_limits<double>::infinity();  // the complete merge's smallest ratio
    for (double v : values) {
      ratio = mergeWith(sums, 1 / v, &merged);
      sums.swap(merged);
    }
    if (k >= 2 && excluded(*evaluator_.boundOfRatio(ratio), keepBar())) return;
    extendByRatio(row, sums, poll);
    return;
  }
  if (k < n_) {
    if (k >= 2 && excluded(evaluator_.bound(values, poll), keepBar())) return;
    // The partial row's own analysis, near the leaves where it spares the most analyses per one.
    if (k >= 3 && k >= n_ - 2 && ownAnalysisExcludes(values, poll)) return;
    for (int next = row.back() + 1; next + (n_ - k) <= m_; ++next) {
      row.push_back(next);
      extend(row, poll);
      row.pop_back();
    }
    return;
  }
  poll.check();
  // Each design once: a row that is not its scaled copies' representative is examined as that one.
  if (!isRepresentative(row)) return;
  screened_.fetch_add(1, std::memory_order_relaxed);
  if (excluded(evaluator_.bound(values, poll), keepBar())) return;
  analyseLeaf(row, poll);
}

bool Search::ownAnalysisExcludes(const std::vector<double>& values, WorkPoll& poll) {
  if (!evaluator_.analysisBoundsSupersets()) return false;
  const double bar = keepBar();
  if (bar <= 0) return false;
  const double own = rankedFigures(evaluator_.evaluate(values, poll)).maxResistorTolerance;
  return excluded(own * 1.002 + 1e-5, bar);
}

double Search::mergeWith(const std::vector<double>& sums, double r, std::vector<double>* merged) {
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

void Search::extendByRatio(Indices& row, const std::vector<double>& sums, WorkPoll& poll) {
  const int k = static_cast<int>(row.size());
  // The partial row's own analysis two steps short of the leaves (see extend); one step short, the
  // merges of the complete rows cost less than the analysis would spare.
  if (k >= 3 && k == n_ - 2 && ownAnalysisExcludes(valuesOf(settings_.candidates, row), poll)) return;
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

void Search::analyseLeaf(const Indices& row, WorkPoll& poll, bool screened) {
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

}  // namespace tarvelin::search
