// The level chart of a row under a tester's path, a drift or a precise class: every band (volts and codes)
// is the one the threshold table is written from, in the analysis' order, and the pair the chart marks is
// the analysis' tightest.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "chart/tolerance_chart.h"
#include "check/progress.h"
#include "levels/level_model.h"
#include "support/path_reference.h"

namespace tarvelin {
namespace {

using Analyses = testing::PathAnalyses;

// A random row (decimals, so no two connections tie) with a path, a drift or a precise class, each now and
// then, sometimes all of them or none.
struct Case {
  std::vector<double> row;
  ToleranceSettings s;
  AdcSettings adc;
};

Case randomCase(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  Case c;
  const int n = 2 + static_cast<int>(random() % 5);
  for (int k = 0; k < n; ++k) c.row.push_back(std::round(std::exp(4.5 + 5 * unit(random)) * 10) / 10);
  ToleranceSettings& s = c.s;
  s.resistorTolerance = 0.01 * unit(random);
  s.shuntTolerance = 0.002 * unit(random);
  s.analyserError = 0.003 * unit(random);
  const int kinds = static_cast<int>(random() % 8);  // bit 0 path, bit 1 drift, bit 2 precise
  if (kinds & 1) {
    s.pathMin = random() % 3 == 0 ? 0 : 2 * unit(random);
    s.pathMax = s.pathMin + 5 * unit(random);
  }
  if (kinds & 2) {
    s.tempco = 100 * unit(random);
    s.shuntTempco = 25 * unit(random);
    s.temperatureMin = -40;
    s.temperatureMax = 25 + 60 * unit(random);
  }
  if (kinds & 4) {
    s.preciseTolerance = s.resistorTolerance / 10;
    s.preciseConductors = static_cast<uint32_t>(random() % ((uint32_t{1} << n) - 1)) + 1;
  }
  c.adc.bits = 6 + static_cast<int>(random() % 11);
  c.adc.error = 2 * unit(random);
  return c;
}

std::vector<uint32_t> allMasks(const LevelChart& chart) {
  std::vector<int64_t> all;
  for (int64_t i = 0; i < chart.size(); ++i) all.push_back(i);
  return chart.masks(all);
}

// Every band of the chart covered by the range its views open with.
void expectRangeCovers(const LevelChart& chart) {
  const LevelRange range = fullRange(chart);
  for (int64_t i = 0; i < chart.size(); ++i) {
    EXPECT_LT(range.from, chart.lo(i)) << i;
    EXPECT_GE(range.to, chart.hi(i)) << i;
  }
}

TEST(PathChart, VoltBandsAndTightestPairAreTheAnalysis) {
  Analyses f;
  std::mt19937_64 random(2028);
  for (int trial = 0; trial < 150; ++trial) {
    SCOPED_TRACE(trial);
    const Case c = randomCase(random);
    const ToleranceResult result = f.volts(c.row, c.s);
    const std::vector<ConnectionBand> bands = connectionBands(c.row, c.s, result.shunt);
    const LevelChart chart = toleranceChart(1, c.row, c.s, result, ",");
    ASSERT_EQ(chart.size(), static_cast<int64_t>(bands.size()));
    const std::vector<uint32_t> masks = allMasks(chart);
    for (size_t k = 0; k < bands.size(); ++k) {
      const int64_t i = static_cast<int64_t>(k);
      EXPECT_EQ(masks[k], bands[k].mask) << k;
      EXPECT_EQ(chart.readings->resistance(i), bands[k].resistance) << k;
      EXPECT_EQ(chart.nominal(i), bands[k].reading) << k;
      EXPECT_EQ(chart.lo(i), bands[k].lo) << k;
      EXPECT_EQ(chart.hi(i), bands[k].hi) << k;
      if (k + 1 < bands.size()) {
        EXPECT_EQ(chart.thresholdAfter(i), (bands[k].hi + bands[k + 1].lo) / 2) << k;
      }
    }
    ASSERT_GE(chart.tightest, 0);
    EXPECT_EQ(masks[static_cast<size_t>(chart.tightest)], result.tightest.larger);
    EXPECT_EQ(masks[static_cast<size_t>(chart.tightest) + 1], result.tightest.smaller);
    EXPECT_EQ(chart.gapAfter(chart.tightest), result.minMargin);
    expectRangeCovers(chart);
  }
}

TEST(PathChart, CodeBandsThresholdsAndTightestPairAreTheAnalysis) {
  Analyses f;
  std::mt19937_64 random(2029);
  for (int trial = 0; trial < 150; ++trial) {
    SCOPED_TRACE(trial);
    const Case c = randomCase(random);
    const AdcResult result = f.codes(c.row, c.s, c.adc);
    const AdcCodes codes = adcCodes(c.row, c.s, atChosenShunt(c.adc), result.shunt);
    const LevelChart chart = adcChart(1, c.row, c.s, c.adc, result, std::nullopt, ",");
    ASSERT_EQ(chart.size(), static_cast<int64_t>(codes.bands.size()));
    const std::vector<uint32_t> masks = allMasks(chart);
    for (size_t k = 0; k < codes.bands.size(); ++k) {
      const int64_t i = static_cast<int64_t>(k);
      const AdcBand& band = codes.bands[k];
      EXPECT_EQ(masks[k], band.mask) << k;
      EXPECT_EQ(chart.readings->resistance(i), band.resistance) << k;
      EXPECT_EQ(chart.lo(i), band.xLo) << k;
      EXPECT_EQ(chart.hi(i), band.xHi) << k;
      EXPECT_EQ(adcCode(chart.lo(i), c.adc.bits), band.codeLo) << k;
      EXPECT_EQ(adcCode(chart.hi(i), c.adc.bits), band.codeHi) << k;
      if (k + 1 == codes.bands.size()) continue;
      const bool apart = band.codeHi < codes.bands[k + 1].codeLo;
      EXPECT_EQ(chart.toldApartAfter(i), apart) << k;
      if (apart) {
        EXPECT_EQ(chart.thresholdAfter(i), codes.thresholds[k]) << k;
      }
    }
    ASSERT_GE(chart.tightest, 0);
    EXPECT_EQ(masks[static_cast<size_t>(chart.tightest)], result.tightest.larger);
    EXPECT_EQ(masks[static_cast<size_t>(chart.tightest) + 1], result.tightest.smaller);
    EXPECT_EQ(chart.gapAfter(chart.tightest), result.minMarginLsb);
    expectRangeCovers(chart);
  }
}

// With a precise class a band of the row's wide class reaches past many of its neighbours: the bands a view
// draws are still every band that reaches into it.
TEST(PathChart, ViewsHoldEveryBandThatReachesIntoThem) {
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> row;
  for (int k = 0; k < 10; ++k) row.push_back(std::round(std::exp(5 + 3 * unit(random)) * 10) / 10);
  ToleranceSettings s;
  s.resistorTolerance = 0.05;
  s.preciseTolerance = 0.0001;
  s.preciseConductors = 0b0101101001;
  s.pathMax = 1;
  LevelChart chart;
  chart.readings = std::make_shared<RowReadings>(row, s, 300);
  int64_t crossings = 0;
  for (int64_t i = 0; i + 1 < chart.size(); ++i) crossings += chart.lo(i) > chart.lo(i + 1);
  ASSERT_GT(crossings, 0);
  expectRangeCovers(chart);
  // The view of a pair whose bands pass each other shows both whole.
  for (int64_t i = 0; i + 1 < chart.size(); ++i) {
    if (chart.lo(i) <= chart.lo(i + 1) && chart.hi(i) <= chart.hi(i + 1)) continue;
    chart.tightest = i;
    const LevelRange tight = tightestRange(chart);
    EXPECT_LT(tight.from, std::min(chart.lo(i), chart.lo(i + 1))) << i;
    EXPECT_GT(tight.to, std::max(chart.hi(i), chart.hi(i + 1))) << i;
  }
  const LevelRange whole = fullRange(chart);
  for (int trial = 0; trial < 200; ++trial) {
    double from = whole.from + (whole.to - whole.from) * unit(random);
    double to = whole.from + (whole.to - whole.from) * unit(random);
    if (to < from) std::swap(from, to);
    if (trial % 10 == 0) to = from + (whole.to - whole.from) * 1e-4;
    const int64_t first = chart.firstReaching(from), last = chart.lastReaching(to);
    for (int64_t i = 0; i < chart.size(); ++i) {
      if (chart.hi(i) < from || chart.lo(i) > to) continue;
      EXPECT_LE(first, i) << trial;
      EXPECT_GE(last, i) << trial;
    }
    if (first < chart.size()) {
      EXPECT_GE(chart.hi(first), from) << trial;
    }
    if (last >= 0) {
      EXPECT_LE(chart.lo(last), to) << trial;
    }
  }
}

// The caption names the path, the drift and the precise class the bands were computed with.
TEST(PathChart, CaptionNamesThePath) {
  Analyses f;
  const std::vector<double> row{1000, 2200, 4700};
  ToleranceSettings s;
  s.fixedShunt = 1500;
  const std::string plain = toleranceChart(1, row, s, f.volts(row, s), ",").subtitle;
  s.pathMin = 0.1;
  s.pathMax = 0.25;
  s.tempco = 52;
  s.shuntTempco = 10;
  s.temperatureMin = -40;
  s.temperatureMax = 85;
  s.preciseTolerance = 0.001;
  s.preciseConductors = 0b101;
  EXPECT_EQ(toleranceChart(1, row, s, f.volts(row, s), ",").subtitle,
            plain +
                "; цепь проводника 0,1…0,25 Ом; уход от температуры: резисторы ±0,338 %, шунт ±0,065 % (от "
                "−40 до 85 °C); точные резисторы 0,1 %: проводники 1 3");
  ToleranceSettings fixedPath;
  fixedPath.pathMin = fixedPath.pathMax = 2;
  const std::string adc =
      adcChart(1, row, fixedPath, AdcSettings{}, f.codes(row, fixedPath, AdcSettings{}), std::nullopt, ",")
          .subtitle;
  EXPECT_EQ(adc.substr(adc.size() - std::string("; цепь проводника 2 Ом").size()), "; цепь проводника 2 Ом");
}

// The 8-value row at 0.1 %, 16-bit codes and E = 2 LSB: its states are told apart with the conductors alone,
// and with 0 … 0.2 Ом of path the states of the whole harness, «1…7» and «1…8», share codes.
TEST(PathChart, WorkedRowOverlapsUnderThePath) {
  Analyses f;
  const std::vector<double> row{162, 324, 649, 1300, 2610, 5230, 10500, 21000};
  ToleranceSettings s;
  s.resistorTolerance = 0.001;
  s.shuntTolerance = 0.0005;
  AdcSettings adc;
  adc.bits = 16;
  adc.error = 2;
  for (const double pathMax : {0.0, 0.2}) {
    SCOPED_TRACE(pathMax);
    s.pathMax = pathMax;
    const AdcResult result = f.codes(row, s, adc);
    const LevelChart chart = adcChart(1, row, s, adc, result, std::nullopt, ",");
    std::vector<int64_t> overlaps;
    for (int64_t i = 0; i + 1 < chart.size(); ++i)
      if (chart.overlapAfter(i)) overlaps.push_back(i);
    const std::vector<uint32_t> tight = chart.masks({chart.tightest, chart.tightest + 1});
    if (pathMax == 0) {
      EXPECT_TRUE(overlaps.empty());
      EXPECT_GT(chart.gapAfter(chart.tightest), 0);
      continue;
    }
    ASSERT_FALSE(overlaps.empty());
    EXPECT_EQ(tight, (std::vector<uint32_t>{0x7f, 0xff}));
    EXPECT_TRUE(chart.overlapAfter(chart.tightest));
    EXPECT_LT(chart.gapAfter(chart.tightest), 0);
  }
}

}  // namespace
}  // namespace tarvelin
