// The standard series: counts, well-known values, the exceptions to the formula, and values in a range.
#include "suggest/e_series.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelin {
namespace {

TEST(ESeries, CountsAndWellKnownValues) {
  struct Case {
    ESeries series;
    size_t count;
    std::vector<int> contains;
  };
  // Values are hundredths of one decade, so 470 stands for 4.70. The decade's end is left out: E6
  // has exactly the six values listed, and 1000 would open the next decade.
  const Case cases[] = {
      {ESeries::kE6, 6, {100, 150, 220, 330, 470, 680}},
      {ESeries::kE12, 12, {120, 180, 270, 390, 560, 820}},
      {ESeries::kE24, 24, {270, 300, 330, 360, 390, 430, 470, 510, 560, 620, 680, 750, 820, 910}},
      {ESeries::kE48, 48, {100, 105, 110, 196, 301, 487, 953}},
      {ESeries::kE96, 96, {100, 102, 499, 909, 976}},
      {ESeries::kE192, 192, {101, 499, 919 + 1, 988}},
  };
  for (const Case& c : cases) {
    const std::vector<int>& decade = decadeHundredths(c.series);
    EXPECT_EQ(decade.size(), c.count) << seriesName(c.series);
    // The binary searches below rely on ascending order; in an unsorted table they could miss a
    // value that is present.
    EXPECT_TRUE(std::is_sorted(decade.begin(), decade.end()));
    for (int v : c.contains)
      EXPECT_TRUE(std::binary_search(decade.begin(), decade.end(), v)) << seriesName(c.series) << " " << v;
  }
}

// E48, E96 and E192 follow round(10^(i/N)) to three digits except E192's 9.20; E6 … E24 keep their
// historical values where the formula differs (2.6 -> 2.7, 8.3 -> 8.2).
TEST(ESeries, ThreeDigitSeriesFollowTheFormulaWithKnownExceptions) {
  for (ESeries series : {ESeries::kE48, ESeries::kE96, ESeries::kE192}) {
    const std::vector<int>& decade = decadeHundredths(series);
    for (size_t i = 0; i < decade.size(); ++i) {
      // The cast to double keeps i / size from being an integer division, which would give 0 for
      // every i. For E48 at i = 1, 100 * 10^(1/48) is about 104.9 and rounds to 105.
      int formula = static_cast<int>(std::lround(100 * std::pow(10.0, double(i) / decade.size())));
      if (series == ESeries::kE192 && formula == 919)
        EXPECT_EQ(decade[i], 920);
      else
        EXPECT_EQ(decade[i], formula) << seriesName(series) << " " << i;
    }
  }
  // E24 has two-digit values, so the three-digit loop leaves it out; 260 and 830 are what the
  // formula rounds to at i = 10 and i = 22.
  const std::vector<int>& e24 = decadeHundredths(ESeries::kE24);
  EXPECT_FALSE(std::binary_search(e24.begin(), e24.end(), 260));
  EXPECT_FALSE(std::binary_search(e24.begin(), e24.end(), 830));
  const std::vector<int>& e192 = decadeHundredths(ESeries::kE192);
  EXPECT_FALSE(std::binary_search(e192.begin(), e192.end(), 919));
}

TEST(ESeries, NamesParse) {
  for (ESeries series : allSeries()) EXPECT_EQ(parseSeries(seriesName(series)), series);
  EXPECT_EQ(parseSeries("e96"), ESeries::kE96);
  // "E960" must not pass as E96 with a trailing digit, nor "E 96" by skipping the space.
  for (const char* bad : {"", "E", "E7", "E960", "96", "X96", "E 96"}) EXPECT_FALSE(parseSeries(bad)) << bad;
}

TEST(ESeries, ValuesInRangeAreTheDecimalValues) {
  // Both ends are included, and the comparison is exact, so 3.9 must be the same double as the
  // literal, without a scaling error in the last bit.
  EXPECT_EQ(seriesValues(ESeries::kE6, 100, 1000), (std::vector<double>{100, 150, 220, 330, 470, 680, 1000}));
  EXPECT_EQ(seriesValues(ESeries::kE12, 3.9, 4.7), (std::vector<double>{3.9, 4.7}));
  EXPECT_EQ(seriesValues(ESeries::kE6, 0.47, 0.68), (std::vector<double>{0.47, 0.68}));
  // Three decades of 96 values, plus 100000 itself, make 289.
  EXPECT_EQ(seriesValues(ESeries::kE96, 100, 100000).size(), 3u * 96 + 1);
  // The range falls between the neighbours 47000 and 51000.
  EXPECT_EQ(seriesValues(ESeries::kE24, 48000, 50000), (std::vector<double>{}));
  // A reversed range gives an empty list, as does a lower end of 0, above which a series would
  // have endlessly many decades.
  EXPECT_TRUE(seriesValues(ESeries::kE24, 1000, 100).empty());
  EXPECT_TRUE(seriesValues(ESeries::kE24, 0, 100).empty());
}

}  // namespace
}  // namespace tarvelin
