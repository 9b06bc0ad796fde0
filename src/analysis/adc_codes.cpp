// ADC codes: the continuous code model is the tolerance analysis' model in LSB (margin_search.h), so the
// shunt of the largest margin, the separated shunts and the closest pair come from there. On top of it: the
// open state's pair, whose margin x_lo(first) - E only grows with the shunt, the clamp of codes at full
// scale, and the integer rule.
//
// A code is floor(x) clamped to 0 … T = 2^N - 1, so margins are those of min(x, T): a state read at full
// scale gains nothing from reading higher, and two states both at full scale are not told apart. The
// integer rule holds for a pair exactly when some integer t in 1 … T has x_hi(a) < t <= x_lo(b). Where
// every margin exceeds 1 LSB (and the state below the top reads below full scale) it holds anyway; those
// shunts are one interval of closed-form ends. Elsewhere each pair's next shunt where the rule can hold comes
// in closed form from the integer next to its bound, so the search leapfrogs from shunt to shunt without
// looking at codes one by one. Every shunt reported is checked by the formulas themselves, code by code.
#include "analysis/adc_codes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "analysis/connection_masks.h"
#include "analysis/margin_search.h"
#include "analysis/path_ends.h"
#include "check/parallel.h"

namespace tarvelin {

using namespace margins;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The crossing of the open state's margin with the row's is found to this relative precision of the shunt.
constexpr double kCrossingPrecision = 1e-10;
constexpr int kCrossingSteps = 200;
constexpr int kMaxBits = 32;

// The model at N bits, resistor tolerance tr and error E (LSB).
Model codeModel(const ToleranceSettings& tolerance, const AdcSettings& adc, int bits, double tr,
                double error) {
  const double scale = std::ldexp(1.0, bits);
  double kLo = scale * (1 - adc.gainError);
  double kHi = scale * (1 + adc.gainError);
  if (adc.reference) {
    const double u = tolerance.supplyVoltage;
    kLo = kLo * (u * (1 - tolerance.supplyTolerance)) / (*adc.reference * (1 + adc.referenceTolerance));
    kHi = kHi * (u * (1 + tolerance.supplyTolerance)) / (*adc.reference * (1 - adc.referenceTolerance));
  }
  const double ts = tolerance.shuntTolerance;
  const double d = tolerance.drift();
  const double ds = tolerance.shuntDrift();
  const bool own = needsEnds(tolerance);
  return Model{kLo,
               kHi,
               (1 - ts) * (1 - ds),
               (1 + ts) * (1 + ds),
               own ? 1 : (1 + tr) * (1 + d),
               own ? 1 : (1 - tr) * (1 - d),
               error,
               kMarginSlack * kHi,
               tr};
}

// What every step of the analysis looks at.
struct Chain {
  const ConnectionValues& table;  // the nominal values, for naming the pairs of the plain model
  Ends values;                    // the order of the states, and their ends as last filled
  PathEnds* path;                 // null: the scale form of the nominal values
  const ToleranceSettings& tolerance;
  const AdcSettings& adc;
  WorkPoll& poll;

  // The ends the model `m` reads: with a path, filled at the model's tolerance first. Called on the thread
  // that starts a search, so the threads it starts find them filled.
  Ends ends(const Model& m) const { return path ? path->at(m.tr, poll) : values; }
  // The ends that the listed pairs read at the model's tolerance only.
  Ends endsOf(const Model& m, const PairList* list) const {
    return path && list ? path->atPairs(m.tr, *list, poll) : ends(m);
  }
  int64_t pairs() const { return values.size() - 1; }
  // The model at N bits, resistor tolerance tr and error E (LSB).
  Model model(int bits, double tr, double error) const { return codeModel(tolerance, adc, bits, tr, error); }
  Progress progress(int64_t done, int64_t total) const {
    return Progress{Progress::Stage::kToleranceRow, 0, 0, std::min(done, total), total};
  }
};

double topCode(int bits) {
  return static_cast<double>(adcFullScale(bits));
}

// The clamped margins of pairs begin … end - 1 at a shunt: min(x_lo(b), T) - min(x_hi(a), T), computed per
// block like the tolerance analysis' scan, so that where nothing clamps the figures are its own bit for bit.
PairMinimum clampedScan(const Ends& ends, const Model& m, double shunt, double top, int64_t begin,
                        int64_t end) {
  PairMinimum found;
  double lo[kBlock];
  double hi[kBlock];
  for (int64_t first = begin; first < end; first += kBlock) {
    const int64_t length = std::min(kBlock, end - first);
    const double* lower = ends.lower + first;
    const double* upper = ends.upper + first;
    for (int64_t j = 0; j < length; ++j) hi[j] = std::min(readingHi(m, shunt, lower[j]), top);
    for (int64_t j = 0; j < length; ++j) lo[j] = std::min(readingLo(m, shunt, upper[j + 1]), top);
    for (int64_t j = 0; j < length; ++j) {
      const double margin = lo[j] - hi[j];
      if (margin < found.margin) found = PairMinimum{margin, first + j};
    }
  }
  return found;
}

// The margin in LSB at a shunt over every pair, the open state's (pair 0) included, from the clamped
// continuous codes min(x, T): a state read at full scale gains nothing from reading higher.
PairMinimum chainMargin(const Chain& c, const Model& m, int bits, double shunt) {
  const double top = topCode(bits);
  const Ends e = c.ends(m);
  PairMinimum found{std::min(readingLo(m, shunt, e.upper[1]), top) - std::min(m.e, top), 0};
  const std::vector<PairMinimum> parts = chunkParts<PairMinimum>(
      1, c.pairs() + 1, kScanChunk, c.poll.threads(),
      [&](int64_t begin, int64_t end) { return clampedScan(e, m, shunt, top, begin, end); },
      [&](int64_t done) { c.poll(c.progress(done * kScanChunk, c.pairs())); });
  for (const PairMinimum& part : parts) takeSmaller(found, part);
  return found;
}

// The margin of the open state's pair without the clamp: x_lo of the first connection (the largest value)
// less x_hi(open) = E.
double openMargin(const Chain& c, const Model& m, double shunt) {
  return readingLo(m, shunt, c.ends(m).upper[1]) - m.e;
}

// The first pair in ascending reading not told apart at `shunt` by the formulas: 0 the open state's, i the
// pair (d[i], d[i + 1]); -1 when every pair is told apart.
int64_t firstOverlap(const Chain& c, const Model& m, int bits, double shunt) {
  const Ends e = c.ends(m);
  if (adcCode(m.e, bits) >= adcCode(readingLo(m, shunt, e.upper[1]), bits)) return 0;
  const std::vector<int64_t> parts = chunkParts<int64_t>(
      1, c.pairs() + 1, kScanChunk, c.poll.threads(),
      [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i)
          if (adcCode(readingHi(m, shunt, e.lower[i]), bits) >=
              adcCode(readingLo(m, shunt, e.upper[i + 1]), bits))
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

// The shunt of the largest margin without the clamp, the open state's pair included. That pair's margin
// grows with the shunt and the row's has one hill, so the top is the row's, or, where the open state's
// margin is the smaller there, the crossing of the two above it.
Best unclampedBest(const Chain& c, const Model& m) {
  Best best = bestShunt(c.ends(m), m, c.poll);
  if (openMargin(c, m, best.shunt) >= best.margin.margin) return best;
  auto below = [&](double logShunt) {
    const double shunt = std::exp(logShunt);
    return openMargin(c, m, shunt) < rowMargin(c.ends(m), m, shunt, c.poll).margin;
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
  const double atLeft =
      std::min(openMargin(c, m, std::exp(left)), rowMargin(c.ends(m), m, std::exp(left), c.poll).margin);
  const double atRight =
      std::min(openMargin(c, m, std::exp(right)), rowMargin(c.ends(m), m, std::exp(right), c.poll).margin);
  return Best{std::exp(atRight > atLeft ? right : left), PairMinimum{}};
}

// The shunt of the largest clamped margin. Where the state below the top reads below full scale, the
// clamped margin is the smaller of the unclamped one (one hill) and T - x_hi of that state (falling with the
// shunt): its top is the unclamped top, or, where full scale comes nearer there, the crossing of the two
// below it.
Best chainBest(const Chain& c, const Model& m, int bits) {
  const double top = topCode(bits);
  const double below = c.ends(m).lower[c.pairs()];  // the state below the top
  const double peak = unclampedBest(c, m).shunt;
  auto unclamped = [&](double shunt) {
    return std::min(openMargin(c, m, shunt), rowMargin(c.ends(m), m, shunt, c.poll).margin);
  };
  auto clampFirst = [&](double logShunt) {
    const double shunt = std::exp(logShunt);
    return top - readingHi(m, shunt, below) < unclamped(shunt);
  };
  double shunt = peak;
  if (clampFirst(std::log(peak))) {
    double right = std::log(peak);
    double left = right - 1;
    for (int step = 0; step < kCrossingSteps && clampFirst(left); ++step) {
      right = left;
      left -= 1;
    }
    for (int step = 0; step < kCrossingSteps && right - left > kCrossingPrecision; ++step) {
      const double middle = left + (right - left) / 2;
      (clampFirst(middle) ? right : left) = middle;
    }
    const PairMinimum atLeft = chainMargin(c, m, bits, std::exp(left));
    const PairMinimum atRight = chainMargin(c, m, bits, std::exp(right));
    return atRight.margin > atLeft.margin ? Best{std::exp(right), atRight} : Best{std::exp(left), atLeft};
  }
  return Best{shunt, chainMargin(c, m, bits, shunt)};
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

// The shunts to which the integer rule can reach at all: from the one at which the first connection reaches
// the open state's threshold floor(E) + 1, up to the one at which the state below the top reaches the top
// code (above it that state reads full scale, as the top does).
ShuntInterval ruleBounds(const Chain& c, const Model& m, int bits) {
  const double openThreshold = std::floor(m.e) + 1;
  if (openThreshold > topCode(bits)) return ShuntInterval{kInfinity, 0};
  // The first state's lower reading and the upper reading of the state below the top: the ends that the open
  // state's pair and the top pair read, all a search over listed pairs needs filled besides its own.
  const PairList edges{0, static_cast<uint32_t>(c.pairs())};
  const Ends e = c.endsOf(m, &edges);
  return ShuntInterval{shuntFrom(m, e.upper[1], openThreshold),
                       shuntBelow(m, e.lower[c.pairs()], topCode(bits))};
}

Model widened(Model m) {
  m.e += 0.5;  // its margin is the model's less 1 LSB
  return m;
}

// A shunt inside an interval of positive shunts: the middle on the log scale, twice the lower end when the
// interval reaches to infinity.
double inside(const ShuntInterval& x) {
  if (!std::isfinite(x.hi)) return x.lo * 2;
  return std::sqrt(x.lo) * std::sqrt(x.hi);
}

// Where margins exceed 1 LSB the integer rule holds (some integer lies in a gap wider than 1, and below
// the top code within ruleBounds): the shunts at which every listed pair's margin does (all when null),
// within `within` and the rule's bounds. Empty when there are none.
ShuntInterval wideShunts(const Chain& c, const Model& m, int bits, const PairList* list,
                         ShuntInterval within) {
  const ShuntInterval rule = ruleBounds(c, m, bits);
  return separatedByAll(c.endsOf(m, list), widened(m), list, meet(within, rule), c.poll);
}

// The shunts at which every pair's margin is positive within the rule's bounds (`hull`), and the pairs
// whose margin is not above 1 LSB all over it: only those can fail the integer rule inside the hull.
struct Narrow {
  ShuntInterval hull;
  PairList pairs;
};

// Only the listed pairs (all when null) are looked at: the others must have margins above 1 LSB all over
// `within`.
std::optional<Narrow> narrowShunts(const Chain& c, const Model& m, int bits, const PairList* list = nullptr,
                                   ShuntInterval within = kEveryShunt) {
  const ShuntInterval rule = ruleBounds(c, m, bits);
  const Ends e = c.endsOf(m, list);
  const ShuntInterval hull = separatedByAll(e, m, list, meet(within, rule), c.poll);
  if (!(hull.lo < hull.hi)) return std::nullopt;
  return Narrow{hull, uncovering(e, widened(m), list, hull, c.poll)};
}

// The integer rule of pair (high, low) at a shunt: some integer t in 1 … T with x_hi(high) < t <= x_lo(low).
// Both bounds grow with the shunt, so for one t the rule holds on [shuntFrom(low, t), shuntBelow(high, t)).
// From a shunt where it fails, the nearest shunt above where it can hold is where x_lo reaches the next
// integer above x_hi, and the nearest below where x_hi falls under the largest integer below x_lo: each
// pair's next candidate comes in closed form, whatever the number of codes. Searching leapfrogs: the
// candidate moves to the farthest of the pairs' next candidates until every pair holds (that is the
// nearest shunt of the row where all do) or the hull ends.
constexpr int kPollSteps = 1 << 12;

// The pair that failed last is tried first at the next candidate, then the others in the order they last
// failed: the few pairs that decide a stretch of shunts are met at once, the many that hold there last.
class FailFirst {
 public:
  explicit FailFirst(size_t count) : order_(count) {
    for (size_t k = 0; k < count; ++k) order_[k] = k;
  }
  size_t operator[](size_t position) const { return order_[position]; }
  size_t size() const { return order_.size(); }
  void failed(size_t position) {
    std::rotate(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(position),
                order_.begin() + static_cast<std::ptrdiff_t>(position) + 1);
  }

 private:
  std::vector<size_t> order_;
};

// The next double above a shunt and the next below, as std::nextafter towards infinity and towards 0 gives
// them, without its call in the walks' steps: for shunts of 0 and up the neighbours are those of the bits.
double nextAbove(double x) {
  if (!(x >= 0 && x < kInfinity)) return std::nextafter(x, kInfinity);
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) + 1);
}
double nextBelow(double x) {
  if (!(x > 0)) return std::nextafter(x, 0.0);
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) - 1);
}

// How a walk over [lo, hi) ended: at a told-apart shunt, at the range's end (none there), or out of steps at
// `at` (all before it looked at).
struct Walk {
  std::optional<double> found;
  bool finished = true;
  double at = 0;
};

// A pair that holds at a shunt by the threshold t keeps holding by it over a stretch of shunts, and the
// formulas would decide it alike there: a walk keeps, per listed pair, the end of the stretch it is known
// to hold on, and skips the divisions inside it. The stretch is kept only where both readings clear t by the
// model's slack, far above the rounding of a reading, so that every reading within it lies on the same side
// of t as at its start, and the walk takes the very steps it would take computing them.
Walk walkUp(const Chain& c, const Model& m, double top, const PairList& pairs, ShuntInterval range,
            int64_t steps) {
  const Ends e = c.ends(m);
  FailFirst order(pairs.size());
  std::vector<double> holdsBelow(pairs.size(), 0.0);  // the pair holds at shunts from here on below it
  double s = range.lo;
  size_t held = 0;
  for (int64_t step = 1; s < range.hi; ++step) {
    if (held == pairs.size()) return Walk{s, true, s};
    if (step % kPollSteps == 0) {
      c.poll.check();
      if (step >= steps) return Walk{std::nullopt, false, s};
    }
    const size_t k = order[held];
    if (s < holdsBelow[k]) {
      ++held;
      continue;
    }
    const uint32_t pair = pairs[k];
    const double high = e.lower[pair];
    const double low = e.upper[pair + 1];
    const double t = std::max(1.0, std::floor(readingHi(m, s, high)) + 1);
    if (t > top) break;  // x_hi only grows with the shunt
    if (const double reading = readingLo(m, s, low); t <= reading) {
      // x_lo only grows with the shunt; x_hi stays below t up to the closed-form end.
      if (reading >= t + m.slack) holdsBelow[k] = shuntBelow(m, high, t - m.slack);
      ++held;
      continue;
    }
    const double next = shuntFrom(m, low, t);
    s = next > s ? next : nextAbove(s);
    order.failed(held);
    held = 0;
  }
  return Walk{};
}

// The same downwards over (lo, hi]: the largest told-apart shunt.
Walk walkDown(const Chain& c, const Model& m, double top, const PairList& pairs, ShuntInterval range,
              int64_t steps) {
  const Ends e = c.ends(m);
  FailFirst order(pairs.size());
  std::vector<double> holdsAbove(pairs.size(), kInfinity);  // the pair holds at shunts from here on above it
  double s = range.hi;
  size_t held = 0;
  for (int64_t step = 1; s > range.lo; ++step) {
    if (held == pairs.size()) return Walk{s, true, s};
    if (step % kPollSteps == 0) {
      c.poll.check();
      if (step >= steps) return Walk{std::nullopt, false, s};
    }
    const size_t k = order[held];
    if (s > holdsAbove[k]) {
      ++held;
      continue;
    }
    const uint32_t pair = pairs[k];
    const double high = e.lower[pair];
    const double low = e.upper[pair + 1];
    const double t = std::min(top, std::floor(readingLo(m, s, low)));
    if (t < 1) break;  // x_lo only falls with the shunt
    if (const double reading = readingHi(m, s, high); reading < t) {
      // x_hi only falls with the shunt; x_lo stays at t or above down to the closed-form end.
      if (reading < t - m.slack) holdsAbove[k] = shuntFrom(m, low, t + m.slack);
      ++held;
      continue;
    }
    const double next = nextBelow(shuntBelow(m, high, t));
    s = next < s ? next : nextBelow(s);
    order.failed(held);
    held = 0;
  }
  return Walk{};
}

// Counting codes refutes stretches of shunts where the walk would step through many codes in vain. Along
// states s_i < … < s_j told apart pair by pair, each state below s_j takes codes of its own: code_hi(s_k) -
// code_lo(s_k) >= ceil(w_k) - 1 for its width w_k = x_hi - x_lo, and code_lo(s_k+1) > code_hi(s_k); so
// floor(x_lo(s_j)) - floor(x_lo(s_i)) >= the sum of ceil(w_k), and the sum of the steps x_lo(s_k+1) -
// x_lo(s_k), plus 1, must exceed it (inside the hull every x_lo is at least 1 and every state below the top
// under full scale, so codes are the floors). Over shunts [s1, s2] a width is at least its smaller end's and
// a step at most its top, each having one hill, so a run of neighbouring listed pairs whose deficits
// ceil(w) - step sum to more than 1 leaves no shunt there. Rounding is allowed for by the model's slack.
bool countingRefutes(const Chain& c, const Model& m, const PairList& pairs, ShuntInterval shunts) {
  const Ends e = c.ends(m);
  const double s1 = shunts.lo;
  const double s2 = shunts.hi;
  double run = 0;     // the largest sum of deficits over runs starting at the next listed pair
  int64_t terms = 0;  // the terms of that run
  for (size_t q = pairs.size(); q-- > 0;) {
    const uint32_t k = pairs[q];
    if (q + 1 < pairs.size() && pairs[q + 1] != k + 1) run = 0;  // runs are of neighbouring pairs only
    const double aLower = e.lower[k];
    const double a = e.upper[k];
    const double b = e.upper[k + 1];
    const double width = std::min(readingHi(m, s1, aLower) - readingLo(m, s1, a),
                                  readingHi(m, s2, aLower) - readingLo(m, s2, a));
    // x_lo(b) - x_lo(a) = U x / (x + b') - U x / (x + a') in x = S (1 - ts) tops at x = sqrt(a' b').
    const double turn = std::sqrt(a * m.rLo) * std::sqrt(b * m.rLo) / m.sLo;
    const double at = std::clamp(turn, s1, s2);
    const double step = readingLo(m, at, b) - readingLo(m, at, a);
    const double deficit = std::ceil(width - m.slack) - step;
    if (run > 0) {
      run += deficit;
      terms += 1;
    } else {
      run = deficit;
      terms = 1;
    }
    if (run > 1 + m.slack * static_cast<double>(4 * terms + 4)) return true;
  }
  return false;
}

// Steps a walk takes on this thread before the rest of its range is cut into pieces walked on all threads:
// a told-apart shunt near the start is usually met within them.
constexpr int64_t kProbeSteps = int64_t{1} << 16;
constexpr int kPiecesPerThread = 4;
// A piece is walked once its states' codes move by at most this many over it (or it is halved this often);
// wider pieces are first halved where counting codes cannot refute them whole.
constexpr double kWalkedCodes = 4096;
constexpr int kHalvings = 48;

// The nearest shunt of `piece` (from its lower end upwards or its upper end downwards) at which every listed
// pair holds.
std::optional<double> pieceHeld(const Chain& c, const Model& m, double top, const PairList& pairs,
                                ShuntInterval piece, bool upwards, int halvings) {
  if (countingRefutes(c, m, pairs, piece)) return std::nullopt;
  const double fastest = c.ends(m).upper[pairs.back() + 1];  // the highest reading listed moves the most
  const double codes = readingLo(m, piece.hi, fastest) - readingLo(m, piece.lo, fastest);
  if (halvings == 0 || !(codes > kWalkedCodes) || !std::isfinite(piece.hi)) {
    return (upwards ? walkUp(c, m, top, pairs, piece, INT64_MAX)
                    : walkDown(c, m, top, pairs, piece, INT64_MAX))
        .found;
  }
  const double middle = std::sqrt(piece.lo) * std::sqrt(piece.hi);
  const ShuntInterval first = upwards ? ShuntInterval{piece.lo, middle} : ShuntInterval{middle, piece.hi};
  const ShuntInterval second = upwards ? ShuntInterval{middle, piece.hi} : ShuntInterval{piece.lo, middle};
  if (const std::optional<double> found = pieceHeld(c, m, top, pairs, first, upwards, halvings - 1))
    return found;
  return pieceHeld(c, m, top, pairs, second, upwards, halvings - 1);
}

// The nearest shunt from `from` (upwards or downwards) within the hull at which every listed pair holds.
std::optional<double> nearestHeld(const Chain& c, const Model& m, double top, const Narrow& narrow,
                                  double from, bool upwards) {
  c.ends(m);  // filled here, before the pieces are walked on other threads
  const PairList& pairs = narrow.pairs;
  ShuntInterval range =
      upwards ? ShuntInterval{std::max(from, narrow.hull.lo), narrow.hull.hi}
              : ShuntInterval{narrow.hull.lo, std::min(from, std::nextafter(narrow.hull.hi, 0.0))};
  if (!(range.lo < range.hi)) return std::nullopt;
  if (pairs.empty()) return upwards ? range.lo : range.hi;
  if (std::isfinite(range.hi) && countingRefutes(c, m, pairs, range)) return std::nullopt;
  const Walk probe =
      upwards ? walkUp(c, m, top, pairs, range, kProbeSteps) : walkDown(c, m, top, pairs, range, kProbeSteps);
  if (probe.finished) return probe.found;
  (upwards ? range.lo : range.hi) = probe.at;
  if (!std::isfinite(range.hi) || !(range.lo > 0)) {
    const Walk rest =
        upwards ? walkUp(c, m, top, pairs, range, INT64_MAX) : walkDown(c, m, top, pairs, range, INT64_MAX);
    return rest.found;
  }
  // Pieces of equal width on the log scale, in the walk's order; the first piece with a shunt has the
  // nearest.
  const int64_t pieces = static_cast<int64_t>(c.poll.threads()) * kPiecesPerThread;
  const double logLo = std::log(range.lo);
  const double width = (std::log(range.hi) - logLo) / static_cast<double>(pieces);
  auto edge = [&](int64_t k) {
    return k == 0 ? range.lo : k == pieces ? range.hi : std::exp(logLo + width * static_cast<double>(k));
  };
  const std::vector<std::optional<double>> found = chunkParts<std::optional<double>>(
      0, pieces, 1, c.poll.threads(),
      [&](int64_t k, int64_t) {
        const int64_t piece = upwards ? k : pieces - 1 - k;
        return pieceHeld(c, m, top, pairs, ShuntInterval{edge(piece), edge(piece + 1)}, upwards, kHalvings);
      },
      [&](int64_t done) { c.poll(c.progress(done, pieces)); });
  for (const std::optional<double>& shunt : found)
    if (shunt) return shunt;
  return std::nullopt;
}

// The nearest shunt at or beyond `from` (upwards or downwards) at which the formulas tell every pair apart.
// A shunt the listed pairs allow is checked over all of them; a pair that fails there (rounding at a bound)
// joins the list and the search goes on past it.
std::optional<double> nearestApart(const Chain& c, const Model& m, int bits, Narrow narrow, double from,
                                   bool upwards) {
  const double top = topCode(bits);
  for (int attempt = 0; attempt < kProofAttempts; ++attempt) {
    const std::optional<double> found = nearestHeld(c, m, top, narrow, from, upwards);
    if (!found) return std::nullopt;
    const int64_t overlap = firstOverlap(c, m, bits, *found);
    if (overlap < 0) return found;
    const auto at =
        std::lower_bound(narrow.pairs.begin(), narrow.pairs.end(), static_cast<uint32_t>(overlap));
    if (overlap > 0 && (at == narrow.pairs.end() || *at != overlap)) {
      narrow.pairs.insert(at, static_cast<uint32_t>(overlap));
      from = *found;
    } else {
      from = std::nextafter(*found, upwards ? kInfinity : 0.0);
    }
  }
  return std::nullopt;
}

// A shunt at which the formulas tell every pair apart; none when there is none. Where every margin can
// exceed 1 LSB at once, in the middle of those shunts; else by the leapfrog from the hull's middle outwards.
// Only the listed pairs (all when null) are looked at within `within`, as narrowShunts says.
std::optional<double> provenShunt(const Chain& c, const Model& m, int bits, const PairList* list = nullptr,
                                  ShuntInterval within = kEveryShunt) {
  const ShuntInterval wide = wideShunts(c, m, bits, list, within);
  if (wide.lo < wide.hi && toldApart(c, m, bits, inside(wide))) return inside(wide);
  const std::optional<Narrow> narrow = narrowShunts(c, m, bits, list, within);
  if (!narrow) return std::nullopt;
  const double middle = inside(narrow->hull);
  if (const std::optional<double> up = nearestApart(c, m, bits, *narrow, middle, true)) return up;
  return nearestApart(c, m, bits, *narrow, middle, false);
}

// The shunt of the largest margin among those that tell every pair apart, proven by the formulas; none when
// none is found. The clamped margin has one hill, so within the told-apart shunts its top is the hill's
// own top when told apart there, else the told-apart shunt nearest it on either side.
std::optional<Best> bestToldApart(const Chain& c, const Model& m, int bits) {
  const Best top = chainBest(c, m, bits);
  if (toldApart(c, m, bits, top.shunt)) return top;
  const std::optional<Narrow> narrow = narrowShunts(c, m, bits);
  if (!narrow) return std::nullopt;
  std::optional<Best> best;
  for (bool upwards : {true, false}) {
    const std::optional<double> shunt = nearestApart(c, m, bits, *narrow, top.shunt, upwards);
    if (!shunt) continue;
    const Best here{*shunt, chainMargin(c, m, bits, *shunt)};
    if (!best || here.margin.margin > best->margin.margin) best = here;
  }
  return best;
}

// The largest resistor tolerance at a fixed shunt: the integer rule weakens as tr grows.
ProvenTolerance fixedTolerance(const Chain& c, int bits, double shunt, double upper) {
  const double e = c.adc.error;
  if (!toldApart(c, c.model(bits, 0, e), bits, shunt)) return {};
  double lo = 0;
  double hi = upper;
  bisectTolerance(lo, hi, [&](double mid) { return toldApart(c, c.model(bits, mid, e), bits, shunt); });
  return proveBelow(hi, [&](double tr) -> std::optional<double> {
    if (toldApart(c, c.model(bits, tr, e), bits, shunt)) return shunt;
    return std::nullopt;
  });
}

// The smallest shown tolerance above x (fraction, x >= 0).
double shownAbove(double x) {
  const double step = shownStep(x > 0 ? x : 1e-300);
  double next = (std::floor(x / step) + 1) * step;
  if (!(next > x)) next += step;
  return shownBelow(next) > x ? shownBelow(next) : next;
}

// The largest resistor tolerance over every shunt. The told-apart shunts shrink as tr grows, so bisection
// holds. While the shunts at which every margin exceeds 1 LSB remain, they decide alone, and between lo and
// hi only the pairs whose such shunts at hi do not cover those at lo can narrow them (as in the tolerance
// analysis). Beyond them the leapfrog decides, which costs a walk over the codes of the tight pairs: there
// only shown values are tried, so that the walk is made once per shown value the bracket still holds.
ProvenTolerance freeTolerance(const Chain& c, int bits, double upper) {
  const double e = c.adc.error;
  auto modelAt = [&](double tr) { return c.model(bits, tr, e); };
  const std::optional<double> atZero = provenShunt(c, modelAt(0), bits);
  if (!atZero) return {};
  double lo = 0;
  double loShunt = *atZero;
  double hi = upper;
  ShuntInterval common = wideShunts(c, modelAt(0), bits, nullptr, kEveryShunt);
  // The tolerance from which on no shunt has every margin above 1 LSB (known so far).
  double wideEnd = common.lo < common.hi ? hi : 0;
  PairList list;
  if (wideEnd > 0)
    list = uncovering(c.ends(modelAt(wideEnd)), widened(modelAt(wideEnd)), nullptr, common, c.poll);
  // Among shown values: the hull of the shunts at lo, which holds those of every larger tolerance, and the
  // pairs whose margins at hi are not above 1 LSB all over it (the others cannot decide there).
  std::optional<ShuntInterval> around;
  PairList tight;
  for (int step = 0; step < kToleranceBisections; ++step) {
    double x = lo + (hi - lo) / 2;
    std::optional<double> shunt;
    if (x < wideEnd && !bracketed(lo, hi)) {
      // Every margin above 1 LSB somewhere tells every pair apart there; the proof comes at the end.
      const ShuntInterval next = wideShunts(c, modelAt(x), bits, &list, common);
      if (!(next.lo < next.hi)) {
        wideEnd = x;  // decided among shown values from here on
        continue;
      }
      common = next;
      lo = x;
      loShunt = inside(next);
    } else {
      x = shownBelow(x) > lo ? shownBelow(x) : shownAbove(lo);
      if (!(x < hi)) break;  // no shown value left between lo and hi
      if (!around) {
        const ShuntInterval rule = ruleBounds(c, modelAt(lo), bits);
        around = separatedByAll(c.ends(modelAt(lo)), modelAt(lo), nullptr, rule, c.poll);
        tight = uncovering(c.ends(modelAt(hi)), widened(modelAt(hi)), nullptr, *around, c.poll);
      }
      if (const std::optional<double> found = provenShunt(c, modelAt(x), bits, &tight, *around)) {
        lo = x;
        loShunt = *found;
      } else {
        hi = x;
        tight = uncovering(c.endsOf(modelAt(hi), &tight), widened(modelAt(hi)), &tight, *around, c.poll);
      }
    }
    if (wideEnd > lo)
      list = uncovering(c.endsOf(modelAt(std::min(hi, wideEnd)), &list),
                        widened(modelAt(std::min(hi, wideEnd))), &list, common, c.poll);
  }
  const double shown = shownBelow(lo);
  if (shown > 0 && toldApart(c, modelAt(shown), bits, loShunt)) return ProvenTolerance{shown, loShunt};
  return proveBelow(lo, [&](double tr) { return provenShunt(c, modelAt(tr), bits); });
}

// The fewest bits that tell every pair apart at the set tolerances: the integer rule only gains with each
// bit (codes x of N + 1 bits are at least 2x - E and at most 2x + E of those of N, and the top code more than
// doubles), so bisection holds. `apartAtSet`: whether the set bit count tells every pair apart, which bounds
// the search from one side.
std::optional<int> fewestBits(const Chain& c, std::optional<double> shunt, bool apartAtSet) {
  auto enough = [&](int bits) {
    const Model m = c.model(bits, c.tolerance.resistorTolerance, c.adc.error);
    if (shunt) return toldApart(c, m, bits, *shunt);
    return provenShunt(c, m, bits).has_value();
  };
  int lo = 0;  // fails: no code at all
  int hi = kMaxBits;
  if (apartAtSet) {
    hi = c.adc.bits;
  } else {
    lo = c.adc.bits;
    if (lo >= kMaxBits || !enough(kMaxBits)) return std::nullopt;
  }
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (enough(mid) ? hi : lo) = mid;
  }
  return hi;
}

// The standard values within the searched shunts.
std::vector<double> searchedStandard(const Chain& c, const std::vector<double>& shunts) {
  const ShuntInterval searched = searchedShunts(c.values);
  std::vector<double> within;
  for (double shunt : shunts)
    if (shunt >= searched.lo && shunt <= searched.hi) within.push_back(shunt);
  return within;
}

// The standard value of the largest margin among those that tell every pair apart; none when none does.
std::optional<double> standardToldApart(const Chain& c, const Model& m, int bits,
                                        const std::vector<double>& shunts) {
  std::vector<Best> tried;
  for (double shunt : shunts) tried.push_back(Best{shunt, chainMargin(c, m, bits, shunt)});
  std::stable_sort(tried.begin(), tried.end(),
                   [](const Best& x, const Best& y) { return x.margin.margin > y.margin.margin; });
  for (const Best& best : tried) {
    if (!(best.margin.margin > 0)) break;
    if (toldApart(c, m, bits, best.shunt)) return best.shunt;
  }
  return std::nullopt;
}

// The free shunt of a row that no shunt tells apart at the set tolerances, the one that serves it best
// (margins::servingShunt): the shunt of the largest margin that tells every pair apart with the loosest
// resistors (`loosest`); when even exact resistors fail, the one of the largest margin of exact parts and an
// exact ADC.
double servingCodeShunt(const Chain& c, int bits, const ProvenTolerance& loosest) {
  return servingShunt(
      c.values, loosest,
      [&](double tr) -> std::optional<double> {
        const std::optional<Best> best = bestToldApart(c, c.model(bits, tr, c.adc.error), bits);
        if (best) return best->shunt;
        return std::nullopt;
      },
      [&]() -> std::optional<double> {
        const Best exact = chainBest(c, c.model(bits, 0, 0), bits);
        if (exact.margin.margin > 0) return exact.shunt;
        return std::nullopt;
      });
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

// Pair 0 is the open state's, with the first connection (the largest value).
TightestPair pairMasks(const Chain& c, const std::vector<double>& row, int64_t pair) {
  if (pair > 0) return orderNeighbours(row, c.table, c.path, pair, c.poll);
  if (c.path) return TightestPair{0, c.path->mask(1)};
  return TightestPair{0, findMasks(row, false, 0, {c.values.middle[1]}, c.poll)[0]};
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

namespace {

AdcVerdict verdictWith(const ConnectionValues& values, const ToleranceSettings& tolerance,
                       const AdcSettings& adc, PathEnds* path, WorkPoll& poll) {
  const double set = tolerance.resistorTolerance;
  const Chain c{values, path ? path->at(set, poll) : Ends(values), path, tolerance, adc, poll};
  const int bits = adc.bits;
  const Model model = c.model(bits, set, adc.error);
  checkReadingsFit(c.values, tolerance, model, path != nullptr);
  std::optional<double> shunt;
  if (tolerance.fixedShunt) {
    if (toldApart(c, model, bits, *tolerance.fixedShunt)) shunt = *tolerance.fixedShunt;
  } else if (const std::vector<double> standard =
                 adc.standardShunts ? searchedStandard(c, *adc.standardShunts) : std::vector<double>{};
             !standard.empty()) {
    shunt = standardToldApart(c, model, bits, standard);
  } else if (const std::optional<Best> best = bestToldApart(c, model, bits)) {
    shunt = best->shunt;
  }
  AdcVerdict verdict;
  if (shunt) verdict = AdcVerdict{true, *shunt, chainMargin(c, model, bits, *shunt).margin};
  return verdict;
}

AdcResult analyseWith(const ConnectionValues& values, const std::vector<double>& row,
                      const ToleranceSettings& tolerance, const AdcSettings& adc, PathEnds* path,
                      WorkPoll& poll) {
  const double set = tolerance.resistorTolerance;
  const Chain c{values, path ? path->at(set, poll) : Ends(values), path, tolerance, adc, poll};
  const int bits = adc.bits;
  const Model model = c.model(bits, set, adc.error);
  checkReadingsFit(c.values, tolerance, model, path != nullptr);

  const double upper = path ? path->toleranceBound(poll) : ratioBound(closestPair(values, poll).ratio);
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
      const double target = free ? free->shunt : servingCodeShunt(c, bits, freeLoosest());
      const StandardChoice choice = loosestStandard(c, bits, standard, target, upper);
      result.shunt = choice.shunt;
      tr = choice.tolerance;
    }
  } else {
    tr = freeLoosest();
    const std::optional<Best> best = bestToldApart(c, model, bits);
    result.shunt = best ? best->shunt : servingCodeShunt(c, bits, tr);
  }
  result.maxResistorTolerance = tr.tolerance;
  result.toleranceShunt = tr.shunt;
  const PairMinimum margin = chainMargin(c, model, bits, result.shunt);
  result.minMarginLsb = margin.margin;
  result.tightest = pairMasks(c, row, margin.pair);
  const int64_t overlap = firstOverlap(c, model, bits, result.shunt);
  result.suitable = overlap < 0;
  if (overlap >= 0) result.overlap = pairMasks(c, row, overlap);
  if (adc.findFewestBits)
    result.minAdcBits = fewestBits(
        c, tolerance.fixedShunt || result.standardShunt ? std::optional(result.shunt) : std::nullopt,
        result.suitable);
  return result;
}

}  // namespace

AdcResult analyseAdc(const ConnectionValues& values, const std::vector<double>& row,
                     const ToleranceSettings& tolerance, const AdcSettings& adc, WorkPoll& poll) {
  std::optional<PathEnds> path;
  if (needsEnds(tolerance)) path.emplace(row, tolerance, poll);
  return analyseWith(values, row, tolerance, adc, path ? &*path : nullptr, poll);
}

AdcResult analyseAdc(const ConnectionValues& values, const std::vector<double>& row,
                     const ToleranceSettings& tolerance, const AdcSettings& adc, PathEnds& order,
                     WorkPoll& poll) {
  if (!needsEnds(tolerance)) return analyseWith(values, row, tolerance, adc, nullptr, poll);
  order.use(tolerance);
  return analyseWith(values, row, tolerance, adc, &order, poll);
}

AdcVerdict adcVerdict(const ConnectionValues& values, const ToleranceSettings& tolerance,
                      const AdcSettings& adc, PathEnds& order, WorkPoll& poll) {
  if (!needsEnds(tolerance)) return verdictWith(values, tolerance, adc, nullptr, poll);
  order.use(tolerance);
  return verdictWith(values, tolerance, adc, &order, poll);
}

std::optional<int> adcFewestBits(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& tolerance, const AdcSettings& adc,
                                 const AdcResult& result, WorkPoll& poll) {
  std::optional<PathEnds> path;
  if (needsEnds(tolerance)) path.emplace(row, tolerance, poll);
  const Ends ends = path ? path->at(tolerance.resistorTolerance, poll) : Ends(values);
  const Chain c{values, ends, path ? &*path : nullptr, tolerance, adc, poll};
  return fewestBits(c,
                    tolerance.fixedShunt || result.standardShunt ? std::optional(result.shunt) : std::nullopt,
                    result.suitable);
}

AdcCodes adcCodes(const std::vector<double>& row, const ToleranceSettings& tolerance, const AdcSettings& adc,
                  double shunt) {
  const int bits = adc.bits;
  const Model m = codeModel(tolerance, adc, bits, tolerance.resistorTolerance, adc.error);
  AdcCodes codes;
  codes.bands.reserve(size_t{1} << row.size());
  const double top = topCode(bits);
  codes.bands.push_back(AdcBand{0, kInfinity, -m.e, std::min(m.e, top), 0, adcCode(m.e, bits)});
  forEachConnectionBand(row, tolerance, m, shunt, [&](uint32_t mask, double value, double lo, double hi) {
    codes.bands.push_back(
        AdcBand{mask, value, std::min(lo, top), std::min(hi, top), adcCode(lo, bits), adcCode(hi, bits)});
  });
  sortAsListed(codes.bands.begin() + 1, codes.bands.end());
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
  return codeModel(tolerance, adc, adc.bits, tolerance.resistorTolerance, adc.error);
}

uint32_t adcThreshold(uint32_t codeHiBelow, uint32_t codeLoAbove, int bits) {
  const uint64_t a = codeHiBelow, b = codeLoAbove;
  return static_cast<uint32_t>(std::clamp<uint64_t>((a + b + 1) / 2, 1, adcFullScale(bits)));
}

}  // namespace tarvelin
