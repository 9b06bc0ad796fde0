// The search machinery of the tolerance analysis, shared with the ADC code analysis: a reading model whose
// bounds have the form K S / (S + Rc r) -/+ e, the row's margin over the ordered table, the shunt of the
// largest margin, and the shunts at which every pair is separated. The functions are defined in
// margin_search.cpp, but the bisection and proof of the largest tolerance and the shunt that serves a row no
// shunt separates, which take the analysis' own test of a tolerance or search of a shunt; the ADC model is
// the same form in LSB, with K = 2^N (1 -/+ g) [U (1 -/+ tu) / Vref (1 +/- tv)] and e = E.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "check/connection_values.h"

namespace tarvelin::margins {

// Bounds are widened by this share of the largest reading: a margin is a difference of two readings below
// U(1 + tu), each computed to a few units of the last place (about 1e-16 U), so rounding never drops a pair
// that decides a figure; yet the slack stays far below the margins of long rows (about 1e-9 U at n = 20).
inline constexpr double kMarginSlack = 1e-13;

// Pairs per chunk of a scan over pairs (on the work's threads): a few milliseconds of work.
inline constexpr int64_t kScanChunk = int64_t{1} << 16;
// Margins are computed per block into small buffers, so the compiler can vectorise the divisions.
inline constexpr int64_t kBlock = 1024;

// The model's constants at one resistor tolerance and reading error.
struct Model {
  double uLo, uHi;  // U(1 - tu), U(1 + tu): the factor of the lower and the upper bound
  double sLo, sHi;  // (1 - ts)(1 - ds), (1 + ts)(1 + ds): the shunt's tolerance and drift
  double rLo, rHi;  // (1 + tr)(1 + d) (lower bound), (1 - tr)(1 - d) (upper bound); 1 with a path's ends
  double e;
  double slack;  // kMarginSlack * uHi
  // The resistor tolerance the model was made at: the ends of a tester's path (path_ends.h) are computed at
  // it, where rLo and rHi are 1.
  double tr = 0;
};

// The connections of a row as the margins read them, in descending order of the values that order them
// (index 1 .. size(), as ConnectionValues::descending() holds them). Each reading bound has a resistance of
// its own: the upper reading is computed from `lower` (times Model::rHi), the lower reading from `upper`
// (times Model::rLo). The ordered table of nominal values is all three, its bounds being its values scaled;
// with a tester's path each connection has the parallels of its conductors' lower and upper ends
// (path_ends.h) and is ordered by its value with the path at its middle.
struct Ends {
  const double* middle = nullptr;  // the values that order the connections
  const double* lower = nullptr;
  const double* upper = nullptr;
  int64_t count = 0;

  Ends() = default;
  Ends(const double* middleValues, const double* lowerEnds, const double* upperEnds, int64_t size)
      : middle(middleValues), lower(lowerEnds), upper(upperEnds), count(size) {}
  // The nominal table: the plain model, every bound a scale of the value.
  Ends(const ConnectionValues& values)  // NOLINT(google-explicit-constructor): the common case
      : middle(values.descending()), lower(middle), upper(middle), count(values.size()) {}
  int64_t size() const { return count; }
  // The t-th smallest ordering value, t = 0 .. size() - 1.
  double operator[](int64_t t) const { return middle[count - t]; }
};

inline double readingLo(const Model& m, double shunt, double rc) {
  const double s = shunt * m.sLo;
  return m.uLo * s / (s + rc * m.rLo) - m.e;
}
inline double readingHi(const Model& m, double shunt, double rc) {
  const double s = shunt * m.sHi;
  return m.uHi * s / (s + rc * m.rHi) + m.e;
}

// The margin of a pair at a shunt: `high` is the connection of the larger value (the lower reading).
inline double pairMargin(const Model& m, double shunt, double high, double low) {
  return readingLo(m, shunt, low) - readingHi(m, shunt, high);
}

// Pair i (1 .. size - 1) joins descending[i] (larger value, lower reading) and descending[i + 1].
struct PairMinimum {
  double margin = std::numeric_limits<double>::infinity();
  int64_t pair = 0;
};

inline void takeSmaller(PairMinimum& into, const PairMinimum& part) {
  if (part.margin < into.margin || (part.margin == into.margin && part.pair < into.pair)) into = part;
}

// Pair i's ratio of values, the larger to the smaller (at least 1): how close in value its two connections
// lie, whatever the readings.
struct PairRatio {
  double ratio = std::numeric_limits<double>::infinity();
  int64_t pair = 0;
};

inline void takeSmaller(PairRatio& into, const PairRatio& part) {
  if (part.ratio < into.ratio || (part.ratio == into.ratio && part.pair < into.pair)) into = part;
}

// The resistor tolerance at which neighbours of this ratio of values overlap with an exact shunt, supply and
// analyser around them: no larger tolerance tells them apart.
inline double ratioBound(double ratio) {
  return (ratio - 1) / (ratio + 1);
}

// The pairs that are scanned instead of all pairs, once bounds have excluded the others.
using PairList = std::vector<uint32_t>;

struct Best {
  double shunt = 0;
  PairMinimum margin;
};

// A range of shunts, ohms, from lo to hi (empty when lo >= hi): the one form of every range of shunts the
// analyses work with, in volts and in codes: the open interval at which a pair's or every pair's margin is
// positive, the searched shunts, the shunts a walk or a piece of it covers.
struct ShuntInterval {
  double lo, hi;
};

inline constexpr ShuntInterval kEveryShunt{0, std::numeric_limits<double>::infinity()};

// The shunts in both intervals.
inline ShuntInterval meet(ShuntInterval x, ShuntInterval y) {
  return ShuntInterval{std::max(x.lo, y.lo), std::min(x.hi, y.hi)};
}

// The row's margin at a shunt over all pairs.
PairMinimum rowMargin(const Ends& values, const Model& m, double shunt, WorkPoll& poll);

// The row's margin at a shunt under `m` and under the same model without reading error, in one scan: a
// bound without error is the bound before e is taken off or added, so both margins come from the same
// divisions, bit for bit as rowMargin gives each.
struct MarginPair {
  PairMinimum withError, errorFree;
};
MarginPair rowMargins(const Ends& values, const Model& m, double shunt, WorkPoll& poll);
// The shunts searched: the connection values widened on both sides.
ShuntInterval searchedShunts(const Ends& values);
// The shunt of the largest margin, wherever the shunts that separate lie.
Best bestShunt(const Ends& values, const Model& m, WorkPoll& poll);
// The shunt of the largest margin among those that separate every pair; none when no shunt does.
std::optional<Best> bestSeparated(const Ends& values, const Model& m, WorkPoll& poll);
// The shunts at which every listed pair (all when null) is separated, within `within`.
ShuntInterval separatedByAll(const Ends& values, const Model& m, const PairList* list, ShuntInterval within,
                             WorkPoll& poll);

// The shunts at which every pair is separated, as separatedByAll gives them over every shunt, or none when no
// shunt separates every pair; with `withClosest`, and only when some shunt does, also the closest pair as
// closestPair gives it, from the same ratios (of the nominal table: with ends, the ratios of their ends).
// Callers read nothing of an empty set but its emptiness, so the scan stops at the first block of pairs that
// leaves no shunt (every chunk then stops): rows with equal or crowded connections decide it within their
// first pairs.
struct Separation {
  std::optional<ShuntInterval> common;
  PairRatio closest;
};
Separation separationOfAll(const Ends& values, const Model& m, bool withClosest, WorkPoll& poll);
// The pairs of `from` (all when null) whose separated shunts at `m` do not cover `common` with room.
PairList uncovering(const Ends& values, const Model& m, const PairList* from, ShuntInterval common,
                    WorkPoll& poll);
// The smallest ratio of neighbour values' larger to smaller (the pair closest in value) and its pair.
PairRatio closestPair(const Ends& values, WorkPoll& poll);
// The decimal places of a tolerance (fraction) shown near x > 0: 3 significant digits of the percent or
// 0.001 %, whichever is finer.
int tolerancePlaces(double x);
// The largest shown tolerance at most x (0 for x <= 0), and the step it is shown in.
double shownBelow(double x);
double shownStep(double x);
// A shunt inside the shunts `common` that separate every pair.
double insideShunt(const Ends& values, ShuntInterval common);
// The middle of the connections on the log scale, where the readings of the row spread widest: the geometric
// mean of its smallest and largest ordering values (the only ones read).
double middleShunt(const Ends& values);

// The largest resistor tolerance, found by bisection on a test of a tolerance that holds below some figure
// and fails above it, then proven at a shunt by the formulas themselves.

// Bisection on the resistor tolerance stops at this share of the step it is shown in: then at most one
// shown value lies between the bracket's ends.
inline constexpr double kToleranceBracket = 1.0 / 16;
// A bound on the bisection's steps: the bracket halves each time, from below 1 to well under the finest step
// a double can show.
inline constexpr int kToleranceBisections = 200;
// Shown values tried one step apart before the proof falls back to halving: rounding in the intervals can
// only cost a step or two.
inline constexpr int kProofSteps = 4;
inline constexpr int kProofAttempts = 64;

// Whether the bracket [lo, hi] holds at most one shown value.
inline bool bracketed(double lo, double hi) {
  return hi - lo <= shownStep(lo > 0 ? lo : hi) * kToleranceBracket;
}

// Bisects [lo, hi], where `holds` is true at lo and false at hi, until bracketed or out of steps; `holds`
// is asked at each middle before lo or hi moves to it.
template <typename Holds>
void bisectTolerance(double& lo, double& hi, Holds&& holds) {
  for (int step = 0; step < kToleranceBisections && !bracketed(lo, hi); ++step) {
    const double mid = lo + (hi - lo) / 2;
    (holds(mid) ? lo : hi) = mid;
  }
}

struct ProvenTolerance {
  double tolerance = 0;         // fraction, as shown; 0 when none is proven
  std::optional<double> shunt;  // a shunt at which the formulas tell every pair apart with that tolerance
};

// The largest shown tolerance at most `hi` that `proof` proves (giving a shunt at which it holds), tried
// from the largest down: one shown step at a time first, as rounding in the intervals can only cost a step
// or two, then halving.
template <typename Proof>
ProvenTolerance proveBelow(double hi, Proof&& proof) {
  double tr = shownBelow(hi);
  for (int attempt = 0; attempt < kProofAttempts && tr > 0; ++attempt) {
    if (const std::optional<double> shunt = proof(tr)) return ProvenTolerance{tr, shunt};
    tr = attempt < kProofSteps ? shownBelow(tr - shownStep(tr) / 2) : shownBelow(tr / 2);
  }
  return {};
}

// The free shunt of a row that no shunt separates at the set tolerances, the one that serves it best. With a
// largest tolerance proven (`loosest`), the best of the shunts that separate at it, `bestAt(tolerance)`, or
// the proof's own shunt where rounding leaves that search none; with none proven, the best shunt of exact
// parts and an exact analyser, `exactBest()`, none when even that separates nowhere; else the middle of the
// connections `order` (middleShunt). The searches are the analysis' own: margins in volts, codes in LSB.
template <typename BestAt, typename ExactBest>
double servingShunt(const Ends& order, const ProvenTolerance& loosest, BestAt&& bestAt,
                    ExactBest&& exactBest) {
  if (loosest.tolerance > 0) {
    if (const std::optional<double> best = bestAt(loosest.tolerance)) return *best;
    return *loosest.shunt;
  }
  if (const std::optional<double> exact = exactBest()) return *exact;
  return middleShunt(order);
}

}  // namespace tarvelin::margins
