// The yield: a worst-case suitable row gives every sampled tester right, an overlapping one loses testers at
// the overlapping state, the figure does not depend on the threads nor change for a seed, and long rows are
// refused.
#include "analysis/yield.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "check/progress.h"

namespace tarvelin {
namespace {

YieldResult run(const std::vector<double>& row, const ToleranceSettings& t,
                const std::optional<AdcSettings>& a, double shunt, const YieldSettings& y, int threads) {
  SilentProgress silent;
  std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel, threads);
  return analyseYield(row, t, a, shunt, y, poll);
}

TEST(Yield, ASuitableRowGivesEveryTesterRightInBothDistributions) {
  const std::vector<double> row{1000, 2200, 4700};
  ToleranceSettings t;  // 1 %, 0.1 %
  AdcSettings a;
  a.bits = 12;
  ASSERT_GT(adcCodes(row, t, a, 1800).bands.size(), 0u);
  for (YieldDistribution d : {YieldDistribution::kUniform, YieldDistribution::kNormal}) {
    const YieldResult adc = run(row, t, a, 1800, YieldSettings{2000, d, 7}, 2);
    EXPECT_EQ(adc.good, 2000);
    EXPECT_EQ(adc.percent, 100);
    EXPECT_FALSE(adc.mostMisread);
    const YieldResult volts = run(row, t, std::nullopt, 1800, YieldSettings{2000, d, 7}, 2);
    EXPECT_EQ(volts.good, 2000);
  }
}

TEST(Yield, AnOverlappingRowLosesTestersTheSameForAnyThreads) {
  const std::vector<double> row{1000, 1050, 2200, 4700};
  ToleranceSettings t;
  t.resistorTolerance = 0.05;
  AdcSettings a;
  a.bits = 8;
  a.error = 1;
  a.reference = 5.0;
  a.referenceTolerance = 0.01;
  const YieldSettings y{3000, YieldDistribution::kUniform, 42};
  const YieldResult one = run(row, t, a, 1500, y, 1);
  const YieldResult many = run(row, t, a, 1500, y, 5);
  EXPECT_EQ(one.good, many.good);
  EXPECT_EQ(one.mostMisread, many.mostMisread);
  EXPECT_EQ(one.mostMisreadCount, many.mostMisreadCount);
  EXPECT_LT(one.good, 3000);
  EXPECT_GT(one.good, 0);
  ASSERT_TRUE(one.mostMisread);
  EXPECT_GT(one.mostMisreadCount, 0);
  EXPECT_LE(one.intervalLo, one.percent);
  EXPECT_GE(one.intervalHi, one.percent);
  // Another seed draws other testers.
  EXPECT_NE(run(row, t, a, 1500, YieldSettings{3000, YieldDistribution::kUniform, 43}, 3).good, one.good);
}

// Twelve blocks of testers on up to seven threads: the figure, the state misread most and its count are
// those the generator's stream gives for this seed (they change only with the order of the draws).
TEST(Yield, ManyBlocksGiveTheSeedsFigureOnAnyThreads) {
  const std::vector<double> row{1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 512000};
  ToleranceSettings t;
  t.resistorTolerance = 0.001;
  t.shuntTolerance = 0;
  t.analyserError = 1e-4;
  for (const int threads : {1, 2, 7}) {
    const YieldResult r =
        run(row, t, std::nullopt, 4000, YieldSettings{3000, YieldDistribution::kNormal, 9}, threads);
    EXPECT_EQ(r.good, 2625) << threads;
    EXPECT_EQ(r.mostMisread, std::optional<uint32_t>(303)) << threads;
    EXPECT_EQ(r.mostMisreadCount, 104) << threads;
  }
}

// The same in codes: an overlapping row of a 10-bit ADC with a fixed reference, its figure that of the seed.
TEST(Yield, AdcFigureOfTheSeedOnAnyThreads) {
  const std::vector<double> row{1000, 1050, 2200, 4700, 10000};
  ToleranceSettings t;
  t.resistorTolerance = 0.012;
  AdcSettings a;
  a.bits = 10;
  a.reference = 5.0;
  a.referenceTolerance = 0.01;
  a.gainError = 0.002;
  for (const int threads : {1, 4}) {
    const YieldResult r = run(row, t, a, 1500, YieldSettings{5000, YieldDistribution::kUniform, 11}, threads);
    EXPECT_EQ(r.good, 1339) << threads;
    EXPECT_EQ(r.mostMisread, std::optional<uint32_t>(30)) << threads;
    EXPECT_EQ(r.mostMisreadCount, 2943) << threads;
  }
}

TEST(Yield, WilsonIntervalAndRefusal) {
  const ShareInterval none = wilsonInterval(0, 10);
  EXPECT_DOUBLE_EQ(none.lo, 0);
  EXPECT_NEAR(none.hi, 0.27753, 1e-5);
  const ShareInterval half = wilsonInterval(50, 100);
  EXPECT_NEAR(half.lo, 0.40383, 1e-5);
  EXPECT_NEAR(half.hi, 0.59617, 1e-5);
  EXPECT_FALSE(yieldRefusal(20));
  ASSERT_TRUE(yieldRefusal(21));
  EXPECT_NE(yieldRefusal(21)->find("21"), std::string::npos);
  EXPECT_THROW(
      run(std::vector<double>(21, 1000.0), ToleranceSettings{}, std::nullopt, 100, YieldSettings{}, 1),
      std::invalid_argument);
}

TEST(Yield, StopsOnCancel) {
  SilentProgress silent;
  std::atomic<bool> cancel{true};
  WorkPoll poll(silent, cancel, 2);
  EXPECT_THROW(analyseYield({1000, 2200, 4700, 10000}, ToleranceSettings{}, AdcSettings{}, 1800,
                            YieldSettings{}, poll),
               RunCancelled);
}

}  // namespace
}  // namespace tarvelin
