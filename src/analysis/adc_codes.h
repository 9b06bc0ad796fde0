// The measuring chain as a tester builds it: an N-bit ADC reads the shunt's voltage, the firmware compares
// integer codes with integer thresholds, and "nothing connected" (a broken wire) is a state of its own.
//
// The model extends the tolerance analysis' (tolerance.h). The continuous code of a reading V is
// x = 2^N V / Vref, bounded for a connection of nominal value Rc at the shunt Rs by
//   ratiometric (Vref is the supply):
//     x_lo = 2^N (1 - g) Rs(1 - ts) / (Rs(1 - ts) + Rc(1 + tr)) - E
//     x_hi = 2^N (1 + g) Rs(1 + ts) / (Rs(1 + ts) + Rc(1 - tr)) + E
//   a fixed reference Vref of tolerance tv: 2^N (1 -/+ g) becomes 2^N (1 -/+ g) U(1 -/+ tu) / (Vref(1 +/-
//   tv)).
// g is the gain error (fraction), E the offset plus integral nonlinearity in LSB. The code is floor(x)
// clamped to 0 … 2^N - 1. The open state (V = 0) reads 0 … floor(E) and comes first, below every connection.
// Neighbours a < b (ascending reading) are told apart when code_hi(a) < code_lo(b); their threshold (a code
// >= it reads b) is the middle of the gap code_hi(a) + 1 … code_lo(b). A row is suitable at a shunt when
// every neighbour pair is told apart; the margin in LSB is the smallest x_lo(b) - x_hi(a) of the codes
// clamped at full scale, min(x, 2^N - 1): states that all read the top code are not told apart, and a state
// read at full scale gains nothing from reading higher.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/conductors.h"
#include "analysis/defaults.h"
#include "analysis/margin_search.h"
#include "analysis/tolerance.h"
#include "check/connection_values.h"

namespace tarvelin {

// The ADC and the shunt choice. The parts' tolerances, the supply and a fixed shunt are those of the
// ToleranceSettings given beside (its analyserError is not used: the ADC's errors replace it).
struct AdcSettings {
  int bits = kAdcBitsDefault;       // N, 1 … 32
  std::optional<double> reference;  // Vref, volts, > 0; none: the supply (ratiometric)
  // tv, fraction, 0 <= tv < 1 (fixed reference only)
  double referenceTolerance = kAdcReferenceToleranceDefault / 100;
  double error = kAdcErrorDefault;                // E, LSB, >= 0: offset plus integral nonlinearity
  double gainError = kAdcGainErrorDefault / 100;  // g, fraction, 0 <= g < 1
  // The standard values the shunt is chosen from, ascending (those of a series E6 … E192, any range: only
  // those within the searched shunts are tried); none: a free shunt. A fixed shunt of the tolerance
  // settings takes precedence over both.
  std::optional<std::vector<double>> standardShunts;
  // Whether analyseAdc finds the fewest ADC bits (AdcResult::minAdcBits): a search over the bit counts that
  // costs several analyses of the row, spared where only the other figures are needed (the series search
  // ranking rows).
  bool findFewestBits = true;
  // Whether the firmware also checks each code against its state's band of codes and reads a code outside
  // it as no state (a faulty harness rather than a connection): the firmware header then holds the bands
  // and its checked decoder, and the yield counts such readings as flagged. No analysis figure depends on
  // it.
  bool firmwareBands = false;
};

struct AdcResult {
  // The shunt every figure is computed at: the fixed one; else the standard value of the largest margin
  // among those that tell every pair apart, or, when none does, the standard value of the largest resistor
  // tolerance, equal figures (0 among them) by the value nearest the free shunt on the log scale; else the
  // free shunt of the largest margin among those that tell every pair apart, or, when none does, the shunt
  // that serves the row best (that of the largest margin at the largest resistor tolerance, see
  // tolerance.h).
  double shunt = 0;
  bool standardShunt = false;  // `shunt` is one of the standard values
  double minMarginLsb = 0;     // the smallest clamped x_lo(b) - x_hi(a) at `shunt`, open state's pair too
  TightestPair tightest;       // the pair of that margin (0: the open state)
  bool suitable = false;       // every pair told apart at `shunt` by the integer rule
  // The first pair (ascending) not told apart at `shunt`; none when suitable.
  std::optional<TightestPair> overlap;
  // The largest tr (fraction) for which some shunt (the fixed or chosen standard one, when given) tells every
  // pair apart, to 3 significant digits of the percent or 0.001 %, whichever is finer, proven at
  // `toleranceShunt` by the formulas, never above the true figure; 0 when even tr = 0 fails.
  double maxResistorTolerance = 0;
  std::optional<double> toleranceShunt;
  // The fewest ADC bits (1 … 32) for which some shunt (the fixed or chosen standard one, when given) tells
  // every pair apart at the set tolerances; none when 32 do not, or when not asked (findFewestBits).
  std::optional<int> minAdcBits;
};

// The analysis of a row of at least two values whose ordered table is `values`. Throws RunCancelled from a
// poll, FailureError (kOverflow) when the readings of the shunts searched do not fit a double. With a path or
// a precise class `values` is not read (as in analyseTolerance): it may be empty.
AdcResult analyseAdc(const ConnectionValues& values, const std::vector<double>& row,
                     const ToleranceSettings& tolerance, const AdcSettings& adc, WorkPoll& poll);
// The same with the order of the states built beforehand, for many analyses of one row at other precise
// conductors, classes, drift or tolerances (see analyseTolerance with a PathEnds).
AdcResult analyseAdc(const ConnectionValues& values, const std::vector<double>& row,
                     const ToleranceSettings& tolerance, const AdcSettings& adc, PathEnds& order,
                     WorkPoll& poll);

// Whether the row suits as analyseAdc decides it (AdcResult::suitable), and then the shunt and the margin it
// reports, without the largest tolerance and the fewest bits: the test of one choice of precise conductors
// in the search of the fewest, a fraction of the whole analysis. `order` as for analyseAdc.
struct AdcVerdict {
  bool suitable = false;
  double shunt = 0;         // when suitable
  double minMarginLsb = 0;  // when suitable
};
AdcVerdict adcVerdict(const ConnectionValues& values, const ToleranceSettings& tolerance,
                      const AdcSettings& adc, PathEnds& order, WorkPoll& poll);

// The fewest ADC bits of the row `row` of `values` (AdcResult::minAdcBits), given `result`, its analysis with
// the same settings without them (findFewestBits off): what that search adds to a result already made.
std::optional<int> adcFewestBits(const ConnectionValues& values, const std::vector<double>& row,
                                 const ToleranceSettings& tolerance, const AdcSettings& adc,
                                 const AdcResult& result, WorkPoll& poll);

// The series a row's shunt is named with: `shuntSeries` when the shunt of `result` is one of its standard
// values and no shunt was fixed; none otherwise.
inline std::optional<std::string> shuntSeriesOf(const AdcResult& result, bool fixedShunt,
                                                const std::optional<std::string>& shuntSeries) {
  if (fixedShunt || !result.standardShunt) return std::nullopt;
  return shuntSeries;
}

// The ADC at a shunt already chosen: without the standard values, which only choose it.
inline AdcSettings atChosenShunt(AdcSettings adc) {
  adc.standardShunts.reset();
  return adc;
}

// One state of a row at a shunt, the open state included.
struct AdcBand {
  uint32_t mask;            // bit b: the resistor of column b + 1; 0 for the open state
  double resistance;        // nominal Rc, ohms; infinity for the open state
  double xLo, xHi;          // the continuous code's bounds by the model, clamped to at most 2^N - 1
  uint32_t codeLo, codeHi;  // their codes, floor clamped to 0 … 2^N - 1
};

struct AdcCodes {
  std::vector<AdcBand> bands;  // the open state, then every connection in ascending reading (equal ones by
                               // ascending mask); values are those of the ordered table, bit for bit
  // thresholds[k] separates bands[k] and bands[k + 1]: a code >= it reads bands[k + 1]. Where the pair is
  // told apart, the middle of the gap, (code_hi(a) + code_lo(b) + 1) / 2; where not, the same middle raised
  // to the threshold before it and kept within 1 … 2^N - 1, so the thresholds never descend.
  std::vector<uint32_t> thresholds;
};

// The states of a row and their thresholds at `shunt`: for the threshold table, the firmware and the yield.
AdcCodes adcCodes(const std::vector<double>& row, const ToleranceSettings& tolerance, const AdcSettings& adc,
                  double shunt);

// The largest code of N bits, 2^N - 1, and the code of a continuous value: floor clamped to 0 … 2^N - 1.
uint32_t adcFullScale(int bits);
uint32_t adcCode(double x, int bits);

// The continuous code's bounds at the settings' bits, resistor tolerance and error: x_lo and x_hi of a
// connection of value Rc at the shunt Rs are margins::readingLo and readingHi of this model (those of the
// open state, Rc infinite, -E and E), exactly as adcCodes computes them. With a path or a precise class
// (needsEnds, path_ends.h) rLo and rHi are 1 and the resistances are a connection's ends instead of Rc: the
// lower end for x_hi, the upper end for x_lo (ConductorEnds, as adcCodes takes them).
margins::Model adcModel(const ToleranceSettings& tolerance, const AdcSettings& adc);
// The threshold of neighbours a < b as AdcCodes::thresholds holds it where the pair is told apart: the
// middle of the gap, (code_hi(a) + code_lo(b) + 1) / 2, kept within 1 … 2^N - 1.
uint32_t adcThreshold(uint32_t codeHiBelow, uint32_t codeLoAbove, int bits);

}  // namespace tarvelin
