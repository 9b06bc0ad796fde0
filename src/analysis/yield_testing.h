// For tests only (no file of the program includes it): the tester's path as the yield draws it, and the
// yield of testers the thresholds were not made for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/tolerance.h"
#include "analysis/yield.h"
#include "check/work_poll.h"

namespace tarvelin {

// One tester's conductors (each its resistor with its drift and its path, ohms) and its shunt.
struct SampledPath {
  std::vector<double> conductors;
  double shunt = 0;
};

// The paths of `count` testers drawn one after the other from the generator of (seed, block 0), each as the
// yield draws a tester's path before its supply, ADC and readings.
std::vector<SampledPath> samplePaths(const std::vector<double>& row, const ToleranceSettings& tolerance,
                                     double shunt, YieldDistribution distribution, uint64_t seed, int count);

// The yield of testers built with `tolerance` against the thresholds (and the firmware's bands) made for
// `thresholdTolerance`: a tester the thresholds were not made for, such as one whose path the header does
// not know. analyseYield is this with both the same.
YieldResult analyseYieldAgainst(const std::vector<double>& row, const ToleranceSettings& tolerance,
                                const ToleranceSettings& thresholdTolerance,
                                const std::optional<AdcSettings>& adc, double shunt,
                                const YieldSettings& settings, WorkPoll& poll);

}  // namespace tarvelin
