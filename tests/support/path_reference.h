// The tolerance model of a tester's real path computed literally, part by part, for the tests that hold the
// fast analyses against it: every connection's resistance bounds as the parallel of its conductors' lower
// and upper ends, its reading bounds at a shunt, the connections in order of their reading with every part
// nominal and the path at its middle, and the margins of neighbours in that order. Slow (every connection
// summed on its own) and plain on purpose.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "check/connection_values.h"
#include "check/progress.h"

namespace tarvelin::testing {

struct ReferenceBand {
  uint32_t mask = 0;        // bit b: conductor b + 1
  double middle = 0;        // the parallel of R_i + (a + b) / 2, ohms
  double rLo = 0, rHi = 0;  // the parallels of R_i (1 - t_i)(1 - d) + a and R_i (1 + t_i)(1 + d) + b
  double readingLo = 0, readingHi = 0;  // volts, the analyser error taken off and added
};

// A band's reading bounds at `shunt` (volts) from its resistance bounds.
inline void setReadings(ReferenceBand& band, const ToleranceSettings& s, double shunt) {
  const double ds = s.shuntDrift();
  const double shuntLo = shunt * (1 - s.shuntTolerance) * (1 - ds);
  const double shuntHi = shunt * (1 + s.shuntTolerance) * (1 + ds);
  const double u = s.supplyVoltage;
  band.readingLo = u * (1 - s.supplyTolerance) * shuntLo / (shuntLo + band.rHi) - s.analyserError;
  band.readingHi = u * (1 + s.supplyTolerance) * shuntHi / (shuntHi + band.rLo) + s.analyserError;
}

// Every connection (non-empty subset) of `row` at `shunt`, ascending by the middle reading (descending
// middle resistance; equal ones by ascending mask).
inline std::vector<ReferenceBand> referenceBands(const std::vector<double>& row, const ToleranceSettings& s,
                                                 double shunt) {
  const int n = static_cast<int>(row.size());
  const double d = s.drift();
  const double middlePath = (s.pathMin + s.pathMax) / 2;
  std::vector<ReferenceBand> bands;
  for (uint32_t mask = 1; mask < (uint32_t{1} << n); ++mask) {
    double gMiddle = 0, gLo = 0, gHi = 0;
    for (int b = 0; b < n; ++b) {
      if (!(mask >> b & 1u)) continue;
      const double t = s.toleranceOf(b);
      gMiddle += 1 / (row[b] + middlePath);
      gLo += 1 / (row[b] * (1 - t) * (1 - d) + s.pathMin);
      gHi += 1 / (row[b] * (1 + t) * (1 + d) + s.pathMax);
    }
    ReferenceBand band;
    band.mask = mask;
    band.middle = 1 / gMiddle;
    band.rLo = 1 / gLo;
    band.rHi = 1 / gHi;
    setReadings(band, s, shunt);
    bands.push_back(band);
  }
  std::stable_sort(bands.begin(), bands.end(),
                   [](const ReferenceBand& x, const ReferenceBand& y) { return x.middle > y.middle; });
  return bands;
}

// The smallest margin of neighbours (volts; positive: fixed thresholds tell every connection apart) and the
// index of its pair's lower-reading connection in the bands.
struct ReferenceMargin {
  double margin = std::numeric_limits<double>::infinity();
  size_t lower = 0;
};

inline ReferenceMargin referenceMargin(const std::vector<ReferenceBand>& bands) {
  ReferenceMargin m;
  for (size_t i = 0; i + 1 < bands.size(); ++i) {
    const double margin = bands[i + 1].readingLo - bands[i].readingHi;
    if (margin < m.margin) m = ReferenceMargin{margin, i};
  }
  return m;
}

// Whether the precise conductors `mask` make the row suit at some shunt of a log grid over its connection
// values (a literal check for small rows: a grid can miss a narrow window, so tests use rows whose windows
// are wide, or compare at the shunt the analysis chose).
inline double referenceMarginAt(const std::vector<double>& row, ToleranceSettings s, uint32_t mask,
                                double shunt) {
  s.preciseConductors = mask;
  return referenceMargin(referenceBands(row, s, shunt)).margin;
}

// The largest margin of the precise conductors `mask` over `shunts`: the order of the states and their
// resistance bounds do not depend on the shunt, so they are found once.
inline double referenceBestMargin(const std::vector<double>& row, ToleranceSettings s, uint32_t mask,
                                  const std::vector<double>& shunts) {
  s.preciseConductors = mask;
  std::vector<ReferenceBand> bands = referenceBands(row, s, 1);
  double best = -std::numeric_limits<double>::infinity();
  for (const double shunt : shunts) {
    for (ReferenceBand& band : bands) setReadings(band, s, shunt);
    best = std::fmax(best, referenceMargin(bands).margin);
  }
  return best;
}

// The same states read by an N-bit ADC: the open state first (-E … E), then every connection of
// referenceBands in its order, its continuous code from the resistance bounds, 2^N (1 -/+ g) [U (1 -/+ tu) /
// Vref (1 +/- tv)] S / (S + R) -/+ E, and the verdict of neighbours by the integer rule (code_hi(a) <
// code_lo(b), codes floor clamped to 0 … 2^N - 1) with the margin of the clamped codes.
struct ReferenceCodes {
  bool toldApart = true;
  double margin = std::numeric_limits<double>::infinity();
  size_t lower = 0;              // the tightest pair's lower state: 0 the open state, k band k - 1
  std::vector<uint32_t> masks;   // the states' masks (0: open), in order
  std::vector<double> xLo, xHi;  // clamped to at most 2^N - 1
};

inline ReferenceCodes referenceCodes(const std::vector<double>& row, const ToleranceSettings& s,
                                     const AdcSettings& a, double shunt) {
  const double ds = s.shuntDrift();
  const double shuntLo = shunt * (1 - s.shuntTolerance) * (1 - ds);
  const double shuntHi = shunt * (1 + s.shuntTolerance) * (1 + ds);
  auto factor = [&](int sign) {
    double k = std::ldexp(1.0, a.bits) * (1 + sign * a.gainError);
    if (a.reference)
      k = k * (s.supplyVoltage * (1 + sign * s.supplyTolerance)) /
          (*a.reference * (1 - sign * a.referenceTolerance));
    return k;
  };
  const double top = std::ldexp(1.0, a.bits) - 1;
  ReferenceCodes codes;
  std::vector<double> lo{-a.error}, hi{a.error};
  codes.masks.push_back(0);
  for (const ReferenceBand& band : referenceBands(row, s, shunt)) {
    codes.masks.push_back(band.mask);
    lo.push_back(factor(-1) * shuntLo / (shuntLo + band.rHi) - a.error);
    hi.push_back(factor(1) * shuntHi / (shuntHi + band.rLo) + a.error);
  }
  auto code = [&](double x) { return std::min(top, std::max(0.0, std::floor(x))); };
  for (size_t k = 0; k < lo.size(); ++k) {
    codes.xLo.push_back(std::min(lo[k], top));
    codes.xHi.push_back(std::min(hi[k], top));
  }
  for (size_t k = 0; k + 1 < lo.size(); ++k) {
    const double margin = codes.xLo[k + 1] - codes.xHi[k];
    if (margin < codes.margin) {
      codes.margin = margin;
      codes.lower = k;
    }
    if (!(code(hi[k]) < code(lo[k + 1]))) codes.toldApart = false;
  }
  return codes;
}

// The fast analyses of a row on a few threads, as the tests hold them against the literal model.
struct PathAnalyses {
  SilentProgress silent;
  std::atomic<bool> cancel{false};
  WorkPoll poll{silent, cancel, 3};
  ToleranceResult volts(const std::vector<double>& row, const ToleranceSettings& s) {
    const ConnectionValues values(row, poll);
    return analyseTolerance(values, row, s, poll);
  }
  AdcResult codes(const std::vector<double>& row, const ToleranceSettings& s, const AdcSettings& a) {
    const ConnectionValues values(row, poll);
    return analyseAdc(values, row, s, a, poll);
  }
};

}  // namespace tarvelin::testing
