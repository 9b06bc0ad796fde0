// Tolerance mode: the row's margin at the best (or fixed) shunt, found by the margin search
// (margin_search.h), and the largest resistor tolerance by bisection on the shunts that separate.
#include "analysis/tolerance.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/margin_search.h"
#include "analysis/path_ends.h"
#include "common/number_text.h"

namespace tarvelin {

using namespace margins;

namespace {

// The model at resistor tolerance tr: the scale form, or with every connection's ends (`ends`), where the
// resistors' factors are in the ends themselves.
Model makeModel(const ToleranceSettings& s, double tr, double e, bool ends) {
  const double u = s.supplyVoltage;
  const double d = s.drift();
  const double ds = s.shuntDrift();
  return Model{u * (1 - s.supplyTolerance),
               u * (1 + s.supplyTolerance),
               (1 - s.shuntTolerance) * (1 - ds),
               (1 + s.shuntTolerance) * (1 + ds),
               ends ? 1 : (1 + tr) * (1 + d),
               ends ? 1 : (1 - tr) * (1 - d),
               e,
               kMarginSlack * (u * (1 + s.supplyTolerance)),
               tr};
}

// What the analysis reads of a row: the ordered table of nominal values, whose bounds are scales of them
// (no path, one class), or every connection's ends in the order of the states (`path`).
struct RowSource {
  const ConnectionValues& values;
  const std::vector<double>& row;
  const ToleranceSettings& settings;
  PathEnds* path;
  WorkPoll& poll;

  Model model(double tr, double e) const { return makeModel(settings, tr, e, path != nullptr); }
  // The connections at tolerance tr: every one, or only those the listed pairs read.
  Ends at(double tr) const { return path ? path->at(tr, poll) : Ends(values); }
  Ends atPairs(double tr, const PairList& list) const {
    return path ? path->atPairs(tr, list, poll) : Ends(values);
  }
  // The connections' ordering values alone, no ends filled: for what reads only Ends::operator[].
  Ends order() const { return path ? Ends{path->middle(), nullptr, nullptr, path->size()} : Ends(values); }
  TightestPair neighbours(int64_t pair) const { return orderNeighbours(row, values, path, pair, poll); }
};

// The largest shown tolerance at which some shunt (the fixed one when set) gives a positive margin by the
// model's formulas. Bisection between 0 and the tolerance at which the closest pair would overlap even with
// an exact shunt, supply and analyser, to a fraction of the step it is shown in; then the shown values at or
// below the bracket are tried until one is proven at a shunt.
ProvenTolerance largestResistorTolerance(const RowSource& src) {
  const ToleranceSettings& settings = src.settings;
  WorkPoll& poll = src.poll;
  const double fixed = settings.fixedShunt.value_or(0);
  auto modelAt = [&](double tr) { return src.model(tr, settings.analyserError); };
  auto marginAt = [&](double tr, double shunt) {
    return rowMargin(src.at(tr), modelAt(tr), shunt, poll).margin;
  };
  double lo = 0;
  // With a free shunt, the shunts that separate every pair with exact resistors come first: when there are
  // none, no tolerance is, and the closest pair (from the same scan) is not needed.
  ShuntInterval common = kEveryShunt;
  double hi = 0;
  if (fixed > 0) {
    hi = src.path ? src.path->toleranceBound(poll) : ratioBound(closestPair(src.values, poll).ratio);
  } else {
    const Separation exact = separationOfAll(src.at(lo), modelAt(lo), !src.path, poll);
    if (!exact.common) return {};
    common = *exact.common;
    hi = src.path ? src.path->toleranceBound(poll) : ratioBound(exact.closest.ratio);
  }
  if (!(hi > 0)) return {};
  if (fixed > 0) {
    if (!(marginAt(0, fixed) > 0)) return {};
    bisectTolerance(lo, hi, [&](double mid) { return marginAt(mid, fixed) > 0; });
  } else {
    // `common`: the shunts that separate every pair, over all shunts: with e = 0 they reach down to 0, and
    // the tolerance is then decided by the neighbours' ratios alone (a supply tolerance only lowers the end).
    // A pair whose separated shunts at `hi` cover those of every pair at `lo` never decides between them:
    // its shunts only grow as the tolerance falls, and the common shunts only shrink as it rises.
    PairList list = uncovering(src.at(hi), modelAt(hi), nullptr, common, poll);
    bisectTolerance(lo, hi, [&](double mid) {
      const ShuntInterval next = separatedByAll(src.atPairs(mid, list), modelAt(mid), &list, common, poll);
      const bool separated = next.lo < next.hi;
      if (separated) common = next;
      // The pairs that can still decide at the bracket's new upper end: `mid` when it fails.
      const double end = separated ? hi : mid;
      list = uncovering(src.atPairs(end, list), modelAt(end), &list, common, poll);
      return separated;
    });
  }
  return proveBelow(hi, [&](double tr) -> std::optional<double> {
    double shunt = fixed;
    if (!(fixed > 0)) {
      const Ends ends = src.at(tr);
      const std::optional<ShuntInterval> separated = separationOfAll(ends, modelAt(tr), false, poll).common;
      shunt = separated ? insideShunt(ends, *separated) : 0;
    }
    if (shunt > 0 && std::isfinite(shunt) && marginAt(tr, shunt) > 0) return shunt;
    return std::nullopt;
  });
}

ToleranceResult analyseWith(const ConnectionValues& values, const std::vector<double>& row,
                            const ToleranceSettings& settings, PathEnds* path, WorkPoll& poll) {
  ToleranceResult result;
  const RowSource src{values, row, settings, path, poll};
  const double tr = settings.resistorTolerance;
  const Model model = src.model(tr, settings.analyserError);
  checkReadingsFit(src.at(tr), settings, model, path != nullptr);
  const bool fixed = settings.fixedShunt.has_value();
  std::optional<double> errorFree;  // the margin at the shunt without reading error, once known
  Best best;
  if (fixed) {
    const MarginPair margins = rowMargins(src.at(tr), model, *settings.fixedShunt, poll);
    best = Best{*settings.fixedShunt, margins.withError};
    errorFree = margins.errorFree.margin;
  } else {
    best = bestShunt(src.at(tr), model, poll);
  }
  const ProvenTolerance tolerance = largestResistorTolerance(src);
  if (!fixed && !(best.margin.margin > 0)) {
    // No shunt separates at the set tolerances: the shunt that serves the row best instead of the top of a
    // margin that is nowhere positive (which lies at an end of the swept shunts).
    auto separatedBest = [&](double r, double e) -> std::optional<double> {
      const std::optional<Best> top = bestSeparated(src.at(r), src.model(r, e), poll);
      if (top && top->margin.margin > 0) return top->shunt;
      return std::nullopt;
    };
    const double shunt = servingShunt(
        src.order(), tolerance,
        [&](double loosest) { return separatedBest(loosest, settings.analyserError); },
        [&] { return separatedBest(0, 0); });
    const MarginPair margins = rowMargins(src.at(tr), model, shunt, poll);
    best = Best{shunt, margins.withError};
    errorFree = margins.errorFree.margin;
  }
  result.shunt = best.shunt;
  result.minMargin = best.margin.margin;
  result.suitable = result.minMargin > 0;
  result.tightest = src.neighbours(best.margin.pair);
  if (!errorFree) errorFree = rowMargin(src.at(tr), src.model(tr, 0), best.shunt, poll).margin;
  result.maxAnalyserError = *errorFree > 0 ? *errorFree / 2 : 0;
  result.maxResistorTolerance = tolerance.tolerance;
  return result;
}

}  // namespace

ToleranceResult analyseTolerance(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& settings, WorkPoll& poll) {
  std::optional<PathEnds> path;
  if (needsEnds(settings)) path.emplace(row, settings, poll);
  return analyseWith(values, row, settings, path ? &*path : nullptr, poll);
}

ToleranceResult analyseTolerance(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& settings, PathEnds& order, WorkPoll& poll) {
  if (!needsEnds(settings)) return analyseWith(values, row, settings, nullptr, poll);
  order.use(settings);
  return analyseWith(values, row, settings, &order, poll);
}

ToleranceVerdict toleranceVerdict(const ConnectionValues& values, const std::vector<double>& row,
                                  const ToleranceSettings& settings, PathEnds& order, WorkPoll& poll) {
  PathEnds* path = nullptr;
  if (needsEnds(settings)) {
    order.use(settings);
    path = &order;
  }
  const RowSource src{values, row, settings, path, poll};
  const double tr = settings.resistorTolerance;
  const Model model = src.model(tr, settings.analyserError);
  checkReadingsFit(src.at(tr), settings, model, path != nullptr);
  const Best best = settings.fixedShunt
                        ? Best{*settings.fixedShunt, rowMargin(src.at(tr), model, *settings.fixedShunt, poll)}
                        : bestShunt(src.at(tr), model, poll);
  ToleranceVerdict verdict;
  if (best.margin.margin > 0) verdict = ToleranceVerdict{true, best.shunt, best.margin.margin};
  return verdict;
}

double tolerancePercent(double fraction) {
  if (!(fraction > 0)) return 0;
  return roundHalfEven(fraction * 100, tolerancePlaces(fraction) - 2);
}

Model toleranceModel(const ToleranceSettings& settings) {
  return makeModel(settings, settings.resistorTolerance, settings.analyserError, needsEnds(settings));
}

std::vector<ConnectionBand> connectionBands(const std::vector<double>& row, const ToleranceSettings& settings,
                                            double shunt) {
  const Model m = toleranceModel(settings);
  std::vector<ConnectionBand> bands;
  bands.reserve((size_t{1} << row.size()) - 1);
  forEachConnectionBand(row, settings, m, shunt, [&](uint32_t mask, double value, double lo, double hi) {
    const double reading = settings.supplyVoltage * shunt / (shunt + value);
    bands.push_back(ConnectionBand{mask, value, reading, lo, hi});
  });
  sortAsListed(bands.begin(), bands.end());
  return bands;
}

}  // namespace tarvelin