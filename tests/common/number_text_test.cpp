// Number texts, regional conversion and half-even rounding.
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/test_locale.h"

namespace tarvelin {
namespace {

TEST(NumberText, FormsOfNumberText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {100, "100"},
      {4.7, "4,7"},
      {-4.7, "-4,7"},
      {0.0001, "0,0001"},
      {0.00001, "1E-05"},
      {1.5e-7, "1,5E-07"},
      {1e15, "1E+15"},
      {999999999999999, "999999999999999"},
      {1.0 / 3, "0,333333333333333"},
      {200.0 / 3, "66,6666666666667"},
      {1.23456789e20, "1,23456789E+20"},
      {1e100, "1E+100"},
      {0.1 + 0.2, "0,3"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value, ","), c.text) << c.value;
  EXPECT_EQ(numberText(4.7, "."), "4.7");
}

// The text carries the value rounded to 15 significant digits, whether its shortest exact digits are fewer
// (the common case) or more: random values of every size, and values whose 15-digit rounding carries.
TEST(NumberText, DigitsAreTheValueRoundedToFifteen) {
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> values = {
      9.999999999999999e2, 9.9999999999999995, 0.30000000000000004, 1e15, 123456.789, 4.35,
      1.0000000000000002,  99999999999999.99};
  for (int i = 0; i < 20000; ++i) {
    const double v = mantissa(random) * std::pow(10.0, exponent(random));
    values.push_back(i % 3 == 0 ? std::round(v * 1000) / 1000 : v);
  }
  for (double v : values) {
    for (double x : {v, -v}) {
      // The reference is the C library's "%.14e" without the locale's separator.
      char fixed[40];
      *std::to_chars(fixed, fixed + sizeof fixed - 1, x, std::chars_format::scientific, 14).ptr = '\0';
      const std::string text = numberText(x, ".");
      ASSERT_EQ(testing::cNumber(text), testing::cNumber(fixed)) << text << " for " << fixed;
    }
  }
}

TEST(NumberText, PlainDecimalTextIsAlwaysPositional) {
  EXPECT_EQ(plainDecimalText(0, ","), "0");
  EXPECT_EQ(plainDecimalText(7.61246e-05, ","), "0,0000761246");
  EXPECT_EQ(plainDecimalText(1.0 / 36, ","), "0,0277777777777778");
  EXPECT_EQ(plainDecimalText(1e17, ","), "100000000000000000");
  EXPECT_EQ(plainDecimalText(600.0 / 11, ","), "54,5454545454545");
}

// Found figures cut to a few significant digits, then written as number texts are (the decimal separator,
// the exponent form), with a carry across a power of ten and halves of the exact binary value.
TEST(NumberText, SignificantDigits) {
  struct Case {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {9732700.00000001, 6, "9732700"},
      {50.0009004047079, 6, "50,0009"},
      {2199999.999999997, 6, "2200000"},
      {35.8297211441392, 6, "35,8297"},
      {-0.000123456789, 6, "-0,000123457"},
      {1.23456789e-7, 6, "1,23457E-07"},
      {0.125, 2, "0,12"},  // exactly halfway: to even
      {0.375, 2, "0,38"},
      {100, 6, "100"},
      {0, 6, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(significantText(c.value, c.digits, ","), c.text) << c.value;
  EXPECT_EQ(significantText(50.0009004047079, 6, "."), "50.0009");
}

TEST(NumberText, RegionalConversion) {
  EXPECT_EQ(parseRegionalNumber("4,7", ","), 4.7);
  EXPECT_EQ(parseRegionalNumber("  -4,7 ", ","), -4.7);
  EXPECT_EQ(parseRegionalNumber("1,5E-3", ","), 1.5e-3);
  EXPECT_EQ(parseRegionalNumber("12", ","), 12.0);
  EXPECT_EQ(parseRegionalNumber("4.7", "."), 4.7);
  for (const char* bad : {"4.7", "", " ", "abc", "1,2,3", "1E", "inf", "nan", "1 000", "--1", "1e999", ","})
    EXPECT_FALSE(parseRegionalNumber(bad, ",").has_value()) << bad;
}

TEST(NumberText, HalvesGoToEven) {
  EXPECT_EQ(roundToWhole(2.5), 2);
  EXPECT_EQ(roundToWhole(3.5), 4);
  EXPECT_EQ(roundToWhole(-2.5), -2);
  EXPECT_EQ(roundHalfEven(0.0365, 3), 0.036);  // 36.5 after scaling
  EXPECT_EQ(roundHalfEven(0.857332, 3), 0.857);
  EXPECT_EQ(roundHalfEven(1e300, 10), 1e300);
}

// The exact binary value is rounded: only values exactly halfway go to the even neighbour, and a value that
// lies just off the half, however close, goes to its nearer neighbour although its scaled form is a half.
TEST(NumberText, RoundingUsesTheExactValue) {
  struct Case {
    double value;
    int places;
    double expected;
  } cases[] = {
      {3343.35, 1, 3343.3},                      // 3343.34999999999990905…
      {6493.85, 1, 6493.9},                      // 6493.85000000000036379…
      {567.245, 2, 567.25},                      // 567.245000000000004547…
      {29.9855, 3, 29.985},                      // 29.9854999999999982662…
      {-567.245, 2, -567.25}, {0.125, 2, 0.12},  // exact halves
      {0.375, 2, 0.38},       {-0.125, 2, -0.12}, {2.5, 0, 2},    {0.5, 0, 0},      {1.5, 0, 2},
      {0.004, 2, 0},          {0.005, 2, 0.01},  // 0.005000000000000000104…
      {123.456, 10, 123.456}, {1e300, 3, 1e300},  {5e-324, 3, 0}, {1250, -2, 1200},  // to hundreds
      {1350, -2, 1400},       {49.99, -2, 0},     {50, -2, 0},    {51, -2, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(roundHalfEven(c.value, c.places), c.expected) << c.value << " " << c.places;
}

}  // namespace
}  // namespace tarvelin
