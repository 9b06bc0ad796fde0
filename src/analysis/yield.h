// The yield: the share of testers built from a row whose every state reads into its own band of the
// thresholds the program writes, when each part lies where it happens to lie within its tolerance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/defaults.h"
#include "analysis/tolerance.h"
#include "check/work_poll.h"

namespace tarvelin {

enum class YieldDistribution {
  kUniform,  // uniformly within the tolerance
  kNormal,   // normal with sigma = tolerance / 3, drawn again beyond the tolerance
};

struct YieldSettings {
  int64_t testers = kYieldTestersDefault;  // K sampled testers, >= 1
  YieldDistribution distribution = YieldDistribution::kUniform;
  uint64_t seed = kYieldSeedDefault;
};

struct YieldResult {
  int64_t samples = 0;                    // K
  int64_t good = 0;                       // testers whose every state read into its band
  double percent = 0;                     // 100 good / K
  double intervalLo = 0, intervalHi = 0;  // the 95 % Wilson interval of the share, percent
  // The state misread by the most testers (0: the open state), and by how many; none when none was. With
  // the firmware's bands a state is misread where it does not read itself: another state or none.
  std::optional<uint32_t> mostMisread;
  int64_t mostMisreadCount = 0;
  // The three outcomes of a tester: good (every state read right), flagged (some state read no state, none
  // another: the firmware reports a fault) and misread (some state read another state), good + flagged +
  // misread = K. A tester flags only with the firmware's bands (AdcSettings::firmwareBands, `bands`);
  // without them every code reads some state and flagged is 0.
  bool bands = false;
  int64_t flagged = 0, misread = 0;
  double flaggedPercent = 0, misreadPercent = 0;  // 100 flagged / K, 100 misread / K
};

// Rows of more values are refused: each tester reads 2^n states.
inline constexpr size_t kYieldMaxValues = 20;

// Why a row of `values` values gets no yield, in Russian; none when it gets one.
std::optional<std::string> yieldRefusal(size_t values);

// The yield of `row` at `shunt`. Each tester draws its path once (each conductor's resistor R(1 + d) within
// its class's tolerance (ToleranceSettings::toleranceOf), with the drift of its own tempco within the bound
// at a temperature drawn uniformly in the working range, plus the path resistance drawn uniformly in
// [pathMin, pathMax]; the shunt with its tolerance and drift), the supply, and with an ADC the reference and
// the gain, then every reading's error uniformly within +/- E LSB (with an ADC, codes against adcCodes'
// thresholds, and with its firmwareBands against the states' bands too) or +/- e volts (without, volts
// against the threshold table's (hi + next lo) / 2, the open state's band being [-e, e]). A quantity that
// cannot vary is not drawn, so with the path's fields at their defaults the figure is that of a conductor
// that is its resistor alone, draw for draw. Testers are drawn in blocks whose generators are
// seeded by (seed, block), so the figure does not depend on the threads. Throws RunCancelled from a poll;
// std::invalid_argument for a row that yieldRefusal refuses or of fewer than two values.
YieldResult analyseYield(const std::vector<double>& row, const ToleranceSettings& tolerance,
                         const std::optional<AdcSettings>& adc, double shunt, const YieldSettings& settings,
                         WorkPoll& poll);

// The 95 % Wilson score interval of `good` successes in `samples`, as shares 0 … 1.
struct ShareInterval {
  double lo, hi;
};
ShareInterval wilsonInterval(int64_t good, int64_t samples);

}  // namespace tarvelin
