// The tolerance analysis as the series search's evaluator, with the ratio bound that spares most analyses.
#include "suggest/tolerance_evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/path_ends.h"
#include "check/connection_values.h"

namespace tarvelin {

double smallestNeighbourRatio(const ConnectionValues& values) {
  double ratio = values[values.size() - 1] / values[0];
  for (int64_t t = 1; t < values.size(); ++t) ratio = std::min(ratio, values[t] / values[t - 1]);
  return ratio;
}

double toleranceLimitOfRatio(double ratio, double shuntTolerance) {
  // (1 - tr) / (1 + tr) = q with q = (1 + ts) / ((1 - ts) r).
  const double q = (1 + shuntTolerance) / ((1 - shuntTolerance) * ratio);
  return q >= 1 ? 0 : (1 - q) / (1 + q);
}

double toleranceLimitOfRatio(double ratio, const ToleranceSettings& settings) {
  const double ts = settings.shuntTolerance, ds = settings.shuntDrift(), d = settings.drift();
  // Multiplied in this order, a drift of 0 leaves every product as toleranceLimitOfRatio's own.
  const double q = (1 + ts) * (1 + ds) * (1 + d) / ((1 - ts) * (1 - ds) * (1 - d) * ratio);
  return q >= 1 ? 0 : (1 - q) / (1 + q);
}

namespace {

// f(tr) = alpha + beta tr.
struct Line {
  double alpha, beta;
};

// The smallest tr in [0, 1) at which every line is at least 0; 1 when there is none.
double earliestAtLeastZero(const Line (&lines)[4]) {
  double lo = 0, hi = 1;
  for (const Line& line : lines) {
    if (line.beta > 0)
      lo = std::max(lo, -line.alpha / line.beta);
    else if (line.alpha < 0)
      return 1;
    else if (line.beta < 0)
      hi = std::min(hi, -line.alpha / line.beta);
  }
  return lo <= hi && lo < 1 ? lo : 1;
}

// A relative widening of the bounds for the rounding of their few operations.
constexpr double kPathBoundWidening = 1e-9;

// Rows up to this many values have their sums merged on the calling thread's own buffers (2^16 sums, 1 MB
// with the merge's), sparing the table's allocation at every bound of the enumeration; longer ones take the
// engine's table.
constexpr size_t kMergedRow = 16;

// Calls visit(gx, gy) with the conductances (reciprocal values) of every two neighbouring connections of
// `row`, x the larger value (gx <= gy).
template <typename Visit>
void forEachNeighbours(const std::vector<double>& row, WorkPoll& poll, Visit visit) {
  if (row.size() > kMergedRow) {
    const ConnectionValues values(row, poll);
    for (int64_t t = 1; t < values.size(); ++t) visit(1 / values[t], 1 / values[t - 1]);
    return;
  }
  // The sums of reciprocals ascending, one value at a time: merge(L, {1/v}, L + 1/v).
  thread_local std::vector<double> sums, merged;
  sums.clear();
  for (double v : row) {
    const double r = 1 / v;
    merged.clear();
    size_t i = 0, j = 0;
    bool own = false;
    const size_t count = sums.size();
    while (i < count || !own || j < count) {
      const double shifted = !own ? r : j < count ? sums[j] + r : std::numeric_limits<double>::infinity();
      if (i < count && sums[i] <= shifted) {
        merged.push_back(sums[i++]);
      } else {
        merged.push_back(shifted);
        if (own) ++j;
        own = true;
      }
    }
    sums.swap(merged);
  }
  for (size_t k = 1; k < sums.size(); ++k) visit(sums[k - 1], sums[k]);
}

}  // namespace

PathBound pathBound(const std::vector<double>& row, const ToleranceSettings& settings, WorkPoll& poll) {
  PathBound bound;
  if (row.size() < 2) {
    bound.tolerance = std::numeric_limits<double>::infinity();
    return bound;
  }
  const double a = settings.pathMin, b = settings.pathMax, m = (a + b) / 2;
  const double d = settings.drift();
  const double p = (1 - settings.shuntTolerance) * (1 - settings.shuntDrift());
  const double q = (1 + settings.shuntTolerance) * (1 + settings.shuntDrift());
  const double n = static_cast<double>(row.size());
  std::vector<double> middle;
  middle.reserve(row.size());
  for (double r : row) middle.push_back(r + m);
  // The bound of lo(x)(1 - ts)(1 - ds) is p (1 - d) Mx (1 - tr) + p c, with c = a - m (1 - d) + m (1 - d) tr
  // or c / n; that of hi(y)(1 + ts)(1 + ds) is q (1 + d) My (1 + tr) + q c', with c' = b - m (1 + d) - m
  // (1 + d) tr or c' / n. The lines below are their differences, each alpha + beta tr, times gx gy > 0 (which
  // moves no line's sign nor root, and spares the divisions).
  const double lowScale = p * (1 - d), highScale = q * (1 + d);
  const double lowStart = p * (a - m * (1 - d)), lowSlope = p * m * (1 - d);
  const double highStart = q * (b - m * (1 + d)), highSlope = q * m * (1 + d);
  double tolerance = 1;
  double closestLow = std::numeric_limits<double>::infinity(), closestHigh = 1;  // their ratio: exactRatio
  forEachNeighbours(middle, poll, [&](double gx, double gy) {
    if (!(gx < gy)) {
      // Equal middles: lo(x) <= Mx = My <= hi(y), overlapping at every tolerance.
      tolerance = 0;
      if (closestLow > closestHigh) closestLow = closestHigh = 1;
      return;
    }
    const double w = gx * gy, u = lowScale * gy, v = highScale * gx;
    const double ls = lowStart * w, lr = lowSlope * w, hs = highStart * w, hr = highSlope * w;
    const Line lows[2] = {{u + ls, lr - u}, {u + ls / n, lr / n - u}};
    const Line highs[2] = {{v + hs, v - hr}, {v + hs / n, v - hr / n}};
    const Line gaps[4] = {{highs[0].alpha - lows[0].alpha, highs[0].beta - lows[0].beta},
                          {highs[0].alpha - lows[1].alpha, highs[0].beta - lows[1].beta},
                          {highs[1].alpha - lows[0].alpha, highs[1].beta - lows[0].beta},
                          {highs[1].alpha - lows[1].alpha, highs[1].beta - lows[1].beta}};
    // A rising line still below 0 at the bound so far has its root above it: such a pair cannot lower the
    // bound (most pairs end here).
    bool lowers = true;
    for (const Line& gap : gaps)
      if (gap.beta > 0 && gap.alpha + gap.beta * tolerance < 0) lowers = false;
    if (lowers) tolerance = std::min(tolerance, earliestAtLeastZero(gaps));
    const double low = std::max(lows[0].alpha, lows[1].alpha);
    const double high = std::min(highs[0].alpha, highs[1].alpha);
    if (!(high > 0)) return;  // no bound of hi(y) above 0: no ratio
    if (low * closestHigh < closestLow * high) {
      closestLow = low;
      closestHigh = high;
    }
  });
  const double ratio = closestLow / closestHigh;
  bound.tolerance = tolerance > 0 ? std::min(1.0, tolerance * (1 + kPathBoundWidening)) : 0;
  bound.exactRatio = ratio * (1 + kPathBoundWidening);
  return bound;
}

ConnectionValues nominalTable(const std::vector<double>& row, const ToleranceSettings& settings,
                              WorkPoll& poll) {
  return needsEnds(settings) ? ConnectionValues() : ConnectionValues(row, poll);
}

ToleranceEvaluator::ToleranceEvaluator(const ToleranceSettings& settings) : settings_(settings) {
  settings_.fixedShunt.reset();
}

double rowToleranceBound(const std::vector<double>& row, const ToleranceSettings& settings, WorkPoll& poll) {
  if (row.size() < 2) return std::numeric_limits<double>::infinity();
  if (settings.hasPath()) return pathBound(row, settings, poll).tolerance;
  const ConnectionValues values(row, poll);
  return toleranceLimitOfRatio(smallestNeighbourRatio(values), settings);
}

std::optional<double> ratioToleranceBound(double ratio, const ToleranceSettings& settings) {
  if (settings.hasPath()) return std::nullopt;
  return toleranceLimitOfRatio(ratio, settings);
}

double ToleranceEvaluator::bound(const std::vector<double>& row, WorkPoll& poll) const {
  return rowToleranceBound(row, settings_, poll);
}

std::optional<double> ToleranceEvaluator::boundOfRatio(double ratio) const {
  return ratioToleranceBound(ratio, settings_);
}

RowScreen ToleranceEvaluator::screen(const std::vector<double>& row, WorkPoll& poll) const {
  RowScreen screen;
  if (row.size() < 2) {
    screen.toleranceBound = std::numeric_limits<double>::infinity();
    return screen;
  }
  if (settings_.hasPath()) {
    const PathBound path = pathBound(row, settings_, poll);
    screen.toleranceBound = path.tolerance;
    if (screen.toleranceBound > 0) return screen;
    // Widened by a little for rounding, as below; no finite ratio bounds nothing but the supply.
    const double s = std::sqrt(std::max(1.0, path.exactRatio));
    const double spread = std::isfinite(s) ? (s - 1) / (s + 1) : 1;
    screen.marginBound = settings_.supplyVoltage * (spread + 1e-9) - 2 * settings_.analyserError;
    return screen;
  }
  const ConnectionValues values(row, poll);
  const int64_t last = values.size() - 1;
  const double ratio = smallestNeighbourRatio(values);
  screen.toleranceBound = toleranceLimitOfRatio(ratio, settings_);
  if (screen.toleranceBound > 0) return screen;
  const double ts = settings_.shuntTolerance, ds = settings_.shuntDrift(), d = settings_.drift();
  const double k = ratio * ((1 - ts) * (1 - ds) * (1 - d)) / ((1 + ts) * (1 + ds) * (1 + d));
  // Far enough below 1 that no rounding in the analysis's own formulas finds that pair separated.
  if (k < 1 - 1e-9) {
    ToleranceSettings exact = settings_;
    exact.resistorTolerance = 0;
    exact.fixedShunt = std::sqrt(values[0]) * std::sqrt(values[last]);
    screen.marginBound = analyseTolerance(values, row, exact, poll).minMargin;
    screen.marginExact = true;
  } else {
    // A supply tolerance only narrows the margin; the bound is widened by a little for rounding.
    const double s = std::sqrt(k);
    screen.marginBound = settings_.supplyVoltage * ((s - 1) / (s + 1) + 1e-9) - 2 * settings_.analyserError;
  }
  return screen;
}

RowResult ToleranceEvaluator::evaluate(const std::vector<double>& row, WorkPoll& poll) const {
  const ConnectionValues values = nominalTable(row, settings_, poll);
  return analyseTolerance(values, row, settings_, poll);
}

double ToleranceEvaluator::exactMargin(const std::vector<double>& row, const RowResult& result,
                                       WorkPoll& poll) const {
  (void)result;
  ToleranceSettings exact = settings_;
  exact.resistorTolerance = 0;
  const ConnectionValues values = nominalTable(row, settings_, poll);
  return analyseTolerance(values, row, exact, poll).minMargin;
}

namespace {

// The largest value at most x (> 0) shown with 3 significant digits of the percent or to 0.001 %,
// whichever is finer.
double shownBelow(double x) {
  if (!(x > 0)) return 0;
  const int exponent = static_cast<int>(std::floor(std::log10(x)));
  const double scale = std::pow(10.0, std::max(5, 2 - exponent));
  return std::floor(x * scale * (1 + 1e-12)) / scale;
}

// Bisections of the shunt tolerance: far below the 3 significant digits it is shown with.
constexpr int kShuntBisections = 24;

}  // namespace

std::optional<SuitabilityChange> ToleranceEvaluator::suitabilityChange(const std::vector<double>& row,
                                                                       WorkPoll& poll) const {
  if (row.size() < 2) return std::nullopt;
  const ConnectionValues values = nominalTable(row, settings_, poll);
  SuitabilityChange change;
  ToleranceSettings s = settings_;
  s.analyserError = 0;
  const ToleranceResult errorFree = analyseTolerance(values, row, s, poll);
  // The margin falls by 2e at every shunt, so the best shunt without error leaves the most room for it.
  if (errorFree.suitable) change.analyserError = errorFree.minMargin / 2;

  s = settings_;
  change.shuntTolerance = largestSuitingShuntTolerance(settings_.shuntTolerance, [&](double ts) {
    s.shuntTolerance = ts;
    return analyseTolerance(values, row, s, poll).suitable;
  });
  return change;
}

std::optional<double> largestSuitingShuntTolerance(double current,
                                                   const std::function<bool(double)>& suitsAt) {
  if (!suitsAt(0)) return std::nullopt;
  double lo = 0, hi = current;
  if (suitsAt(hi)) lo = hi;  // suitable already: nothing to change
  for (int step = 0; step < kShuntBisections && lo < hi; ++step) {
    const double mid = lo + (hi - lo) / 2;
    (suitsAt(mid) ? lo : hi) = mid;
  }
  // A shown value at most lo suits too: a narrower shunt tolerance only widens the margins.
  return lo > 0 ? shownBelow(lo) : 0.0;
}

}  // namespace tarvelin
