// The masks of given connection values against every mask of the row visited one by one.
#include "analysis/connection_masks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <vector>

#include "check/progress.h"
#include "support/random_rows.h"

namespace tarvelin {
namespace {

double valueOf(double value, bool shuntFlag, double shunt) {
  return shuntFlag ? value + shunt : value;
}

TEST(ConnectionMasks, EveryTargetGetsADistinctMaskOfItsValue) {
  std::mt19937_64 random(2024);
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  for (int round = 0; round < 400; ++round) {
    const int n = static_cast<int>(round % 2 ? 12 + random() % 5 : 1 + random() % 16);  // met from 12
    const std::vector<double> row = testing::hardRow(random, n);
    const bool shuntFlag = random() % 2 == 0;
    const double shunt = shuntFlag ? std::uniform_real_distribution<double>(0, 300)(random) : 0;
    std::map<double, std::vector<uint32_t>> masksOf;  // every value with its masks, in walk order
    std::vector<double> values;
    forEachConnection(row, [&](double value, uint32_t mask) {
      masksOf[valueOf(value, shuntFlag, shunt)].push_back(mask);
      values.push_back(valueOf(value, shuntFlag, shunt));
    });
    // Two targets as the check rows ask them (neighbours of the ordered values), sometimes one repeated.
    std::vector<double> targets;
    for (int t = 0; t < 2; ++t) targets.push_back(values[random() % values.size()]);
    if (random() % 8 == 0) targets.push_back(targets[0]);
    if (random() % 8 == 0) targets.push_back(valueOf(1e-3, shuntFlag, shunt));  // a value no mask has
    for (int threads : {1, 4}) {
      WorkPoll poll(sink, cancel, threads);
      const std::vector<uint32_t> masks = findMasks(row, shuntFlag, shunt, targets, poll);
      ASSERT_EQ(masks.size(), targets.size());
      std::map<double, size_t> asked;
      for (size_t t = 0; t < targets.size(); ++t) {
        const std::vector<uint32_t>& all = masksOf[targets[t]];
        ++asked[targets[t]];
        SCOPED_TRACE(::testing::Message() << "round " << round << " n " << n << " target " << t);
        // Up to 2^20 masks are one walk on any number of threads: the k-th target of a value gets the k-th
        // mask of that value in walk order.
        const size_t k = asked[targets[t]];
        EXPECT_EQ(masks[t], k <= all.size() ? all[k - 1] : 0u);
      }
    }
  }
}

}  // namespace
}  // namespace tarvelin
