// The yield by sampling: blocks of testers on the threads, each block with a generator of its own, the good
// testers counted per block and the misreadings per thread, then added up (sums of whole numbers do not
// depend on their order).
#include "analysis/yield.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "analysis/code_reading.h"
#include "analysis/connection_masks.h"
#include "analysis/yield_testing.h"
#include "check/parallel.h"

namespace tarvelin {

namespace {

// Readings per block of testers: a few milliseconds of work between polls.
constexpr int64_t kBlockReadings = int64_t{1} << 18;
constexpr double kWilsonZ = 1.959963984540054;  // the 97.5 % quantile of the standard normal

// xoshiro256** seeded through splitmix64: the same stream on every platform and standard library.
class Generator {
 public:
  // The stream depends on the seed and the block number alone, so a block draws the same numbers
  // whichever thread runs it. splitMix maps distinct inputs to distinct outputs and x differs at
  // each step, so at most one state word can be zero; an all-zero state would make next() return 0
  // forever.
  Generator(uint64_t seed, uint64_t block) {
    uint64_t x = seed ^ (block * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull);
    for (uint64_t& word : state_) word = splitMix(x);
  }
  uint64_t next() {
    const uint64_t result = rotate(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotate(state_[3], 45);
    return result;
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  // Uniform in [-1, 1).
  double symmetric() { return 2 * unit() - 1; }

 private:
  // Needs 0 < k < 64: with k = 0 the right shift would be by 64, which is undefined.
  static uint64_t rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static uint64_t splitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t state_[4];
};

// A part's relative deviation within +/- tolerance.
double deviation(Generator& g, YieldDistribution distribution, double tolerance) {
  // A zero tolerance takes no draw from the generator, so switching a tolerance on or off shifts
  // all later draws of the block.
  if (!(tolerance > 0)) return 0;
  if (distribution == YieldDistribution::kUniform) return tolerance * g.symmetric();
  for (;;) {  // Box-Muller, cut at 3 sigma = the tolerance
    // unit() can return 0 but not 1, so u lies in (0, 1] and the logarithm stays finite.
    const double u = 1 - g.unit();
    const double z = std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * g.unit());
    // Values outside 3 sigma are drawn again, not clamped, so nothing piles up at the tolerance
    // limits. With a tolerance of 0.01, z = 1.5 gives a deviation of 0.005.
    if (std::fabs(z) <= 3) return tolerance * z / 3;
  }
}

// The states of the row in ascending nominal reading and the band limits of each, kept by mask so that a
// tester's readings, taken in mask order, meet them in order: the state of `mask` reads right when
// lowerOfMask[mask] <= reading < upperOfMask[mask].
//
// With an ADC the limits are put on the continuous reading x instead of its code c = floor(x) clamped to
// 0 … 2^N - 1 (adcCode): for a whole threshold t and a finite x, c >= t exactly when x >= t if 1 <= t <= 2^N
// - 1, always if t <= 0 and never if t > 2^N - 1, and c < t is the converse. So each tester's reading is
// judged as its code would be, without taking its code.
//
// With the firmware's bands the state of `mask` reads right only when its code also lies within the
// state's band [codeLo, codeHi]: c >= lo exactly when x >= lo (always for lo = 0), c <= hi exactly when
// x < hi + 1 (always for hi = 2^N - 1), so the limits are those of both conditions at once. A reading that
// misses them is told apart afterwards, from its code, as the checked decoder reads it (checkedState).
struct Bands {
  std::vector<uint32_t> maskOfState;  // state 0 the open state, mask 0
  std::vector<double> lowerOfMask, upperOfMask;
  std::optional<AdcCodes> checkedCodes;  // with the firmware's bands: the codes the firmware checks against
};

// The larger of two lower limits and the smaller of two upper ones, "never" (NaN) winning.
double higherLimit(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? a + b : std::max(a, b);
}
double lowerLimit(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? a + b : std::min(a, b);
}

Bands makeBands(const std::vector<double>& row, const ToleranceSettings& tolerance,
                const std::optional<AdcSettings>& adc, double shunt) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double never = std::numeric_limits<double>::quiet_NaN();  // no reading compares true with it
  Bands bands;
  const size_t states = size_t{1} << row.size();
  std::vector<double> lowerOfState{-infinity}, upperOfState;
  if (adc) {
    const AdcCodes codes = adcCodes(row, tolerance, *adc, shunt);
    for (const AdcBand& band : codes.bands) bands.maskOfState.push_back(band.mask);
    const double top = adcFullScale(adc->bits);
    for (const uint32_t threshold : codes.thresholds) {
      const double t = threshold;
      upperOfState.push_back(t < 1 ? never : t > top ? infinity : t);
      lowerOfState.push_back(t < 1 ? -infinity : t > top ? never : t);
    }
    if (adc->firmwareBands) bands.checkedCodes = codes;
  } else {
    const std::vector<ConnectionBand> connections = connectionBands(row, tolerance, shunt);
    bands.maskOfState.push_back(0);
    double previousHi = tolerance.analyserError;  // the open state reads within +/- e
    for (const ConnectionBand& band : connections) {
      bands.maskOfState.push_back(band.mask);
      const double threshold = (previousHi + band.lo) / 2;
      upperOfState.push_back(threshold);
      lowerOfState.push_back(threshold);
      previousHi = band.hi;
    }
  }
  upperOfState.push_back(infinity);
  if (bands.checkedCodes) {
    const double top = adcFullScale(adc->bits);
    for (size_t k = 0; k < states; ++k) {
      const double lo = bands.checkedCodes->bands[k].codeLo;
      const double above = static_cast<double>(bands.checkedCodes->bands[k].codeHi) + 1;
      lowerOfState[k] = higherLimit(lowerOfState[k], lo < 1 ? -infinity : lo);
      upperOfState[k] = lowerLimit(upperOfState[k], above > top ? infinity : above);
    }
  }
  bands.lowerOfMask.resize(states);
  bands.upperOfMask.resize(states);
  for (size_t k = 0; k < states; ++k) {
    const uint32_t mask = bands.maskOfState[k];
    bands.lowerOfMask[mask] = lowerOfState[k];
    bands.upperOfMask[mask] = upperOfState[k];
  }
  return bands;
}

// Masks whose readings are drawn, computed and judged together: the span's errors stay in the first-level
// cache, and the readings' divisions run on vectors.
constexpr size_t kSpan = 1024;

// The readings from..count - 1 of a span, top / (Rs + 1 / S) + error, judged against their limits without
// branches (a row that misreads often would mispredict them at random); misreadings are added to `misread`.
// Returns how many readings of the span were wrong.
using JudgeSpan = double (*)(const double* sums, const double* errors, const double* lower,
                             const double* upper, double* misread, size_t from, size_t count, double top,
                             double rs);

#if defined(__GNUC__)
#define TARVELIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define TARVELIN_ALWAYS_INLINE inline
#endif

TARVELIN_ALWAYS_INLINE double judgeSpanBody(const double* sums, const double* errors, const double* lower,
                                            const double* upper, double* misread, size_t from, size_t count,
                                            double top, double rs) {
  double wrong = 0;
  for (size_t i = from; i < count; ++i) {
    const double reading = top / (rs + 1 / sums[i]) + errors[i];
    const double misreads = ((reading >= lower[i]) & (reading < upper[i])) ? 0.0 : 1.0;
    misread[i] += misreads;
    wrong += misreads;
  }
  return wrong;
}

double judgeSpanPlain(const double* sums, const double* errors, const double* lower, const double* upper,
                      double* misread, size_t from, size_t count, double top, double rs) {
  return judgeSpanBody(sums, errors, lower, upper, misread, from, count, top, rs);
}

// Where the processor has wider vectors than the build assumes, the span's divisions and compares use them:
// each lane of a vector computes exactly what one scalar operation would. Chosen at the first yield, never by
// the loader (an ifunc resolver runs before a sanitizer's runtime is ready).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx2"))) double judgeSpanAvx2(const double* sums, const double* errors,
                                                     const double* lower, const double* upper,
                                                     double* misread, size_t from, size_t count, double top,
                                                     double rs) {
  return judgeSpanBody(sums, errors, lower, upper, misread, from, count, top, rs);
}
__attribute__((target("avx512f"))) double judgeSpanAvx512(const double* sums, const double* errors,
                                                          const double* lower, const double* upper,
                                                          double* misread, size_t from, size_t count,
                                                          double top, double rs) {
  return judgeSpanBody(sums, errors, lower, upper, misread, from, count, top, rs);
}
JudgeSpan widestJudgeSpan() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return judgeSpanAvx512;
  if (__builtin_cpu_supports("avx2")) return judgeSpanAvx2;
  return judgeSpanPlain;
}
#else
JudgeSpan widestJudgeSpan() {
  return judgeSpanPlain;
}
#endif

// What one thread needs for the testers of its blocks: the sums of reciprocals of a tester's states, the
// errors of a span of them, and the misreadings of every state in the blocks it ran. Counts are whole
// numbers, so the lanes' totals do not depend on which lane ran which block.
struct Lane {
  explicit Lane(size_t states) : sums(states), misread(states, 0) {}
  std::vector<double> sums;
  std::vector<double> misread;  // by mask; whole numbers, exact up to 2^53
  double errors[kSpan];
};

// Lanes for the threads of one yield: a block takes a free one (or makes one) and gives it back, so there
// are never more lanes than blocks run at once.
class Lanes {
 public:
  explicit Lanes(size_t states) : states_(states) {}
  Lane& take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) {
      all_.push_back(std::make_unique<Lane>(states_));
      return *all_.back();
    }
    Lane* lane = free_.back();
    free_.pop_back();
    return *lane;
  }
  void give(Lane& lane) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(&lane);
  }
  // The misreadings of `mask` over every block.
  int64_t misread(uint32_t mask) const {
    int64_t count = 0;
    for (const std::unique_ptr<Lane>& lane : all_) count += static_cast<int64_t>(lane->misread[mask]);
    return count;
  }

 private:
  const size_t states_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Lane>> all_;
  std::vector<Lane*> free_;
};

// A tester's path as the yield draws it, per tester: the temperature it works at, then per conductor its
// resistor R (1 + its deviation within its class's tolerance) (1 + its tempco times the temperature's
// distance from 25 °C) and the path resistance in series, uniform in [pathMin, pathMax], then the shunt with
// its own deviation and tempco. Quantities that cannot vary are not drawn (no path range, no drift, a
// single temperature), so that without the path the draws are those of a conductor that is its resistor.
struct PathDraws {
  const std::vector<double>& row;
  const ToleranceSettings& tolerance;
  double shunt;
  YieldDistribution distribution;

  // Fills `inverse` with each conductor's 1 / resistance and returns the shunt.
  double draw(Generator& g, double* inverse) const {
    const bool drift = tolerance.drift() > 0;
    const bool shuntDrift = tolerance.shuntDrift() > 0;
    const double pathRange = tolerance.pathMax - tolerance.pathMin;
    double kelvin = 0;  // the temperature's distance from the tolerances' reference
    if (drift || shuntDrift) {
      double temperature = tolerance.temperatureMin;
      if (tolerance.temperatureMax > tolerance.temperatureMin)
        temperature += (tolerance.temperatureMax - tolerance.temperatureMin) * g.unit();
      kelvin = temperature - kTemperatureReference;
    }
    for (size_t b = 0; b < row.size(); ++b) {
      double r = row[b] * (1 + deviation(g, distribution, tolerance.toleranceOf(static_cast<int>(b))));
      if (drift) r *= 1 + deviation(g, distribution, tolerance.tempco) * kelvin * 1e-6;
      double path = tolerance.pathMin;
      if (pathRange > 0) path += pathRange * g.unit();
      inverse[b] = 1 / (r + path);
    }
    double rs = shunt * (1 + deviation(g, distribution, tolerance.shuntTolerance));
    if (shuntDrift) rs *= 1 + deviation(g, distribution, tolerance.shuntTempco) * kelvin * 1e-6;
    return rs;
  }
};

// What the testers of a block gave: those whose every state read right, and, with the firmware's bands,
// those that read no state somewhere and never another state.
struct BlockCounts {
  int64_t good = 0;
  int64_t flagged = 0;
};

// The testers first … last - 1 of a block, misreadings counted in the lane. Draws come from `g` in a fixed
// order: per tester its path (PathDraws), the supply, with an ADC the gain and (a fixed reference) the
// reference, then one error per state in mask order.
struct BlockTesters {
  const std::vector<double>& row;
  const ToleranceSettings& tolerance;
  const std::optional<AdcSettings>& adc;
  const Bands& bands;
  PathDraws path;
  YieldDistribution distribution;
  JudgeSpan judgeSpan;

  // Whether some reading of the span that missed its limits reads another state by the checked decoder
  // (rather than no state): the span's readings recomputed as the judge computes them.
  bool readsAnotherState(const double* sums, const double* errors, const double* lower, const double* upper,
                         size_t begin, size_t from, size_t count, double top, double rs) const {
    const AdcCodes& codes = *bands.checkedCodes;
    auto another = [&](size_t mask, double reading) {
      if ((reading >= lower[mask]) & (reading < upper[mask])) return false;
      const std::optional<size_t> state = checkedState(codes, adcCode(reading, adc->bits));
      return state && codes.bands[*state].mask != mask;
    };
    if (begin == 0 && another(0, 0 + errors[0])) return true;
    for (size_t i = from; i < count; ++i)
      if (another(begin + i, top / (rs + 1 / sums[begin + i]) + errors[i])) return true;
    return false;
  }

  BlockCounts run(Generator& g, int64_t first, int64_t last, Lane& lane) const {
    const size_t n = row.size();
    const size_t states = size_t{1} << n;
    const double error = adc ? adc->error : tolerance.analyserError;
    const double scale = adc ? std::ldexp(1.0, adc->bits) : 1;
    double inverse[kYieldMaxValues];
    double* const sums = lane.sums.data();
    double* const misread = lane.misread.data();
    const double* const lower = bands.lowerOfMask.data();
    const double* const upper = bands.upperOfMask.data();
    const JudgeSpan judge = judgeSpan;
    BlockCounts counts;
    for (int64_t tester = first; tester < last; ++tester) {
      const double rs = path.draw(g, inverse);
      const double u = tolerance.supplyVoltage * (1 + deviation(g, distribution, tolerance.supplyTolerance));
      double factor = u;  // volts: the reading is U Rs / (Rs + Rc)
      if (adc) {
        const double gain = 1 + deviation(g, distribution, adc->gainError);
        factor = scale * gain;
        if (adc->reference)
          factor = factor * u / (*adc->reference * (1 + deviation(g, distribution, adc->referenceTolerance)));
      }
      const double top = factor * rs;
      bool allRight = true;
      bool another = false;
      sums[0] = 0;
      for (size_t begin = 0; begin < states; begin += kSpan) {
        const size_t count = std::min(kSpan, states - begin);
        for (size_t mask = std::max<size_t>(begin, 1); mask < begin + count; ++mask) {
          const size_t low = mask & (~mask + 1);
          sums[mask] = sums[mask ^ low] + inverse[static_cast<size_t>(__builtin_ctzll(low))];
        }
        for (size_t i = 0; i < count; ++i) lane.errors[i] = error * g.symmetric();
        const size_t from = begin == 0 ? 1 : 0;
        double wrong = judge(sums + begin, lane.errors, lower + begin, upper + begin, misread + begin, from,
                             count, top, rs);
        if (begin == 0) {
          const double open = 0 + lane.errors[0];  // the open state reads its error alone
          const double misreads = ((open >= lower[0]) & (open < upper[0])) ? 0.0 : 1.0;
          misread[0] += misreads;
          wrong += misreads;
        }
        if (wrong != 0) {
          allRight = false;
          if (bands.checkedCodes && !another)
            another = readsAnotherState(sums, lane.errors, lower, upper, begin, from, count, top, rs);
        }
      }
      if (allRight)
        ++counts.good;
      else if (bands.checkedCodes && !another)
        ++counts.flagged;
    }
    return counts;
  }
};

}  // namespace

std::vector<SampledPath> samplePaths(const std::vector<double>& row, const ToleranceSettings& tolerance,
                                     double shunt, YieldDistribution distribution, uint64_t seed, int count) {
  if (row.size() > kYieldMaxValues) throw std::invalid_argument("samplePaths: a row of up to 20 values");
  const PathDraws path{row, tolerance, shunt, distribution};
  Generator g(seed, 0);
  std::vector<SampledPath> paths;
  double inverse[kYieldMaxValues];
  for (int k = 0; k < count; ++k) {
    SampledPath sampled;
    sampled.shunt = path.draw(g, inverse);
    for (size_t b = 0; b < row.size(); ++b) sampled.conductors.push_back(1 / inverse[b]);
    paths.push_back(std::move(sampled));
  }
  return paths;
}

std::optional<std::string> yieldRefusal(size_t values) {
  if (values <= kYieldMaxValues) return std::nullopt;
  return "Выход годных не считается для ряда из " + std::to_string(values) +
         " значений: каждый тестер дает 2^n показаний, это возможно не более чем для " +
         std::to_string(kYieldMaxValues) + " значений";
}

ShareInterval wilsonInterval(int64_t good, int64_t samples) {
  // Without samples nothing is known, so the interval is the whole range, and the divisions by n
  // are avoided.
  if (samples <= 0) return ShareInterval{0, 1};
  const double n = static_cast<double>(samples);
  const double p = static_cast<double>(good) / n;
  const double z2 = kWilsonZ * kWilsonZ;
  const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
  // With 100 good of 100, centre is about 0.9815 and half about 0.0185, so the interval runs from
  // about 0.963 to 1.
  const double half = kWilsonZ * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
  // At no success (every success) the interval's end is 0 (1) exactly; the formula leaves rounding there.
  return ShareInterval{good == 0 ? 0.0 : std::max(0.0, centre - half),
                       good == samples ? 1.0 : std::min(1.0, centre + half)};
}

YieldResult analyseYield(const std::vector<double>& row, const ToleranceSettings& tolerance,
                         const std::optional<AdcSettings>& adc, double shunt, const YieldSettings& settings,
                         WorkPoll& poll) {
  return analyseYieldAgainst(row, tolerance, tolerance, adc, shunt, settings, poll);
}

YieldResult analyseYieldAgainst(const std::vector<double>& row, const ToleranceSettings& tolerance,
                                const ToleranceSettings& thresholdTolerance,
                                const std::optional<AdcSettings>& adc, double shunt,
                                const YieldSettings& settings, WorkPoll& poll) {
  if (row.size() < 2 || yieldRefusal(row.size()) || settings.testers < 1)
    throw std::invalid_argument("yield: a row of 2 … 20 values and at least one tester");
  const Bands bands = makeBands(row, thresholdTolerance, adc, shunt);
  const size_t states = size_t{1} << row.size();
  const int64_t perBlock = std::max<int64_t>(1, kBlockReadings / static_cast<int64_t>(states));
  const int64_t blocks = (settings.testers + perBlock - 1) / perBlock;
  static const JudgeSpan judgeSpan = widestJudgeSpan();
  const BlockTesters testers{row,
                             tolerance,
                             adc,
                             bands,
                             PathDraws{row, tolerance, shunt, settings.distribution},
                             settings.distribution,
                             judgeSpan};
  Lanes lanes(states);
  std::vector<BlockCounts> countsOfBlock(static_cast<size_t>(blocks));
  const auto start = std::chrono::steady_clock::now();
  parallelChunks(
      blocks, poll.threads(),
      [&](int64_t block) {
        Generator g(settings.seed, static_cast<uint64_t>(block));
        const int64_t first = block * perBlock;
        const int64_t last = std::min(settings.testers, first + perBlock);
        Lane& lane = lanes.take();
        countsOfBlock[static_cast<size_t>(block)] = testers.run(g, first, last, lane);
        lanes.give(lane);
      },
      [&](int64_t done) {
        const int64_t tested = std::min(done * perBlock, settings.testers);
        Progress progress{Progress::Stage::kYield, shunt, 0, tested, settings.testers};
        if (tested > 0) {
          const double elapsed =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          progress.secondsLeft =
              elapsed * static_cast<double>(settings.testers - tested) / static_cast<double>(tested);
        }
        poll(progress);
      });
  YieldResult result;
  result.samples = settings.testers;
  for (const BlockCounts& counts : countsOfBlock) {
    result.good += counts.good;
    result.flagged += counts.flagged;
  }
  result.misread = result.samples - result.good - result.flagged;
  result.bands = bands.checkedCodes.has_value();
  const double samples = static_cast<double>(result.samples);
  result.percent = 100.0 * static_cast<double>(result.good) / samples;
  result.flaggedPercent = 100.0 * static_cast<double>(result.flagged) / samples;
  result.misreadPercent = 100.0 * static_cast<double>(result.misread) / samples;
  const ShareInterval interval = wilsonInterval(result.good, result.samples);
  result.intervalLo = 100 * interval.lo;
  result.intervalHi = 100 * interval.hi;
  for (const uint32_t mask : bands.maskOfState) {
    const int64_t count = lanes.misread(mask);
    if (count > result.mostMisreadCount) {
      result.mostMisreadCount = count;
      result.mostMisread = mask;
    }
  }
  return result;
}

}  // namespace tarvelin
