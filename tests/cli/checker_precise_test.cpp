// tarvelin-check with a precise class on a row that needs it on some of its conductors: the choice, its
// figures, the threshold table and the firmware header held against the literal model of every subset.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "support/checker_run.h"
#include "support/path_reference.h"

namespace tarvelin {
namespace {

using namespace checker;

// The number after "name": in a JSON object (none: NaN).
double jsonNumber(const std::string& object, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = object.find(key);
  double value = std::nan("");
  if (at != std::string::npos) {
    const char* begin = object.data() + at + key.size();
    std::from_chars(begin, object.data() + object.size(), value);
  }
  return value;
}

// The comma-separated fields of a table line (the table quotes only its header's fields).
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

double numberOf(const std::string& text) {
  double value = std::nan("");
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string conductorsOf(uint32_t mask) {
  std::string text;
  for (int b = 0; b < 32; ++b)
    if (mask >> b & 1u) text += (text.empty() ? "" : " ") + std::to_string(b + 1);
  return text;
}

// The 8-value row of nearly binary weights at 1 % fails, and suits with 0.1 % on conductors 1 … 4 (the
// smallest resistors, which every tight pair of the whole harness's states holds).
TEST(CheckerTolerance, PreciseConductorsOfARowThatNeedsThem) {
  const std::vector<double> row{162, 324, 649, 1300, 2610, 5230, 10500, 21000};
  const std::string table = quoted(writeTable("row8.csv", "162,324,649,1300,2610,5230,10500,21000\n"));
  const std::string parts = "--mode tolerance --shunt-tolerance 0 --supply-tolerance 0 ";
  const std::string volts = parts + "--analyser-error 0,0001 ";
  ToleranceSettings s;
  s.resistorTolerance = 0.01;
  s.preciseTolerance = 0.001;
  s.shuntTolerance = 0;
  s.supplyTolerance = 0;
  s.analyserError = 0.0001;

  CheckerRun plain = check(volts + table);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("Вывод: ряд НЕ подходит при заданных допусках."), std::string::npos) << plain.out;

  const fs::path thresholds = tempDir() / "precise.csv";
  CheckerRun run = check(volts + "--precise-tolerance 0,1 --table " + quoted(thresholds) + " " + table);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 8u) << run.out;
  EXPECT_EQ(lines[1], "Точные резисторы (0,1 %) нужны для проводников: 1 2 3 4.");
  EXPECT_EQ(lines[6], "Вывод: ряд ПОДХОДИТ при заданных допусках.");
  CheckerRun json = check(volts + "--precise-tolerance 0,1 --json " + table);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(",\"precise_conductors\":[1,2,3,4],\"precise_fewest\":true}"), std::string::npos)
      << json.out;
  const double shunt = jsonNumber(json.out, "shunt_ohm");
  const double margin = jsonNumber(json.out, "min_margin_volt");
  ASSERT_GT(margin, 0) << json.out;

  // Every subset by the literal model, at shunts 1 Ω … 10 kΩ a third of a percent apart and at the chosen
  // one: none of fewer than four conductors suits, and none of four has a larger margin than the choice.
  const uint32_t chosen = 0xFu;
  std::vector<double> shunts{shunt};
  for (int i = 0; i <= 2800; ++i) shunts.push_back(std::pow(10.0, i / 700.0));
  int suitingOfFour = 0;
  for (uint32_t mask = 0; mask < 256; ++mask) {
    if (std::popcount(mask) > 4) continue;
    const double best = testing::referenceBestMargin(row, s, mask, shunts);
    SCOPED_TRACE(mask);
    if (std::popcount(mask) < 4) {
      EXPECT_LT(best, 0);
    } else {
      EXPECT_LE(best, margin * (1 + 1e-9));
      suitingOfFour += best > 0;
    }
  }
  EXPECT_GT(suitingOfFour, 0);
  ToleranceSettings atChoice = s;
  atChoice.preciseConductors = chosen;
  const std::vector<testing::ReferenceBand> bands = testing::referenceBands(row, atChoice, shunt);
  const testing::ReferenceMargin literal = testing::referenceMargin(bands);
  EXPECT_NEAR(literal.margin, margin, 1e-12);
  EXPECT_EQ(bands[literal.lower].mask, 0x7Fu);
  EXPECT_EQ(bands[literal.lower + 1].mask, 0xFFu);

  // The threshold table lists the states of the chosen classes: their bounds are the literal ones.
  const std::vector<std::string> rows = linesOf(readAll(thresholds));
  ASSERT_EQ(rows.size(), bands.size() + 1);
  for (size_t k = 0; k < bands.size(); ++k) {
    const std::vector<std::string> f = fieldsOf(rows[k + 1]);
    ASSERT_GE(f.size(), 6u) << rows[k + 1];
    EXPECT_EQ(f[1], conductorsOf(bands[k].mask)) << k;
    EXPECT_NEAR(numberOf(f[4]), bands[k].readingLo, 1e-12) << k;
    EXPECT_NEAR(numberOf(f[5]), bands[k].readingHi, 1e-12) << k;
  }

  // In 16-bit codes the same conductors; the header says which take which class, and the table's codes are
  // the literal model's at the header's shunt.
  const std::string adc = "--precise-tolerance 0,1 --adc-bits 16 --adc-error 2 ";
  const fs::path header = tempDir() / "precise.h";
  const fs::path codeTable = tempDir() / "precise_codes.csv";
  CheckerRun codes = check(parts + adc + "--json --firmware " + quoted(header) + " --table " +
                           quoted(codeTable) + " " + table);
  ASSERT_EQ(codes.status, 0) << codes.err;
  EXPECT_NE(codes.out.find(",\"precise_conductors\":[1,2,3,4],\"precise_fewest\":true}"), std::string::npos)
      << codes.out;
  EXPECT_NE(readAll(header).find(" * Precise resistors: 0.1 % for conductors 1 2 3 4; 1 % for conductors 5 "
                                 "6 7 8\n"),
            std::string::npos);
  AdcSettings a;
  a.bits = 16;
  a.error = 2;
  const testing::ReferenceCodes literalCodes =
      testing::referenceCodes(row, atChoice, a, jsonNumber(codes.out, "shunt_ohm"));
  EXPECT_TRUE(literalCodes.toldApart);
  EXPECT_NEAR(literalCodes.margin, jsonNumber(codes.out, "min_margin_lsb"), 1e-6);
  const std::vector<std::string> codeRows = linesOf(readAll(codeTable));
  ASSERT_EQ(codeRows.size(), literalCodes.masks.size() + 1);
  for (size_t k = 0; k < literalCodes.masks.size(); ++k) {
    const std::vector<std::string> f = fieldsOf(codeRows[k + 1]);
    ASSERT_EQ(f.size(), 11u) << codeRows[k + 1];
    if (k > 0) {
      EXPECT_EQ(f[1], conductorsOf(literalCodes.masks[k])) << k;
    }
    EXPECT_EQ(numberOf(f[8]), std::floor(std::fmax(literalCodes.xLo[k], 0))) << k;
    EXPECT_EQ(numberOf(f[9]), std::floor(std::fmax(literalCodes.xHi[k], 0))) << k;
  }
}

}  // namespace
}  // namespace tarvelin
