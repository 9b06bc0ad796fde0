// The tolerance analysis: can fixed thresholds tell every connection of a row apart with real resistors,
// shunt, supply and analyser, at which shunt, and how much tolerance is left.
//
// The model, for a connection of nominal value Rc (ohms, without shunt) read across the shunt Rs from the
// supply U: the reading lies within
//   lo = U(1 - tu) * Rs(1 - ts) / (Rs(1 - ts) + Rc(1 + tr)) - e
//   hi = U(1 + tu) * Rs(1 + ts) / (Rs(1 + ts) + Rc(1 - tr)) + e.
// In ascending reading (descending Rc) the margin of neighbours a, b is lo(b) - hi(a); the row's margin
// M(Rs) is the smallest of them, and fixed thresholds separate every connection exactly when M(Rs) > 0.
//
// The tester's real path: resistor i of a connection lies in [R_i (1 - t_i)(1 - d) + a, R_i (1 + t_i)(1 + d)
// + b] (t_i the row's tolerance or the precise class's, d the drift, a … b the conductor's path), the shunt
// in [Rs (1 - ts)(1 - ds), Rs (1 + ts)(1 + ds)]. Rc(1 - tr) and Rc(1 + tr) above become the parallels of the
// lower and of the upper ends, and the connections are ordered by their value with every part nominal and
// the path at its middle (path_ends.h); a drift alone keeps the scale form, Rc (1 -/+ tr)(1 -/+ d). The
// largest resistor tolerance is the row's class at 25 °C, the drift, the path and the precise class on top.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/conductors.h"
#include "analysis/defaults.h"
#include "analysis/margin_search.h"
#include "check/connection_values.h"

namespace tarvelin {

struct ToleranceSettings {
  double resistorTolerance = kResistorToleranceDefault / 100;  // tr, a fraction (1 % = 0.01), 0 <= tr < 1
  double shuntTolerance = kShuntToleranceDefault / 100;        // ts, 0 <= ts < 1
  double supplyTolerance = kSupplyToleranceDefault / 100;      // tu, 0 <= tu < 1
  double analyserError = 0.001;                                // e, volts, >= 0
  double supplyVoltage = 5;                                    // U, volts, > 0
  std::optional<double> fixedShunt;  // ohms, > 0: fixes the shunt instead of searching for the best one

  // The tester's real path. Each conductor reaches its resistor through contacts, the harness wire and the
  // tester's switch: a resistance from pathMin to pathMax ohms in series with the resistor (a <= b).
  double pathMin = kPathResistanceDefault;  // a, ohms, >= 0
  double pathMax = kPathResistanceDefault;  // b, ohms, >= a
  // The parts' temperature coefficients (a bound, ±ppm/K) and the temperatures the tester works at (°C); the
  // tolerances are those at 25 °C, the drift comes on top (drift(), shuntDrift()).
  double tempco = kTempcoDefault;       // the row's resistors
  double shuntTempco = kTempcoDefault;  // the shunt
  double temperatureMin = kTemperatureReference;
  double temperatureMax = kTemperatureReference;
  // A finer class for some conductors: its tolerance (fraction, below resistorTolerance) and the conductors
  // that take it (bit b: conductor b + 1). The analysis finds the fewest of them; a bound model takes the
  // mask it is given.
  std::optional<double> preciseTolerance;
  uint32_t preciseConductors = 0;

  // d = tempco * max(|Tmin - 25|, |Tmax - 25|) * 1e-6: the resistors' drift as a fraction, and the shunt's.
  double drift() const { return tempco * temperatureSpan() * 1e-6; }
  double shuntDrift() const { return shuntTempco * temperatureSpan() * 1e-6; }
  double temperatureSpan() const {
    return std::fmax(std::fabs(temperatureMin - kTemperatureReference),
                     std::fabs(temperatureMax - kTemperatureReference));
  }
  // The tolerance of conductor b (0-based): the precise class's when it takes it.
  double toleranceOf(int conductor) const {
    return preciseTolerance && (preciseConductors >> conductor & 1u) ? *preciseTolerance : resistorTolerance;
  }
  // A path resistance in series with the resistors (its ends not both 0); a temperature drift of the
  // resistors or of the shunt.
  bool hasPath() const { return pathMin != 0 || pathMax != 0; }
  bool hasDrift() const { return drift() != 0 || shuntDrift() != 0; }
  // Either: what the lines, JSON and tables then state of the tester's path.
  bool pathGiven() const { return hasPath() || hasDrift(); }
};

struct ToleranceResult {
  double shunt = 0;       // the best (or fixed) shunt, full precision
  double minMargin = 0;   // M(shunt), volts
  TightestPair tightest;  // at `shunt`
  // The largest tr (fraction) for which some shunt (the fixed one, when fixed) gives M > 0, rounded down to
  // 3 significant digits of the percent or to 0.001 %, whichever is finer (2.848 %, 0.000753 %), and proven
  // by the formulas at a shunt: never above the true figure. 0 when even tr = 0 fails; 1 when every conductor
  // takes the precise class (the row's class then decides nothing). The precise class, the drift and the
  // path stay as set.
  double maxResistorTolerance = 0;
  double maxAnalyserError = 0;  // volts: half the margin at `shunt` with e = 0 (0 when that is not positive)
  bool suitable = false;        // M(shunt) > 0
};

// The analysis of a row of at least two values whose ordered connection values are `values`. A free shunt is
// chosen so:
// - when some shunt separates every connection at the set tolerances, the one of the largest M, to a
//   relative precision of 1e-10, wherever it lies (swept from the smallest connection value / 100 to the
//   largest * 100; outside these where the shunts that separate lie outside, as with e = 0 and tu > 0);
// - otherwise, when the row has a largest resistor tolerance, the shunt of the largest M at that tolerance
//   (where the row does separate with such resistors);
// - otherwise, when exact resistors read without error separate, the shunt of their largest M (the largest
//   margin at tr = 0 for any e);
// - otherwise the shunt at which the readings of the row spread widest: the geometric mean of its smallest
//   and largest connection values, where U S (Rmax - Rmin) / ((S + Rmin)(S + Rmax)) is largest.
// The margin, the tightest pair (the pair of the smallest margin) and the analyser error are those at
// `shunt`. Throws RunCancelled from a poll, and FailureError (kOverflow) when the readings of the shunts
// searched do not fit a double. With a path or a precise class (needsEnds, path_ends.h) the analysis orders
// the states itself and never reads `values`: a caller may pass an empty table and spare its build.
ToleranceResult analyseTolerance(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& settings, WorkPoll& poll);

class PathEnds;
// The same analysis with the order of the states built beforehand (path_ends.h: PathEnds(row, settings,
// poll)), for many analyses of one row that differ in the precise conductors, the classes, the drift or
// the tolerances but not in the path's middle (the search of the fewest precise conductors): with a path or
// a precise class the order is not built again, which is most of the cost beside a short search. `order`
// must be of this row; without a path or a class it is not read.
ToleranceResult analyseTolerance(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& settings, PathEnds& order, WorkPoll& poll);

// Whether the row suits as analyseTolerance decides it (ToleranceResult::suitable), and then the shunt and
// the margin it reports, without the largest tolerance and the analyser error: the test of one choice of
// precise conductors in the search of the fewest, a fraction of the whole analysis. `order` as above.
struct ToleranceVerdict {
  bool suitable = false;
  double shunt = 0;   // when suitable
  double margin = 0;  // volts, when suitable
};
ToleranceVerdict toleranceVerdict(const ConnectionValues& values, const std::vector<double>& row,
                                  const ToleranceSettings& settings, PathEnds& order, WorkPoll& poll);

// The bounds in volts of the row's own tolerances and analyser error, as connectionBands reads them (and the
// level chart): the scale form of the nominal values, or, with every connection's ends, ends whose
// resistors' factors are in the ends themselves.
margins::Model toleranceModel(const ToleranceSettings& settings);

// A resistor tolerance (fraction) as the lines and JSON give it, in percent: rounded to the places that
// maxResistorTolerance is a whole number of (at least 3), which only removes the binary noise of * 100.
double tolerancePercent(double fraction);

// One connection of a row at a shunt value.
struct ConnectionBand {
  uint32_t mask;      // bit b: the resistor of column b + 1
  double resistance;  // nominal Rc(S), ohms; with a path, the parallel of R_i + (a + b) / 2
  double reading;     // nominal reading U * Rs / (Rs + Rc), volts
  double lo, hi;      // the reading's bounds by the model
};

// Every connection of the row at `shunt`, in ascending reading (equal readings by ascending mask); for the
// threshold table and the chart. Values are those of the ordered connection values, bit for bit; with a path
// or a precise class, the bounds are those of every connection's ends, as the analysis computes them.
std::vector<ConnectionBand> connectionBands(const std::vector<double>& row, const ToleranceSettings& settings,
                                            double shunt);

}  // namespace tarvelin
