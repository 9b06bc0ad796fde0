// Mask texts, decimal steps, and the ordered connection table.
#include "check/connections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "analysis/accuracy.h"
#include "check/connection_values.h"
#include "check/progress.h"
#include "common/failure.h"

namespace tarvelin {
namespace {

TEST(Connections, DecToBin) {
  EXPECT_EQ(sDec_To_Bin(1), " 1");
  EXPECT_EQ(sDec_To_Bin(6), " 0 1 1");
  EXPECT_EQ(sDec_To_Bin(5), " 1 0 1");
  EXPECT_EQ(sDec_To_Bin(0), "0");
  EXPECT_EQ(sDec_To_Bin(-3), "0");
  EXPECT_EQ(sDec_To_Bin(2.5), " 0 1");
  EXPECT_EQ(sDec_To_Bin(2147483647), " 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
}

TEST(Connections, DeCount) {
  EXPECT_EQ(dE_Count(3, false), 0.001);
  EXPECT_EQ(dE_Count(1, false), 0.1);
  EXPECT_EQ(dE_Count(0, false), 1);
  EXPECT_EQ(dE_Count(0.5, false), 0.1);
  EXPECT_EQ(dE_Count(13, false), 1e-13);
  EXPECT_EQ(dE_Count(0.001, true), 3);
  EXPECT_EQ(dE_Count(0.05, true), 2);
  EXPECT_EQ(dE_Count(0, true), 0);
  EXPECT_EQ(dE_Count(5, true), -1);
  EXPECT_EQ(dE_Count(-0.5, true), -1);
}

// Every connection computed one by one, highest column first, then sorted: the table must hold the same
// values.
TEST(Connections, TableEqualsEnumeratedValues) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(1, 1000);
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  for (int n : {1, 2, 5, 11, 17}) {
    std::vector<double> row(n);
    for (double& r : row) r = value(random);
    if (n > 4) row[3] = row[1];
    std::vector<double> expected;
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
      double sum = 0;
      for (int b = n - 1; b >= 0; --b)
        if (mask & (1u << b)) sum = 1 / row[b] + sum;
      expected.push_back(1 / sum);
    }
    std::sort(expected.begin(), expected.end());
    ConnectionValues table(row, poll);
    ASSERT_EQ(table.size(), static_cast<int64_t>(expected.size()));
    for (size_t t = 0; t < expected.size(); ++t) ASSERT_EQ(table[t], expected[t]) << n << " " << t;
  }
}

TEST(Connections, TooManyValuesOverflowBeforeAnyTable) {
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  try {
    ConnectionValues table(std::vector<double>(32, 100.0), poll);
    FAIL();
  } catch (const FailureError& e) {
    EXPECT_EQ(e.failure().number, 6);
  }
}

// A reciprocal, a sum or a connection value that does not fit a double is an overflow of the table; values
// near the limits whose connections all fit are no overflow.
TEST(Connections, ValuesBeyondTheRangeOverflow) {
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  const std::vector<std::vector<double>> overflowing = {
      {1.7976931348623157e308, 1e308},  // 1 / (1 / R) of the largest double
      {1e-320, 5},                      // the reciprocal of a subnormal
      {100, 1e-320},
      {1e-308, 1e-308, 100},  // a sum of reciprocals
  };
  for (const std::vector<double>& row : overflowing) {
    try {
      ConnectionValues table(row, poll);
      ADD_FAILURE() << row[0] << " " << row[1] << ": no overflow, largest " << table[table.size() - 1];
    } catch (const FailureError& e) {
      EXPECT_EQ(e.failure().kind, FailureKind::kOverflow) << row[0];
    }
  }
  for (const std::vector<double>& row : std::vector<std::vector<double>>{{1e307, 2e307}, {1e-300, 3e-300}}) {
    ConnectionValues table(row, poll);
    EXPECT_GT(table[0], 0);
    EXPECT_TRUE(std::isfinite(table[table.size() - 1]));
  }
}

TEST(Connections, CancelStopsTheBuild) {
  SilentProgress sink;
  std::atomic<bool> cancel{true};
  WorkPoll poll(sink, cancel);
  EXPECT_THROW(ConnectionValues(std::vector<double>(20, 100.0), poll), RunCancelled);
}

}  // namespace
}  // namespace tarvelin
