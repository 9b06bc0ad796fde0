// ADC codes: the continuous code model is the tolerance analysis' model in LSB (margin_search.h), so the
// shunt of the largest margin, the separated shunts and the closest pair come from there. On top of it: the
// open state's pair, whose margin x_lo(first) - E only grows with the shunt, and the integer rule.
//
// The integer rule holds for a pair exactly when some integer t in 1 … 2^N - 1 has x_hi(a) < t <= x_lo(b).
// For one t both conditions bound the shunt in closed form (x_hi grows and x_lo grows with the shunt), so
// the shunts at which a pair is told apart are a union of intervals, one per t, and the shunts that tell
// every pair apart their intersection. Pairs whose margin exceeds 1 LSB over the shunts looked at are told
// apart there anyway (some integer lies in a gap wider than 1) unless the top code clamps; only the others
// are intersected. Every shunt reported is then checked by the formulas themselves, code by code.
#include "analysis/adc_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/connection_masks.h"
#include "analysis/margin_search.h"
#include "check/parallel.h"
#include "common/failure.h"

namespace tarvelin {

using namespace margins;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int64_t kScanChunk = int64_t{1} << 16;
// Thresholds tried per pair when the shunts looked at span more codes: the intersection is then taken
// around the middle of those shunts only, which can miss shunts (never report one that fails).
constexpr int64_t kThresholdWindow = int64_t{1} << 14;
// Shunts at an interval's edge are moved inside by this share, where the closed-form ends and the formulas
// may round apart.
constexpr double kInside = 1e-9;
// Intervals whose middles are tried before a feasible set is given up as rounding noise.
constexpr size_t kMiddlesTried = 16;
// The crossing of the open state's margin with the row's is found to this relative precision of the shunt.
constexpr double kCrossingPrecision = 1e-10;
constexpr int kCrossingSteps = 200;
// See tolerance.cpp: bisection to a share of the shown step, bounded in steps; proof attempts.
constexpr double kToleranceBracket = 1.0 / 16;
constexpr int kToleranceBisections = 200;
constexpr int kProofSteps = 4;
constexpr int kProofAttempts = 64;
constexpr int kMaxBits = 32;

using Intervals = std::vector<Interval>;  // ascending, disjoint; each [lo, hi)

// What every step of the analysis looks at.
struct Chain {
  const ConnectionValues& values;
  const ToleranceSettings& tolerance;
  const AdcSettings& adc;
  WorkPoll& poll;

  const double* d() const { return values.descending(); }
  int64_t pairs() const { return values.size() - 1; }
  // The model at N bits, resistor tolerance tr and error E (LSB).
  Model model(int bits, double tr, double error) const {
    const double scale = std::ldexp(1.0, bits);
    double kLo = scale * (1 - adc.gainError);
    double kHi = scale * (1 + adc.gainError);
    if (adc.reference) {
      const double u = tolerance.supplyVoltage;
      kLo = kLo * (u * (1 - tolerance.supplyTolerance)) / (*adc.reference * (1 + adc.referenceTolerance));
      kHi = kHi * (u * (1 + tolerance.supplyTolerance)) / (*adc.reference * (1 - adc.referenceTolerance));
    }
    const double ts = tolerance.shuntTolerance;
    return Model{kLo, kHi, 1 - ts, 1 + ts, 1 + tr, 1 - tr, error, kMarginSlack * kHi};
  }
  Progress progress(int64_t done, int64_t total) const {
    return Progress{Progress::Stage::kTolerance, 0, 0, std::min(done, total), total};
  }
};

// The bounds at a shunt that may be infinite (their limits there).
double loAt(const Model& m, double shunt, double rc) {
  return std::isinf(shunt) ? m.uLo - m.e : readingLo(m, shunt, rc);
}
double hiAt(const Model& m, double shunt, double rc) {
  return std::isinf(shunt) ? m.uHi + m.e : readingHi(m, shunt, rc);
}

// The margin of the open state's pair: x_lo of the first connection (the largest value) less x_hi(open) = E.
double openMargin(const Chain& c, const Model& m, double shunt) {
  return readingLo(m, shunt, c.d()[1]) - m.e;
}

// The margin at a shunt over every pair, the open state's (pair 0) included.
PairMinimum chainMargin(const Chain& c, const Model& m, double shunt) {
  PairMinimum found{openMargin(c, m, shunt), 0};
  takeSmaller(found, rowMargin(c.values, m, shunt, c.poll));
  return found;
}

// The first pair in ascending reading not told apart at `shunt` by the formulas: 0 the open state's, i the
// pair (d[i], d[i + 1]); -1 when every pair is told apart.
int64_t firstOverlap(const Chain& c, const Model& m, int bits, double shunt) {
  const double* d = c.d();
  if (adcCode(m.e, bits) >= adcCode(readingLo(m, shunt, d[1]), bits)) return 0;
  const std::vector<int64_t> parts = chunkParts<int64_t>(
      1, c.pairs() + 1, kScanChunk, c.poll.threads(),
      [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i)
          if (adcCode(readingHi(m, shunt, d[i]), bits) >= adcCode(readingLo(m, shunt, d[i + 1]), bits))
            return i;
        return int64_t{-1};
      },
      [&](int64_t done) { c.poll(c.progress(done * kScanChunk, c.pairs())); });
  for (int64_t part : parts)
    if (part >= 0) return part;
  return -1;
}

bool toldApart(const Chain& c, const Model& m, int bits, double shunt) {
  return shunt > 0 && std::isfinite(shunt) && firstOverlap(c, m, bits, shunt) < 0;
}

// The shunt of the largest margin, the open state's pair included. That pair's margin grows with the shunt
// and the row's has one hill, so the top is the row's, or, where the open state's margin is the smaller
// there, the crossing of the two above it.
Best chainBest(const Chain& c, const Model& m) {
  Best best = bestShunt(c.values, m, c.poll);
  if (openMargin(c, m, best.shunt) >= best.margin.margin) return best;
  auto below = [&](double logShunt) {
    const double shunt = std::exp(logShunt);
    return openMargin(c, m, shunt) < rowMargin(c.values, m, shunt, c.poll).margin;
  };
  double left = std::log(best.shunt);
  double right = left + 1;
  for (int step = 0; step < kCrossingSteps && below(right); ++step) {
    left = right;
    right += 1;
  }
  for (int step = 0; step < kCrossingSteps && right - left > kCrossingPrecision; ++step) {
    const double middle = left + (right - left) / 2;
    (below(middle) ? left : right) = middle;
  }
  const Best atLeft{std::exp(left), chainMargin(c, m, std::exp(left))};
  const Best atRight{std::exp(right), chainMargin(c, m, std::exp(right))};
  return atRight.margin.margin > atLeft.margin.margin ? atRight : atLeft;
}

// The closed-form shunt bounds of one threshold t: x_hi(rc, S) < t exactly below shuntBelow, x_lo(rc, S) >= t
// exactly from shuntFrom on.
double shuntBelow(const Model& m, double rc, double t) {
  const double y = t - m.e;
  if (!(y > 0)) return 0;
  if (y >= m.uHi) return kInfinity;
  return y * rc * m.rHi / ((m.uHi - y) * m.sHi);
}
double shuntFrom(const Model& m, double rc, double t) {
  const double y = t + m.e;
  if (!(y > 0)) return 0;
  if (y >= m.uLo) return kInfinity;
  return y * rc * m.rLo / ((m.uLo - y) * m.sLo);
}

Intervals intersect(const Intervals& x, const Intervals& y) {
  Intervals both;
  size_t i = 0;
  size_t j = 0;
  while (i < x.size() && j < y.size()) {
    const double lo = std::max(x[i].lo, y[j].lo);
    const double hi = std::min(x[i].hi, y[j].hi);
    if (lo < hi) both.push_back(Interval{lo, hi});
    (x[i].hi < y[j].hi ? i : j) += 1;
  }
  return both;
}

// The shunts within `hull` at which pair (high, low) is told apart, for thresholds tLo … tHi.
Intervals pairShunts(const Model& m, double high, double low, double tLo, double tHi) {
  Intervals all;
  for (double t = tLo; t <= tHi; t += 1) {
    const double lo = shuntFrom(m, low, t);
    const double hi = shuntBelow(m, high, t);
    if (!(lo < hi)) continue;
    if (!all.empty() && lo <= all.back().hi) {
      all.back().hi = std::max(all.back().hi, hi);
    } else {
      all.push_back(Interval{lo, hi});
    }
  }
  return all;
}

// The shunts within `hull` at which the open state's pair and every listed pair are told apart (the pairs
// not listed are told apart in the whole hull).
Intervals feasibleShunts(const Chain& c, const Model& m, int bits, Interval hull, const PairList& list) {
  const double top = adcFullScale(bits);
  const double* d = c.d();
  const double openThreshold = std::floor(m.e) + 1;
  if (openThreshold > top) return {};
  hull.lo = std::max(hull.lo, shuntFrom(m, d[1], openThreshold));
  if (!(hull.lo < hull.hi)) return {};
  Intervals feasible{hull};
  for (size_t k = 0; k < list.size() && !feasible.empty(); ++k) {
    if (k % 4096 == 0) c.poll(c.progress(static_cast<int64_t>(k), static_cast<int64_t>(list.size())));
    const double high = d[list[k]];
    const double low = d[list[k] + 1];
    const double first = feasible.front().lo;
    const double last = feasible.back().hi;
    // One threshold more on each side than the bounds give: the closed forms and the formulas may round
    // apart, and a threshold too many only adds an empty interval.
    double tLo = std::max(1.0, std::floor(hiAt(m, first, high)));
    double tHi = std::min(top, std::floor(loAt(m, last, low)) + 1);
    if (tHi - tLo > kThresholdWindow) {
      const double middle = first > 0 && std::isfinite(last) ? std::sqrt(first) * std::sqrt(last) : last / 2;
      const double centre = std::floor(readingLo(m, middle, low));
      tLo = std::max(tLo, centre - kThresholdWindow / 2);
      tHi = std::min(tHi, tLo + kThresholdWindow);
    }
    feasible = intersect(feasible, pairShunts(m, high, low, tLo, tHi));
  }
  return feasible;
}

// The pairs that can fail the integer rule somewhere in `hull`: those of `from` (all when null) whose
// margin is not above 1 LSB all over it, and those whose upper code can reach the top code (clamped).
PairList tightPairs(const Chain& c, const Model& m, int bits, Interval hull, const PairList* from) {
  Model wider = m;
  wider.e = m.e + 0.5;  // its margin is the model's less 1 LSB
  PairList list = uncovering(c.values, wider, from, hull, c.poll);
  const double top = adcFullScale(bits);
  const double* d = c.d();
  for (int64_t i = c.pairs(); i >= 1 && hiAt(m, hull.hi, d[i]) >= top - 1; --i)
    list.push_back(static_cast<uint32_t>(i));
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

// The shunts at which the margin is positive for every pair (the hull of those that can tell all apart),
// bounded by the searched shunts where they reach to 0 or infinity.
Interval separatedHull(const Chain& c, const Model& m, const PairList* list, Interval within) {
  Interval hull = separatedByAll(c.values, m, list, within, c.poll);
  const Interval searched = searchedShunts(c.values);
  if (!std::isfinite(hull.hi)) hull.hi = std::max(searched.hi, hull.lo * 2);
  if (!(hull.lo > 0)) hull.lo = std::min(searched.lo, hull.hi / 2);
  return hull;
}

Intervals allFeasible(const Chain& c, const Model& m, int bits) {
  const Interval hull = separatedHull(c, m, nullptr, kEveryShunt);
  if (!(hull.lo < hull.hi)) return {};
  return feasibleShunts(c, m, bits, hull, tightPairs(c, m, bits, hull, nullptr));
}

double inside(const Interval& x) {
  if (!std::isfinite(x.hi)) return x.lo * 2;
  return x.lo > 0 ? std::sqrt(x.lo) * std::sqrt(x.hi) : x.hi / 2;
}

// A shunt of `feasible` at which the formulas tell every pair apart: the middles of the widest intervals.
std::optional<double> provenShunt(const Chain& c, const Model& m, int bits, Intervals feasible) {
  std::sort(feasible.begin(), feasible.end(),
            [](const Interval& x, const Interval& y) { return x.hi / x.lo > y.hi / y.lo; });
  for (size_t k = 0; k < feasible.size() && k < kMiddlesTried; ++k) {
    const double shunt = inside(feasible[k]);
    if (toldApart(c, m, bits, shunt)) return shunt;
  }
  return std::nullopt;
}

// The shunt of the largest margin among those that tell every pair apart, proven by the formulas; none when
// none is found. The margin has one hill, so within the feasible shunts its top is the hill's own top when
// feasible, else the feasible shunt nearest it on either side.
std::optional<Best> bestToldApart(const Chain& c, const Model& m, int bits) {
  const Intervals feasible = allFeasible(c, m, bits);
  if (feasible.empty()) return std::nullopt;
  const Best top = chainBest(c, m);
  std::vector<double> tries;
  const auto right =
      std::find_if(feasible.begin(), feasible.end(), [&](const Interval& x) { return x.hi > top.shunt; });
  if (right != feasible.end() && right->lo <= top.shunt) {
    tries.push_back(top.shunt);
  } else {
    if (right != feasible.end()) tries.push_back(right->lo * (1 + kInside));
    if (right != feasible.begin()) tries.push_back(std::prev(right)->hi * (1 - kInside));
  }
  std::optional<Best> best;
  for (double shunt : tries) {
    if (!toldApart(c, m, bits, shunt)) continue;
    const Best here{shunt, chainMargin(c, m, shunt)};
    if (!best || here.margin.margin > best->margin.margin) best = here;
  }
  if (!best) {
    if (const std::optional<double> shunt = provenShunt(c, m, bits, feasible))
      best = Best{*shunt, chainMargin(c, m, *shunt)};
  }
  return best;
}

struct ProvenTolerance {
  double tolerance = 0;
  std::optional<double> shunt;
};

// Proves the largest shown tolerance at most `hi` by `proof`, from the largest down: rounding in the
// intervals can cost a step or two.
template <typename Proof>
ProvenTolerance proveBelow(double hi, Proof&& proof) {
  double tr = shownBelow(hi);
  for (int attempt = 0; attempt < kProofAttempts && tr > 0; ++attempt) {
    if (const std::optional<double> shunt = proof(tr)) return ProvenTolerance{tr, shunt};
    tr = attempt < kProofSteps ? shownBelow(tr - shownStep(tr) / 2) : shownBelow(tr / 2);
  }
  return {};
}

bool bracketed(double lo, double hi) {
  return hi - lo <= shownStep(lo > 0 ? lo : hi) * kToleranceBracket;
}

// The largest resistor tolerance at a fixed shunt: the integer rule weakens as tr grows.
ProvenTolerance fixedTolerance(const Chain& c, int bits, double shunt, double upper) {
  const double e = c.adc.error;
  if (!toldApart(c, c.model(bits, 0, e), bits, shunt)) return {};
  double lo = 0;
  double hi = upper;
  for (int step = 0; step < kToleranceBisections && !bracketed(lo, hi); ++step) {
    const double mid = lo + (hi - lo) / 2;
    (toldApart(c, c.model(bits, mid, e), bits, shunt) ? lo : hi) = mid;
  }
  return proveBelow(hi, [&](double tr) -> std::optional<double> {
    if (toldApart(c, c.model(bits, tr, e), bits, shunt)) return shunt;
    return std::nullopt;
  });
}

// The largest resistor tolerance over every shunt. Feasible shunts shrink as tr grows, so bisection holds;
// between lo and hi only the pairs tight at hi within the shunts separated at lo can decide.
ProvenTolerance freeTolerance(const Chain& c, int bits, double upper) {
  const double e = c.adc.error;
  auto modelAt = [&](double tr) { return c.model(bits, tr, e); };
  Interval common = separatedHull(c, modelAt(0), nullptr, kEveryShunt);
  if (!(common.lo < common.hi)) return {};
  if (feasibleShunts(c, modelAt(0), bits, common, tightPairs(c, modelAt(0), bits, common, nullptr)).empty())
    return {};
  double lo = 0;
  double hi = upper;
  PairList list = tightPairs(c, modelAt(hi), bits, common, nullptr);
  for (int step = 0; step < kToleranceBisections && !bracketed(lo, hi); ++step) {
    const double mid = lo + (hi - lo) / 2;
    const Interval next = separatedByAll(c.values, modelAt(mid), &list, common, c.poll);
    if (next.lo < next.hi && !feasibleShunts(c, modelAt(mid), bits, next, list).empty()) {
      lo = mid;
      common = next;
    } else {
      hi = mid;
    }
    list = tightPairs(c, modelAt(hi), bits, common, &list);
  }
  return proveBelow(
      hi, [&](double tr) { return provenShunt(c, modelAt(tr), bits, allFeasible(c, modelAt(tr), bits)); });
}

// The fewest bits that tell every pair apart at the set tolerances: the integer rule only gains with each
// bit (codes x of N + 1 bits are at least 2x - E and at most 2x + E of those of N), so bisection holds.
std::optional<int> fewestBits(const Chain& c, std::optional<double> shunt) {
  auto enough = [&](int bits) {
    const Model m = c.model(bits, c.tolerance.resistorTolerance, c.adc.error);
    if (shunt) return toldApart(c, m, bits, *shunt);
    return provenShunt(c, m, bits, allFeasible(c, m, bits)).has_value();
  };
  if (!enough(kMaxBits)) return std::nullopt;
  int lo = 0;  // fails: no code at all
  int hi = kMaxBits;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (enough(mid) ? hi : lo) = mid;
  }
  return hi;
}

// The standard values within the searched shunts.
std::vector<double> searchedStandard(const Chain& c, const std::vector<double>& shunts) {
  const Interval searched = searchedShunts(c.values);
  std::vector<double> within;
  for (double shunt : shunts)
    if (shunt >= searched.lo && shunt <= searched.hi) within.push_back(shunt);
  return within;
}

// The standard value of the largest margin among those that tell every pair apart; none when none does.
std::optional<double> standardToldApart(const Chain& c, const Model& m, int bits,
                                        const std::vector<double>& shunts) {
  std::vector<Best> tried;
  for (double shunt : shunts) tried.push_back(Best{shunt, chainMargin(c, m, shunt)});
  std::stable_sort(tried.begin(), tried.end(),
                   [](const Best& x, const Best& y) { return x.margin.margin > y.margin.margin; });
  for (const Best& best : tried) {
    if (!(best.margin.margin > 0)) break;
    if (toldApart(c, m, bits, best.shunt)) return best.shunt;
  }
  return std::nullopt;
}

// The free shunt of a row that no shunt tells apart at the set tolerances, the one that serves it best: the
// shunt of the largest margin that tells every pair apart with the loosest resistors (`loosest`); when even
// exact resistors fail, the one of the largest margin of exact parts and an exact ADC; when even that has
// none, the middle of the connections on the log scale, where the readings spread widest.
double servingShunt(const Chain& c, int bits, const ProvenTolerance& loosest) {
  if (loosest.tolerance > 0) {
    const std::optional<Best> best = bestToldApart(c, c.model(bits, loosest.tolerance, c.adc.error), bits);
    return best ? best->shunt : *loosest.shunt;
  }
  if (const Best exact = chainBest(c, c.model(bits, 0, 0)); exact.margin.margin > 0) return exact.shunt;
  return std::sqrt(c.values[0]) * std::sqrt(c.values[c.values.size() - 1]);
}

struct StandardChoice {
  double shunt = 0;
  ProvenTolerance tolerance;
};

// The standard value of a row that none of them tells apart at the set tolerances: the one of the largest
// resistor tolerance (the figure proven at it), equal figures by the value nearest `target` on the log
// scale. Tried from the nearest outwards, a value whose integer rule fails just above the best figure so far
// cannot show a larger one, so it costs one pass.
StandardChoice loosestStandard(const Chain& c, int bits, std::vector<double> shunts, double target,
                               double upper) {
  const double logTarget = std::log(target);
  std::stable_sort(shunts.begin(), shunts.end(), [&](double x, double y) {
    return std::abs(std::log(x) - logTarget) < std::abs(std::log(y) - logTarget);
  });
  StandardChoice best{shunts.front(), {}};
  if (!(upper > 0)) return best;
  for (double shunt : shunts) {
    if (best.tolerance.tolerance > 0) {
      const double next = best.tolerance.tolerance + shownStep(best.tolerance.tolerance);
      if (next >= upper || !toldApart(c, c.model(bits, next, c.adc.error), bits, shunt)) continue;
    }
    const ProvenTolerance here = fixedTolerance(c, bits, shunt, upper);
    if (here.tolerance > best.tolerance.tolerance) best = StandardChoice{shunt, here};
  }
  return best;
}

StatePair pairMasks(const Chain& c, const std::vector<double>& row, int64_t pair) {
  const double* d = c.d();
  if (pair == 0) return StatePair{0, findMasks(row, false, 0, {d[1]}, c.poll)[0]};
  const std::vector<uint32_t> masks = findMasks(row, false, 0, {d[pair], d[pair + 1]}, c.poll);
  return StatePair{masks[0], masks[1]};
}

}  // namespace

uint32_t adcFullScale(int bits) {
  return static_cast<uint32_t>((uint64_t{1} << bits) - 1);
}

uint32_t adcCode(double x, int bits) {
  const uint32_t top = adcFullScale(bits);
  if (!(x >= 1)) return 0;
  const double whole = std::floor(x);
  return whole >= static_cast<double>(top) ? top : static_cast<uint32_t>(whole);
}

ShuntRange adcSearchedShunts(const ConnectionValues& values) {
  const Interval searched = searchedShunts(values);
  return ShuntRange{searched.lo, searched.hi};
}

AdcResult analyseAdc(const ConnectionValues& values, const std::vector<double>& row,
                     const ToleranceSettings& tolerance, const AdcSettings& adc, WorkPoll& poll) {
  const Chain c{values, tolerance, adc, poll};
  const int bits = adc.bits;
  const Model model = c.model(bits, tolerance.resistorTolerance, adc.error);
  const double largest = values[values.size() - 1];
  const double topShunt = tolerance.fixedShunt.value_or(searchedShunts(values).hi) * model.sHi;
  if (!std::isfinite(topShunt + largest * model.rLo) || !std::isfinite(model.uHi * topShunt))
    throw FailureError(makeFailure(FailureKind::kOverflow));

  const PairMinimum closest = closestPair(values, poll);
  const double upper = (closest.margin - 1) / (closest.margin + 1);
  auto toleranceAt = [&](double shunt) {
    return upper > 0 ? fixedTolerance(c, bits, shunt, upper) : ProvenTolerance{};
  };
  auto freeLoosest = [&] { return upper > 0 ? freeTolerance(c, bits, upper) : ProvenTolerance{}; };

  AdcResult result;
  ProvenTolerance tr;
  if (tolerance.fixedShunt) {
    result.shunt = *tolerance.fixedShunt;
    tr = toleranceAt(result.shunt);
  } else if (const std::vector<double> standard =
                 adc.standardShunts ? searchedStandard(c, *adc.standardShunts) : std::vector<double>{};
             !standard.empty()) {
    result.standardShunt = true;
    if (const std::optional<double> apart = standardToldApart(c, model, bits, standard)) {
      result.shunt = *apart;
      tr = toleranceAt(result.shunt);
    } else {
      // None tells every pair apart: the value nearest the free shunt among those of the loosest resistors.
      const std::optional<Best> free = bestToldApart(c, model, bits);
      const double target = free ? free->shunt : servingShunt(c, bits, freeLoosest());
      const StandardChoice choice = loosestStandard(c, bits, standard, target, upper);
      result.shunt = choice.shunt;
      tr = choice.tolerance;
    }
  } else {
    tr = freeLoosest();
    const std::optional<Best> best = bestToldApart(c, model, bits);
    result.shunt = best ? best->shunt : servingShunt(c, bits, tr);
  }
  result.maxResistorTolerance = tr.tolerance;
  result.toleranceShunt = tr.shunt;
  const PairMinimum margin = chainMargin(c, model, result.shunt);
  result.minMarginLsb = margin.margin;
  result.tightest = pairMasks(c, row, margin.pair);
  const int64_t overlap = firstOverlap(c, model, bits, result.shunt);
  result.suitable = overlap < 0;
  if (overlap >= 0) result.overlap = pairMasks(c, row, overlap);
  if (adc.findFewestBits)
    result.minAdcBits = fewestBits(
        c, tolerance.fixedShunt || result.standardShunt ? std::optional(result.shunt) : std::nullopt);
  return result;
}

AdcCodes adcCodes(const std::vector<double>& row, const ToleranceSettings& tolerance, const AdcSettings& adc,
                  double shunt) {
  const ConnectionValues none;
  SilentProgress silent;
  const std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel);
  const Chain c{none, tolerance, adc, poll};
  const int bits = adc.bits;
  const Model m = c.model(bits, tolerance.resistorTolerance, adc.error);
  AdcCodes codes;
  codes.bands.reserve(size_t{1} << row.size());
  codes.bands.push_back(AdcBand{0, kInfinity, -m.e, m.e, 0, adcCode(m.e, bits)});
  forEachConnection(row, [&](double value, uint32_t mask) {
    const double lo = readingLo(m, shunt, value);
    const double hi = readingHi(m, shunt, value);
    codes.bands.push_back(AdcBand{mask, value, lo, hi, adcCode(lo, bits), adcCode(hi, bits)});
  });
  std::sort(codes.bands.begin() + 1, codes.bands.end(), [](const AdcBand& x, const AdcBand& y) {
    return x.resistance != y.resistance ? x.resistance > y.resistance : x.mask < y.mask;
  });
  uint32_t previous = 1;
  for (size_t k = 0; k + 1 < codes.bands.size(); ++k) {
    const uint32_t t =
        std::max(adcThreshold(codes.bands[k].codeHi, codes.bands[k + 1].codeLo, bits), previous);
    codes.thresholds.push_back(t);
    previous = t;
  }
  return codes;
}

margins::Model adcModel(const ToleranceSettings& tolerance, const AdcSettings& adc) {
  const ConnectionValues none;
  SilentProgress silent;
  const std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel);
  return Chain{none, tolerance, adc, poll}.model(adc.bits, tolerance.resistorTolerance, adc.error);
}

uint32_t adcThreshold(uint32_t codeHiBelow, uint32_t codeLoAbove, int bits) {
  const uint64_t a = codeHiBelow, b = codeLoAbove;
  return static_cast<uint32_t>(std::clamp<uint64_t>((a + b + 1) / 2, 1, adcFullScale(bits)));
}

}  // namespace tarvelin
