// The ADC code model evaluated literally: every state of a row from its mask, the bounds by the formulas as
// written, codes by floor and clamp, and the integer rule pair by pair. Slow on purpose.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/adc_codes.h"

namespace tarvelin::reference {

struct AdcState {
  uint32_t mask;  // 0: the open state
  double value;   // ohms; infinity for the open state
};

// The open state, then every connection straight from its mask in ascending reading (descending value).
std::vector<AdcState> adcStates(const std::vector<double>& row);

struct AdcVerdict {
  bool toldApart = true;  // every neighbour pair by code_hi(a) < code_lo(b)
  double margin = 0;      // the smallest min(x_lo(b), T) - min(x_hi(a), T), T = 2^N - 1
};

// The verdict at `shunt` with resistor tolerance `tr` and `bits` bits (the other settings as given).
AdcVerdict adcVerdict(const std::vector<AdcState>& states, const ToleranceSettings& tolerance,
                      const AdcSettings& adc, int bits, double tr, double shunt);

// The continuous code's bounds of a state of value `rc` (infinity: the open state).
double adcLo(const ToleranceSettings& t, const AdcSettings& a, int bits, double tr, double shunt, double rc);
double adcHi(const ToleranceSettings& t, const AdcSettings& a, int bits, double tr, double shunt, double rc);

// A literal dense search: every shunt of `grid` judged by adcVerdict. `any` tells whether one tells every
// pair apart, `best` is the largest margin among those that do (at `shunt`).
struct AdcSearch {
  bool any = false;
  double best = -INFINITY;
  double shunt = 0;
};
AdcSearch adcSearch(const std::vector<AdcState>& states, const ToleranceSettings& tolerance,
                    const AdcSettings& adc, int bits, double tr, const std::vector<double>& grid);

// `perDecade` shunts per decade from lo to hi, logarithmically spaced.
std::vector<double> shuntGrid(double lo, double hi, int perDecade);

}  // namespace tarvelin::reference
