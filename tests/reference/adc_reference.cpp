#include "reference/adc_reference.h"

#include <algorithm>
#include <cmath>

namespace tarvelin::reference {

std::vector<AdcState> adcStates(const std::vector<double>& row) {
  std::vector<AdcState> all;
  for (uint32_t mask = 1; mask < (uint32_t{1} << row.size()); ++mask) {
    double sum = 0;
    for (size_t b = 0; b < row.size(); ++b)
      if (mask & (uint32_t{1} << b)) sum += 1 / row[b];
    all.push_back({mask, 1 / sum});
  }
  // Stable, so connections of equal value stay in ascending mask order.
  std::stable_sort(all.begin(), all.end(),
                   [](const AdcState& x, const AdcState& y) { return x.value > y.value; });
  all.insert(all.begin(), AdcState{0, INFINITY});
  return all;
}

namespace {
// 2^N (1 -/+ g), times U(1 -/+ tu) / (Vref(1 +/- tv)) with a fixed reference.
double factor(const ToleranceSettings& t, const AdcSettings& a, int bits, int sign) {
  double k = std::pow(2.0, bits) * (1 + sign * a.gainError);
  if (a.reference)
    k = k * (t.supplyVoltage * (1 + sign * t.supplyTolerance)) /
        (*a.reference * (1 - sign * a.referenceTolerance));
  return k;
}
}  // namespace

double adcLo(const ToleranceSettings& t, const AdcSettings& a, int bits, double tr, double rs, double rc) {
  if (std::isinf(rc)) return -a.error;
  return factor(t, a, bits, -1) * (rs * (1 - t.shuntTolerance)) /
             (rs * (1 - t.shuntTolerance) + rc * (1 + tr)) -
         a.error;
}
double adcHi(const ToleranceSettings& t, const AdcSettings& a, int bits, double tr, double rs, double rc) {
  if (std::isinf(rc)) return a.error;
  return factor(t, a, bits, 1) * (rs * (1 + t.shuntTolerance)) /
             (rs * (1 + t.shuntTolerance) + rc * (1 - tr)) +
         a.error;
}

AdcVerdict adcVerdict(const std::vector<AdcState>& states, const ToleranceSettings& tolerance,
                      const AdcSettings& adc, int bits, double tr, double shunt) {
  const double top = std::pow(2.0, bits) - 1;
  auto code = [&](double x) { return std::min(top, std::max(0.0, std::floor(x))); };
  AdcVerdict verdict{true, INFINITY};
  for (size_t k = 0; k + 1 < states.size(); ++k) {
    const double hi = adcHi(tolerance, adc, bits, tr, shunt, states[k].value);
    const double lo = adcLo(tolerance, adc, bits, tr, shunt, states[k + 1].value);
    verdict.margin = std::min(verdict.margin, std::min(lo, top) - std::min(hi, top));
    if (!(code(hi) < code(lo))) verdict.toldApart = false;
  }
  return verdict;
}

AdcSearch adcSearch(const std::vector<AdcState>& states, const ToleranceSettings& tolerance,
                    const AdcSettings& adc, int bits, double tr, const std::vector<double>& grid) {
  AdcSearch found;
  for (double shunt : grid) {
    const AdcVerdict v = adcVerdict(states, tolerance, adc, bits, tr, shunt);
    if (!v.toldApart) continue;
    found.any = true;
    if (v.margin > found.best) {
      found.best = v.margin;
      found.shunt = shunt;
    }
  }
  return found;
}

std::vector<double> shuntGrid(double lo, double hi, int perDecade) {
  std::vector<double> grid;
  // Rounding up lets the last point pass hi: from 1 to 50 at 10 per decade gives 17 steps, 18
  // values, the last about 50.1.
  const int points = static_cast<int>(std::ceil(std::log10(hi / lo) * perDecade));
  for (int p = 0; p <= points; ++p) grid.push_back(lo * std::pow(10.0, static_cast<double>(p) / perDecade));
  return grid;
}

}  // namespace tarvelin::reference
