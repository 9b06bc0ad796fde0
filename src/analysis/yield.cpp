// The yield by sampling: blocks of testers on the threads, each block with a generator of its own, and the
// misreadings counted in shared atomic counters (sums of whole numbers do not depend on their order).
#include "analysis/yield.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "analysis/connection_masks.h"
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

// The states of the row in ascending nominal reading and the band limits of each: state k reads right when
// lower[k] <= reading < upper[k].
struct Bands {
  std::vector<uint32_t> stateOfMask;  // mask -> state; mask 0 the open state
  std::vector<uint32_t> maskOfState;
  std::vector<double> lower, upper;
};

// Both branches must leave one mask per state, the open one included, and one threshold fewer than
// states, because the closing loop indexes them that way.
Bands makeBands(const std::vector<double>& row, const ToleranceSettings& tolerance,
                const std::optional<AdcSettings>& adc, double shunt) {
  Bands bands;
  const size_t states = size_t{1} << row.size();
  bands.stateOfMask.resize(states);
  std::vector<double> thresholds;
  if (adc) {
    const AdcCodes codes = adcCodes(row, tolerance, *adc, shunt);
    for (const AdcBand& band : codes.bands) bands.maskOfState.push_back(band.mask);
    thresholds.assign(codes.thresholds.begin(), codes.thresholds.end());
  } else {
    const std::vector<ConnectionBand> connections = connectionBands(row, tolerance, shunt);
    bands.maskOfState.push_back(0);
    double previousHi = tolerance.analyserError;  // the open state reads within +/- e
    for (const ConnectionBand& band : connections) {
      bands.maskOfState.push_back(band.mask);
      // The threshold lies midway between the upper bound of the state below and the lower bound
      // of this one: bounds of 0.001 V and 0.101 V give 0.051 V.
      thresholds.push_back((previousHi + band.lo) / 2);
      previousHi = band.hi;
    }
  }
  const double infinity = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < states; ++k) {
    bands.stateOfMask[bands.maskOfState[k]] = static_cast<uint32_t>(k);
    // Neighbouring states share a threshold, and a reading exactly on it belongs to the upper
    // state. The outermost limits are infinite, so the error cannot push a reading past the first
    // or last state.
    bands.lower.push_back(k == 0 ? -infinity : thresholds[k - 1]);
    bands.upper.push_back(k + 1 == states ? infinity : thresholds[k]);
  }
  return bands;
}

}  // namespace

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
  // Checked before anything of size 2^n is allocated; at least one tester also keeps the final
  // percentage from dividing by zero.
  if (row.size() < 2 || yieldRefusal(row.size()) || settings.testers < 1)
    throw std::invalid_argument("yield: a row of 2 … 20 values and at least one tester");
  const Bands bands = makeBands(row, tolerance, adc, shunt);
  const size_t n = row.size();
  const size_t states = size_t{1} << n;
  // A row of 10 values has 1024 states, hence 256 testers per block, and 1000 testers make 4
  // blocks, the last with 232. The split decides which stream a tester draws from, so changing
  // kBlockReadings changes the result for a given seed.
  const int64_t perBlock = std::max<int64_t>(1, kBlockReadings / static_cast<int64_t>(states));
  const int64_t blocks = (settings.testers + perBlock - 1) / perBlock;
  // Indexed by mask, not by state; the search at the end translates through maskOfState.
  std::unique_ptr<std::atomic<uint32_t>[]> misread(new std::atomic<uint32_t>[states]);
  for (size_t k = 0; k < states; ++k) misread[k].store(0, std::memory_order_relaxed);
  std::atomic<int64_t> good{0};
  const YieldDistribution distribution = settings.distribution;
  const double error = adc ? adc->error : tolerance.analyserError;
  const double scale = adc ? std::ldexp(1.0, adc->bits) : 1;
  parallelChunks(
      blocks, poll.threads(),
      [&](int64_t block) {
        Generator g(settings.seed, static_cast<uint64_t>(block));
        std::vector<double> inverse(n);
        std::vector<double> sums(states);
        const int64_t first = block * perBlock;
        const int64_t last = std::min(settings.testers, first + perBlock);
        int64_t goodHere = 0;
        for (int64_t tester = first; tester < last; ++tester) {
          // The parts are drawn once per tester and shared by all its readings. The order of the
          // draws is part of what a seed reproduces.
          for (size_t b = 0; b < n; ++b)
            inverse[b] = 1 / (row[b] * (1 + deviation(g, distribution, tolerance.resistorTolerance)));
          const double rs = shunt * (1 + deviation(g, distribution, tolerance.shuntTolerance));
          const double u =
              tolerance.supplyVoltage * (1 + deviation(g, distribution, tolerance.supplyTolerance));
          double factor = u;  // volts: the reading is U Rs / (Rs + Rc)
          // With a converter the factor is in codes. Without a reference the supply cancels out,
          // though u has still been drawn; with one, the code scales with u over the actual
          // reference voltage.
          if (adc) {
            const double gain = 1 + deviation(g, distribution, adc->gainError);
            factor = scale * gain;
            if (adc->reference)
              factor =
                  factor * u / (*adc->reference * (1 + deviation(g, distribution, adc->referenceTolerance)));
          }
          bool allRight = true;
          sums[0] = 0;
          for (size_t mask = 0; mask < states; ++mask) {
            if (mask > 0) {
              // Removing the lowest set bit gives a smaller mask, whose conductance is already
              // summed, so each state costs one addition. Mask 6 takes sums[4] + inverse[1].
              const size_t low = mask & (~mask + 1);
              sums[mask] = sums[mask ^ low] + inverse[static_cast<size_t>(__builtin_ctzll(low))];
            }
            const double nominal = mask == 0 ? 0 : factor * rs / (rs + 1 / sums[mask]);
            // The error is drawn afresh for each reading and is uniform whichever distribution the
            // parts follow.
            double reading = nominal + error * g.symmetric();
            if (adc) reading = adcCode(reading, adc->bits);
            const uint32_t state = bands.stateOfMask[mask];
            // Written as a negation so that a NaN reading counts as misread.
            if (!(reading >= bands.lower[state] && reading < bands.upper[state])) {
              allRight = false;
              misread[mask].fetch_add(1, std::memory_order_relaxed);
            }
          }
          if (allRight) ++goodHere;
        }
        good.fetch_add(goodHere, std::memory_order_relaxed);
      },
      [&](int64_t done) {
        // The last block may be partly filled, so the count is capped at the number of testers.
        poll(Progress{Progress::Stage::kTolerance, shunt, 0, std::min(done * perBlock, settings.testers),
                      settings.testers});
      });
  YieldResult result;
  result.samples = settings.testers;
  result.good = good.load();
  result.percent = 100.0 * static_cast<double>(result.good) / static_cast<double>(result.samples);
  const ShareInterval interval = wilsonInterval(result.good, result.samples);
  result.intervalLo = 100 * interval.lo;
  result.intervalHi = 100 * interval.hi;
  for (size_t k = 0; k < states; ++k) {
    const uint32_t mask = bands.maskOfState[k];
    const int64_t count = misread[mask].load();
    // States are visited in ascending nominal reading and only a strictly larger count replaces
    // the leader, so a tie goes to the lower reading.
    if (count > result.mostMisreadCount) {
      result.mostMisreadCount = count;
      result.mostMisread = mask;
    }
  }
  return result;
}

}  // namespace tarvelin
