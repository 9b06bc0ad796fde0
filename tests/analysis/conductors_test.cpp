// Conductor numbers of connection masks, as the JSON, the threshold table and the chart name connections.
#include "analysis/conductors.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

TEST(Conductors, NumbersOfAMaskFromOneAscending) {
  struct Case {
    uint32_t mask;
    std::vector<int> numbers;
    std::string text;
  };
  const Case cases[] = {
      {0, {}, ""},
      {1, {1}, "1"},
      {13, {1, 3, 4}, "1 3 4"},
      {0x80000001u, {1, 32}, "1 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(conductorNumbers(c.mask), c.numbers);
    EXPECT_EQ(conductorNumbersText(c.mask), c.text);
  }
  const std::vector<int> all = conductorNumbers(0xffffffffu);
  ASSERT_EQ(all.size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(all[static_cast<size_t>(i)], i + 1);
}

}  // namespace
}  // namespace tarvelin
