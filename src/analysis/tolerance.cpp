// Tolerance mode: the row's margin at the best (or fixed) shunt, found by the margin search
// (margin_search.h), and the largest resistor tolerance by bisection on the shunts that separate.
#include "analysis/tolerance.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/connection_masks.h"
#include "analysis/margin_search.h"
#include "common/failure.h"
#include "common/number_text.h"

namespace tarvelin {

using namespace margins;

namespace {

Model makeModel(const ToleranceSettings& s, double tr, double e) {
  const double u = s.supplyVoltage;
  return Model{u * (1 - s.supplyTolerance),
               u * (1 + s.supplyTolerance),
               1 - s.shuntTolerance,
               1 + s.shuntTolerance,
               1 + tr,
               1 - tr,
               e,
               kMarginSlack * (u * (1 + s.supplyTolerance))};
}

// The largest shown tolerance at which some shunt (the fixed one when set) gives a positive margin by the
// model's formulas. Bisection between 0 and the tolerance at which the closest pair would overlap even with
// an exact shunt, supply and analyser, to a fraction of the step it is shown in; then the shown values at or
// below the bracket are tried until one is proven at a shunt.
ProvenTolerance largestResistorTolerance(const ConnectionValues& values, const ToleranceSettings& settings,
                                         WorkPoll& poll) {
  const double fixed = settings.fixedShunt.value_or(0);
  auto modelAt = [&](double tr) { return makeModel(settings, tr, settings.analyserError); };
  auto marginAt = [&](double tr, double shunt) { return rowMargin(values, modelAt(tr), shunt, poll).margin; };
  double lo = 0;
  // With a free shunt, the shunts that separate every pair with exact resistors come first: when there are
  // none, no tolerance is, and the closest pair (from the same scan) is not needed.
  Interval common = kEveryShunt;
  double closestRatio = 1;
  if (fixed > 0) {
    closestRatio = closestPair(values, poll).margin;
  } else {
    const Separation exact = separationOfAll(values, modelAt(lo), true, poll);
    if (!exact.common) return {};
    common = *exact.common;
    closestRatio = exact.closest.margin;
  }
  double hi = (closestRatio - 1) / (closestRatio + 1);
  if (!(hi > 0)) return {};
  if (fixed > 0) {
    if (!(marginAt(0, fixed) > 0)) return {};
    bisectTolerance(lo, hi, [&](double mid) { return marginAt(mid, fixed) > 0; });
  } else {
    // `common`: the shunts that separate every pair, over all shunts: with e = 0 they reach down to 0, and
    // the tolerance is then decided by the neighbours' ratios alone (a supply tolerance only lowers the end).
    // A pair whose separated shunts at `hi` cover those of every pair at `lo` never decides between them:
    // its shunts only grow as the tolerance falls, and the common shunts only shrink as it rises.
    PairList list = uncovering(values, modelAt(hi), nullptr, common, poll);
    bisectTolerance(lo, hi, [&](double mid) {
      const Interval next = separatedByAll(values, modelAt(mid), &list, common, poll);
      const bool separated = next.lo < next.hi;
      if (separated) common = next;
      // The pairs that can still decide at the bracket's new upper end: `mid` when it fails.
      list = uncovering(values, modelAt(separated ? hi : mid), &list, common, poll);
      return separated;
    });
  }
  return proveBelow(hi, [&](double tr) -> std::optional<double> {
    double shunt = fixed;
    if (!(fixed > 0)) {
      const std::optional<Interval> separated = separationOfAll(values, modelAt(tr), false, poll).common;
      shunt = separated ? insideShunt(values, *separated) : 0;
    }
    if (shunt > 0 && std::isfinite(shunt) && marginAt(tr, shunt) > 0) return shunt;
    return std::nullopt;
  });
}

}  // namespace

ToleranceResult analyseTolerance(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& settings, WorkPoll& poll) {
  ToleranceResult result;
  const Model model = makeModel(settings, settings.resistorTolerance, settings.analyserError);
  // The largest shunt searched, in series with the largest connection and times the supply, must fit a
  // double: the readings of every shunt and connection then do too.
  const double largest = values[values.size() - 1];
  const double topShunt =
      (settings.fixedShunt ? *settings.fixedShunt : searchedShunts(values).hi) * model.sHi;
  if (!std::isfinite(topShunt + largest * model.rLo) || !std::isfinite(model.uHi * topShunt))
    throw FailureError(makeFailure(FailureKind::kOverflow));
  const bool fixed = settings.fixedShunt.has_value();
  std::optional<double> errorFree;  // the margin at the shunt without reading error, once known
  Best best;
  if (fixed) {
    const MarginPair margins = rowMargins(values, model, *settings.fixedShunt, poll);
    best = Best{*settings.fixedShunt, margins.withError};
    errorFree = margins.errorFree.margin;
  } else {
    best = bestShunt(values, model, poll);
  }
  const ProvenTolerance tolerance = largestResistorTolerance(values, settings, poll);
  if (!fixed && !(best.margin.margin > 0)) {
    // No shunt separates at the set tolerances: the shunt that serves the row best instead of the top of a
    // margin that is nowhere positive (which lies at an end of the swept shunts).
    double shunt = 0;
    if (tolerance.tolerance > 0) {
      const Model loosest = makeModel(settings, tolerance.tolerance, settings.analyserError);
      shunt = *tolerance.shunt;
      const std::optional<Best> top = bestSeparated(values, loosest, poll);
      // The best of the separated shunts; the proof's shunt when rounding leaves the search none.
      if (top && top->margin.margin > 0) shunt = top->shunt;
    } else if (const std::optional<Best> exact = bestSeparated(values, makeModel(settings, 0, 0), poll);
               exact && exact->margin.margin > 0) {
      shunt = exact->shunt;
    } else {
      shunt = std::sqrt(values[0]) * std::sqrt(values[values.size() - 1]);
    }
    const MarginPair margins = rowMargins(values, model, shunt, poll);
    best = Best{shunt, margins.withError};
    errorFree = margins.errorFree.margin;
  }
  result.shunt = best.shunt;
  result.minMargin = best.margin.margin;
  result.suitable = result.minMargin > 0;
  result.tightest = tableNeighbours(row, values, best.margin.pair, poll);
  if (!errorFree)
    errorFree =
        rowMargin(values, makeModel(settings, settings.resistorTolerance, 0), best.shunt, poll).margin;
  result.maxAnalyserError = *errorFree > 0 ? *errorFree / 2 : 0;
  result.maxResistorTolerance = tolerance.tolerance;
  return result;
}

double tolerancePercent(double fraction) {
  if (!(fraction > 0)) return 0;
  return roundHalfEven(fraction * 100, tolerancePlaces(fraction) - 2);
}

std::vector<ConnectionBand> connectionBands(const std::vector<double>& row, const ToleranceSettings& settings,
                                            double shunt) {
  const Model m = makeModel(settings, settings.resistorTolerance, settings.analyserError);
  std::vector<ConnectionBand> bands;
  bands.reserve((size_t{1} << row.size()) - 1);
  forEachConnection(row, [&](double value, uint32_t mask) {
    const double reading = settings.supplyVoltage * shunt / (shunt + value);
    bands.push_back(
        ConnectionBand{mask, value, reading, readingLo(m, shunt, value), readingHi(m, shunt, value)});
  });
  std::sort(bands.begin(), bands.end(), [](const ConnectionBand& x, const ConnectionBand& y) {
    return x.resistance != y.resistance ? x.resistance > y.resistance : x.mask < y.mask;
  });
  return bands;
}

}  // namespace tarvelin