// The series search against complete enumeration, its determinism, and its cancel, with a stand-in
// evaluator whose figures are a known function of the row.
#include "suggest/series_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "check/progress.h"
#include "suggest/e_series.h"
#include "support/subsets.h"

namespace tarvelin {
namespace {

// The smallest ratio of neighbouring connection values, computed one connection at a time.
double minimumRatio(const std::vector<double>& row) {
  std::vector<double> values;
  const uint32_t n = static_cast<uint32_t>(row.size());
  for (uint32_t mask = 1; mask < (1u << n); ++mask) {
    double sum = 0;
    for (uint32_t b = 0; b < n; ++b)
      if (mask & (1u << b)) sum += 1 / row[b];
    values.push_back(1 / sum);
  }
  std::sort(values.begin(), values.end());
  double ratio = 1e300;
  for (size_t i = 1; i < values.size(); ++i) ratio = std::min(ratio, values[i] / values[i - 1]);
  return ratio;
}

// Figures that fall with the ratio like the tolerance does, and a bound that is exact for the ratio but
// above the figure, as the real bound is.
class StandIn : public RowEvaluator {
 public:
  double bound(const std::vector<double>& values, WorkPoll&) const override {
    return values.size() < 2 ? 1 : (minimumRatio(values) - 1) / (minimumRatio(values) + 1);
  }
  RowResult evaluate(const std::vector<double>& values, WorkPoll& poll) const override {
    ToleranceResult f;
    f.maxResistorTolerance = bound(values, poll) * (1 - 0.05 * values.front() / values.back());
    f.maxAnalyserError = values.front() * 1e-6;
    f.shunt = values.front();
    f.suitable = f.maxResistorTolerance > 0.01;
    return f;
  }
};

// The same, telling the search that its bound follows the smallest ratio, so that the enumeration takes
// every row's bound from its parent's sums.
class RatioStandIn : public StandIn {
 public:
  std::optional<double> boundOfRatio(double ratio) const override { return (ratio - 1) / (ratio + 1); }
};

// Every design of n candidates once: of the rows equal up to a power of ten, the one whose geometric middle
// lies nearest that of the candidates (the lower of two equally near), ranked.
std::vector<SuggestedRow> allRowsRanked(const std::vector<double>& candidates, int n) {
  std::vector<SuggestedRow> rows;
  StandIn evaluator;
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  const double middle = std::sqrt(candidates.front() * candidates.back());
  auto off = [&](const std::vector<double>& v) {
    return std::abs(std::log(std::sqrt(v.front() * v.back()) / middle));
  };
  auto has = [&](double v) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](double c) { return std::abs(c / v - 1) < 1e-9; });
  };
  testing::forEachSubset(candidates, n, [&](const std::vector<double>& values) {
    for (double scale : {0.001, 0.01, 0.1, 10.0, 100.0, 1000.0}) {
      std::vector<double> copy;
      for (double v : values) copy.push_back(v * scale);
      if (!std::all_of(copy.begin(), copy.end(), has)) continue;
      const double mine = off(values), theirs = off(copy);
      if (theirs < mine - 1e-12 || (std::abs(theirs - mine) <= 1e-12 && scale < 1)) return;
    }
    rows.push_back(SuggestedRow{values, evaluator.evaluate(values, poll)});
  });
  std::sort(rows.begin(), rows.end(), ranksBefore);
  return rows;
}

// The other rows of the candidates equal to `row` up to a power of ten.
int copiesOf(const std::vector<double>& candidates, const std::vector<double>& row) {
  int copies = 0;
  for (double scale : {0.001, 0.01, 0.1, 10.0, 100.0, 1000.0})
    copies += std::all_of(row.begin(), row.end(), [&](double v) {
      return std::any_of(candidates.begin(), candidates.end(),
                         [&](double c) { return std::abs(c / (v * scale) - 1) < 1e-9; });
    });
  return copies;
}

bool scaledCopies(const std::vector<double>& a, const std::vector<double>& b) {
  const double scale = b.front() / a.front();
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(b[i] / (a[i] * scale) - 1) > 1e-9) return false;
  return std::abs(std::log10(scale) - std::round(std::log10(scale))) < 1e-9;
}

SearchSettings settingsFor(ESeries series, double low, double high, int n) {
  SearchSettings s;
  s.candidates = seriesValues(series, low, high);
  s.conductors = n;
  s.count = 5;
  s.seconds = 30;
  return s;
}

// Both methods find the optimum of a space small enough to enumerate: branch and bound gives the five
// best exactly, the local search (forced by a zero limit) the best.
TEST(SeriesSearch, FindsTheEnumeratedOptimum) {
  struct Case {
    ESeries series;
    double low, high;
    int n;
  };
  for (const Case& c : {Case{ESeries::kE6, 100, 1000, 3}, Case{ESeries::kE12, 100, 10000, 4},
                        Case{ESeries::kE24, 10, 1000, 3}, Case{ESeries::kE12, 100, 10000, 2}}) {
    SearchSettings s = settingsFor(c.series, c.low, c.high, c.n);
    std::vector<SuggestedRow> expected = allRowsRanked(s.candidates, c.n);
    StandIn evaluator;
    RatioStandIn byRatio;
    std::atomic<bool> cancel{false};
    for (const RowEvaluator* e :
         {static_cast<const RowEvaluator*>(&evaluator), static_cast<const RowEvaluator*>(&byRatio)}) {
      SearchResult exact = searchSeries(s, *e, cancel);
      EXPECT_TRUE(exact.exhaustive);
      ASSERT_EQ(exact.rows.size(), 5u);
      for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(exact.rows[i].values, expected[i].values) << i;
        EXPECT_EQ(exact.rows[i].scaledCopies, copiesOf(s.candidates, exact.rows[i].values)) << i;
      }
    }

    s.exhaustiveLimit = 0;
    s.maxRounds = 60;
    SearchResult local = searchSeries(s, evaluator, cancel);
    EXPECT_FALSE(local.exhaustive);
    ASSERT_FALSE(local.rows.empty());
    EXPECT_EQ(local.rows[0].values, expected[0].values) << seriesName(c.series) << " n=" << c.n;
    // No slot of the local search goes to a copy of another row.
    for (size_t i = 0; i < local.rows.size(); ++i)
      for (size_t j = i + 1; j < local.rows.size(); ++j)
        EXPECT_FALSE(scaledCopies(local.rows[i].values, local.rows[j].values)) << i << " " << j;
  }
}

// Rows without any resistor tolerance rank by the margin with exact resistors before anything else.
TEST(SeriesSearch, RanksRowsWithoutToleranceByTheExactMargin) {
  auto row = [](double tr, double exact, double error, std::vector<double> values) {
    ToleranceResult figures;
    figures.maxResistorTolerance = tr;
    figures.maxAnalyserError = error;
    SuggestedRow r{std::move(values), figures};
    r.exactMargin = exact;
    return r;
  };
  struct Case {
    SuggestedRow first, second;
  };
  for (const Case& c : {Case{row(0.001, -5, 0, {2}), row(0, 1, 1, {1})},        // any tolerance first
                        Case{row(0, -0.01, 0, {2}), row(0, -0.02, 1, {1})},     // then the exact margin
                        Case{row(0.01, -1, 0.2, {2}), row(0.01, 1, 0.1, {1})},  // ignored with a tolerance
                        Case{row(0, -0.01, 0, {1}), row(0, -0.01, 0, {2})}}) {
    EXPECT_TRUE(ranksBefore(c.first, c.second));
    EXPECT_FALSE(ranksBefore(c.second, c.first));
  }
}

// A stand-in that sets the cancel flag once it has bounded or evaluated `after` rows.
class CancelsAfter : public StandIn {
 public:
  CancelsAfter(std::atomic<bool>& cancel, int after) : cancel_(cancel), after_(after), left_(after) {}
  int evaluated() const { return after_ - left_; }
  double bound(const std::vector<double>& values, WorkPoll& poll) const override {
    if (--left_ <= 0) cancel_ = true;
    return StandIn::bound(values, poll);
  }
  RowResult evaluate(const std::vector<double>& values, WorkPoll& poll) const override {
    if (--left_ <= 0) cancel_ = true;
    return StandIn::evaluate(values, poll);
  }

 private:
  std::atomic<bool>& cancel_;
  const int after_;
  mutable std::atomic<int> left_;
};

// A cancelled search keeps the rows it found, marked stopped early: the local search those of the rounds it
// completed (the same as a search of that many rounds), branch and bound the rows evaluated until then.
TEST(SeriesSearch, CancelKeepsTheRowsFoundSoFar) {
  for (int64_t exhaustiveLimit : {int64_t{0}, int64_t{1} << 40}) {
    SearchSettings s = settingsFor(ESeries::kE96, 100, 100000, 5);
    s.exhaustiveLimit = exhaustiveLimit;
    s.seconds = 1e6;  // only the cancel ends it
    std::atomic<bool> cancel{false};
    CancelsAfter evaluator(cancel, 3000);
    SearchResult stopped = searchSeries(s, evaluator, cancel);
    EXPECT_TRUE(stopped.stoppedEarly);
    EXPECT_FALSE(stopped.exhaustive);
    EXPECT_FALSE(stopped.change);
    ASSERT_FALSE(stopped.rows.empty()) << exhaustiveLimit;
    EXPECT_TRUE(std::is_sorted(stopped.rows.begin(), stopped.rows.end(), ranksBefore));
    if (exhaustiveLimit == 0) {
      ASSERT_GT(stopped.rounds, 0);
      s.maxRounds = static_cast<int>(stopped.rounds);
      std::atomic<bool> never{false};
      StandIn plain;
      SearchResult same = searchSeries(s, plain, never);
      EXPECT_FALSE(same.stoppedEarly);
      ASSERT_EQ(same.rows.size(), stopped.rows.size());
      for (size_t i = 0; i < same.rows.size(); ++i) EXPECT_EQ(same.rows[i].values, stopped.rows[i].values);
    }
  }
  // The search for the largest n stops with it, keeping what it found: cancelled halfway through the
  // evaluations of the whole search.
  SearchSettings s = settingsFor(ESeries::kE24, 100, 100000, 2);
  s.seconds = 1e6;
  std::atomic<bool> cancel{false};
  CancelsAfter counting(cancel, std::numeric_limits<int>::max());
  searchLargestConductors(s, counting, cancel);
  ASSERT_FALSE(cancel);
  CancelsAfter evaluator(cancel, counting.evaluated() / 2);
  LargestSearch found = searchLargestConductors(s, evaluator, cancel);
  EXPECT_TRUE(found.stoppedEarly);
  EXPECT_GT(found.conductors, 0);
  EXPECT_FALSE(found.result.rows.empty());
}

// The same seed and rounds give the same rows whatever the thread count: the same rows, counts and figures on
// one thread and on eight, over a wide space and over one so small that many walkers ask for the same rows in
// a round, where the threads race to give them their figures.
TEST(SeriesSearch, DeterministicForASeedOnAnyThreadCount) {
  struct Case {
    ESeries series;
    double low, high;
    int n, rounds;
  };
  for (const Case& c : {Case{ESeries::kE96, 100, 100000, 5, 6}, Case{ESeries::kE12, 100, 1000, 4, 40}}) {
    SCOPED_TRACE(c.n);
    SearchSettings s = settingsFor(c.series, c.low, c.high, c.n);
    s.exhaustiveLimit = 0;
    s.maxRounds = c.rounds;
    s.seed = 7;
    StandIn evaluator;
    std::atomic<bool> cancel{false};
    s.threads = 1;
    SearchResult one = searchSeries(s, evaluator, cancel);
    for (int run = 0; run < 3; ++run) {
      s.threads = 8;
      SearchResult eight = searchSeries(s, evaluator, cancel);
      ASSERT_EQ(one.rows.size(), eight.rows.size());
      for (size_t i = 0; i < one.rows.size(); ++i) {
        EXPECT_EQ(one.rows[i].values, eight.rows[i].values);
        EXPECT_EQ(one.rows[i].figures().maxResistorTolerance, eight.rows[i].figures().maxResistorTolerance);
      }
      EXPECT_EQ(one.evaluations, eight.evaluations);
      EXPECT_EQ(one.analyses, eight.analyses);
    }
    EXPECT_GT(one.analyses, 0);
    EXPECT_LE(one.analyses, one.evaluations);
    // Every row is n distinct candidates, best first.
    for (const SuggestedRow& row : one.rows) {
      EXPECT_EQ(row.values.size(), static_cast<size_t>(c.n));
      EXPECT_TRUE(std::adjacent_find(row.values.begin(), row.values.end(),
                                     [](double a, double b) { return a >= b; }) == row.values.end());
    }
    EXPECT_TRUE(std::is_sorted(one.rows.begin(), one.rows.end(), ranksBefore));
  }
}

TEST(SeriesSearch, CancelBeforeTheFirstRowAndBudgetEnds) {
  SearchSettings s = settingsFor(ESeries::kE96, 100, 100000, 6);
  StandIn evaluator;
  std::atomic<bool> cancel{true};
  SearchResult cancelled = searchSeries(s, evaluator, cancel);
  EXPECT_TRUE(cancelled.stoppedEarly);
  EXPECT_TRUE(cancelled.rows.empty());
  cancel = false;
  s.seconds = 0.05;
  int reports = 0;
  SearchResult result = searchSeries(s, evaluator, cancel, [&](const SearchProgress&) { ++reports; });
  EXPECT_FALSE(result.rows.empty());
  EXPECT_GT(reports, 0);
}

// An analysis that polls and never ends, as one of a row of 30 values nearly does.
class Endless : public RowEvaluator {
 public:
  double bound(const std::vector<double>&, WorkPoll&) const override { return 1; }
  RowResult evaluate(const std::vector<double>&, WorkPoll& poll) const override {
    for (;;) {
      poll.check();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// The budget and the cancel flag both end the search inside an evaluation, in either method, with no rows
// (the cancel marks them stopped early). A search that only looked between evaluations would never
// end (the test's ctest TIMEOUT catches that).
TEST(SeriesSearch, BudgetAndCancelEndInsideAnEvaluation) {
  Endless evaluator;
  for (int64_t exhaustiveLimit : {int64_t{200000}, int64_t{0}}) {
    SearchSettings s = settingsFor(ESeries::kE6, 100, 1000, 3);
    s.exhaustiveLimit = exhaustiveLimit;
    s.seconds = 0.2;
    std::atomic<bool> cancel{false};
    SearchResult result = searchSeries(s, evaluator, cancel);
    EXPECT_TRUE(result.rows.empty()) << exhaustiveLimit;
    EXPECT_FALSE(result.exhaustive);

    s.seconds = 1e6;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      cancel = true;
    });
    SearchResult stopped = searchSeries(s, evaluator, cancel);
    EXPECT_TRUE(stopped.stoppedEarly) << exhaustiveLimit;
    EXPECT_TRUE(stopped.rows.empty()) << exhaustiveLimit;
    canceller.join();
  }
}

TEST(SeriesSearch, BinaryWeightedRowRoundsToTheSeries) {
  std::vector<double> e24 = seriesValues(ESeries::kE24, 100, 100000);
  EXPECT_EQ(binaryWeightedRow(e24, 4), (std::vector<double>{100, 200, 390, 820}));
  // 2^12 does not fit 100 … 100000: the geometric row over the whole range.
  std::vector<double> wide = binaryWeightedRow(e24, 12);
  EXPECT_EQ(wide.front(), 100);
  EXPECT_EQ(wide.back(), 100000);
}

}  // namespace
}  // namespace tarvelin
