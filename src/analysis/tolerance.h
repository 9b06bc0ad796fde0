// The tolerance analysis: can fixed thresholds tell every connection of a row apart with real resistors,
// shunt, supply and analyser, at which shunt, and how much tolerance is left.
//
// The model, for a connection of nominal value Rc (ohms, without shunt) read across the shunt Rs from the
// supply U: the reading lies within
//   lo = U(1 - tu) * Rs(1 - ts) / (Rs(1 - ts) + Rc(1 + tr)) - e
//   hi = U(1 + tu) * Rs(1 + ts) / (Rs(1 + ts) + Rc(1 - tr)) + e.
// In ascending reading (descending Rc) the margin of neighbours a, b is lo(b) - hi(a); the row's margin
// M(Rs) is the smallest of them, and fixed thresholds separate every connection exactly when M(Rs) > 0.
#pragma once

#include <cstdint>
#include <vector>

#include "check/connection_values.h"

namespace tarvelin {

struct ToleranceSettings {
  double resistorTolerance = 0.01;  // tr, a fraction (1 % = 0.01), 0 <= tr < 1
  double shuntTolerance = 0.001;    // ts, 0 <= ts < 1
  double supplyTolerance = 0;       // tu, 0 <= tu < 1: an analyser referenced to the supply cancels its drift
  double analyserError = 0.001;     // e, volts, >= 0
  double supplyVoltage = 5;         // U, volts, > 0
  double fixedShunt = 0;            // ohms; > 0 fixes the shunt instead of searching for the best one
};

struct ToleranceResult {
  double shunt = 0;                          // the best (or fixed) shunt, full precision
  double minMargin = 0;                      // M(shunt), volts
  uint32_t tightFirst = 0, tightSecond = 0;  // conductor masks of the tightest pair, lower reading first
  // The largest tr (fraction) for which some shunt (the fixed one, when fixed) gives M > 0, rounded down to
  // a multiple of 0.00001 (0.001 %) and proven by the formulas at a shunt; 0 when even tr = 0 fails.
  double maxResistorTolerance = 0;
  double maxAnalyserError = 0;  // volts: half the margin at `shunt` with e = 0 (0 when that is not positive)
  bool suitable = false;        // M(shunt) > 0
};

// The analysis of a row of at least two values whose ordered table is `values`. The best shunt maximises M
// over the searched shunts, from the smallest connection value / 100 to the largest * 100, to a relative
// precision of 1e-10 (see tolerance.cpp); "some shunt" below means one of these. The tightest pair is the
// pair of the smallest margin at `shunt`; when no shunt separates every connection (free shunt, not suitable)
// it is the neighbour pair with the smallest ratio of values. Throws RunCancelled from a poll.
ToleranceResult analyseTolerance(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& settings, WorkPoll& poll);

// One connection of a row at a shunt value.
struct ConnectionBand {
  uint32_t mask;      // bit b: the resistor of column b + 1
  double resistance;  // nominal Rc(S), ohms
  double reading;     // nominal reading U * Rs / (Rs + Rc), volts
  double lo, hi;      // the reading's bounds by the model
};

// Every connection of the row at `shunt`, in ascending reading (equal readings by ascending mask); for the
// threshold table and the chart. Values are those of the ordered table, bit for bit.
std::vector<ConnectionBand> connectionBands(const std::vector<double>& row, const ToleranceSettings& settings,
                                            double shunt);

}  // namespace tarvelin
