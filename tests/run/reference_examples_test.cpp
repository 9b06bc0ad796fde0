// The worked examples of the check run, as result lines, for the step-by-step reference and for the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/texts.h"
#include "reference/reference_run.h"
#include "run/run_engine.h"
#include "support/memory_workbook.h"

namespace tarvelin {
namespace {

using reference::LineList;
using reference::MemoryWorkbook;

// The test parameter: each example runs once through the reference and once through the engine
// against the same expected lines, so an error common to both still shows.
enum class Impl { kReference, kEngine };

struct RunLines {
  RunOutcome outcome;
  std::vector<std::string> lines;
};

// The fields not set here keep the defaults of RunSettings, and the expected texts below, with
// their decimal comma, depend on those defaults.
RunSettings checkRows(bool shuntFlag = false) {
  RunSettings s;
  s.mode = Mode::kCheckRows;
  s.shuntFlag = shuntFlag;
  return s;
}

// The shunt is on, as is usual for this mode; a test that needs it off changes the returned copy.
RunSettings accuracy(bool goodOnly = false) {
  RunSettings s;
  s.mode = Mode::kAccuracy;
  s.shuntFlag = true;
  s.goodResultsOnly = goodOnly;
  return s;
}

// The seven connections are 54.55, 66.67, 75, 100, 120, 200 and 300 ohms, all different, so this
// row has a real smallest difference.
const std::vector<double> kRow123 = {100, 200, 300};
const std::vector<double> kRowE6 = {100, 150, 220, 330, 470, 680};

const std::string kVerdictGood = texts::kVerdictGood;
const std::string kVerdictBad = texts::kVerdictBad;

// The number between `prefix` and `suffix` of a line, read with the decimal comma; NaN when the line differs.
double numberIn(const std::string& line, const std::string& prefix, const std::string& suffix) {
  // NaN is near no number, so EXPECT_NEAR fails on a line of another form instead of passing by
  // chance. The prefix must stand at the very start of the text, which is why callers cut a line
  // before reading a number from its middle.
  if (line.rfind(prefix, 0) != 0) return NAN;
  // The search starts behind the prefix, so a suffix text that also occurs within the prefix is
  // not taken for the end of the number.
  size_t end = line.find(suffix, prefix.size());
  if (end == std::string::npos) return NAN;
  return parseRegionalNumber(line.substr(prefix.size(), end - prefix.size()), ",").value_or(NAN);
}

class ExampleRuns : public ::testing::TestWithParam<Impl> {
 protected:
  // The one place where the parameter chooses the implementation. Both get the same book, settings
  // and starting list, and a flag that is fixed for the whole run, so a cancel here can only be
  // one from the start.
  RunLines runBook(const MemoryWorkbook& book, const RunSettings& settings,
                   std::vector<std::string> initial = {}, bool cancelled = false) {
    LineList results(std::move(initial));
    const std::atomic<bool> cancel{cancelled};
    RunLines r;
    if (GetParam() == Impl::kReference) {
      r.outcome = reference::referenceRun(book, settings, results, cancel);
    } else {
      reference::SilentProgress progress;
      r.outcome = runCheck(book, settings, results, progress, cancel);
    }
    r.lines = results.lines();
    return r;
  }
  RunLines run(const std::vector<std::vector<double>>& rows, const RunSettings& settings,
               std::vector<std::string> initial = {}) {
    return runBook(MemoryWorkbook::ofNumbers(rows), settings, std::move(initial));
  }
};

// The closest neighbours are 75 (100 with 300) and 66.67 (100 with 200), 8.33 ohms apart, which is
// 11.11 % of the larger. The larger connection is named first. Its digits follow the order of the
// row, and zeros after the last used resistor are left out: "1 0 1" is the first and third, "1 1"
// the first and second.
TEST_P(ExampleRuns, UniquenessOfThreeResistors) {
  RunLines r = run({kRow123}, checkRows());
  EXPECT_EQ(r.outcome.kind, RunOutcome::Kind::kFinished);
  EXPECT_EQ(r.outcome.rowsCompleted, 1);
  const std::vector<std::string> expected = {
      "Строка №1: 100 200 300.",
      "Параллельные соединения (в омах): минимальное - 54,5454545454545, максимальное - 300.",
      "Минимальная разница сопротивлений (в омах): 8,33333333333333.",
      "Соединения проводников с минимальной разницей:  1 0 1 и  1 1.",
      "Минимальная разница сопротивлений (в %): 11,1111111111111.",
      ".",
  };
  EXPECT_EQ(r.lines, expected);
}

// The cases cover equal resistors, a pair whose larger single value is named first (" 0 1" is
// 101), a pair whose closest neighbour is their parallel sum (100 and 75), a lone value, and a sum
// equal to a resistor: 4.7 with 4.7 gives 2.35. The percentages are again of the larger value: 1 /
// 101 is 0.990099 % and 25 / 100 is 25 %.
TEST_P(ExampleRuns, UniquenessOfSmallRows) {
  struct Case {
    std::vector<double> row;
    std::vector<std::string> lines;
  } cases[] = {
      {{100, 100},
       {"Строка №1: 100 100.", "Параллельные соединения (в омах): минимальное - 50, максимальное - 100.",
        texts::kZeroDifference, "."}},
      {{100, 101},
       {"Строка №1: 100 101.",
        "Параллельные соединения (в омах): минимальное - 50,2487562189055, максимальное - 101.",
        "Минимальная разница сопротивлений (в омах): 1.",
        "Соединения проводников с минимальной разницей:  0 1 и  1.",
        "Минимальная разница сопротивлений (в %): 0,99009900990099.", "."}},
      {{100, 300},
       {"Строка №1: 100 300.", "Параллельные соединения (в омах): минимальное - 75, максимальное - 300.",
        "Минимальная разница сопротивлений (в омах): 25.",
        "Соединения проводников с минимальной разницей:  1 и  1 1.",
        "Минимальная разница сопротивлений (в %): 25.", "."}},
      {{470},
       {"Строка №1: 470.", "Параллельные соединения (в омах): минимальное - 470, максимальное - 470.",
        texts::kSingleValue, "."}},
      {{4.7, 4.7, 2.35},
       {"Строка №1: 4,7 4,7 2,35.",
        "Параллельные соединения (в омах): минимальное - 1,175, максимальное - 4,7.", texts::kZeroDifference,
        "."}},
  };
  for (const auto& c : cases) EXPECT_EQ(run({c.row}, checkRows()).lines, c.lines) << c.row.size();
}

TEST_P(ExampleRuns, CheckRowsWithShuntRepeatsTheAnalysisForEveryShuntValue) {
  RunLines r = run({kRow123}, checkRows(true));
  // One row line, four analysis lines for each of 11 shunt values, and the closing dot make 46
  // lines. ASSERT stops here on another size, because the indexing below would otherwise read past
  // the end.
  ASSERT_EQ(r.lines.size(), 1u + 11 * 4 + 1);
  EXPECT_EQ(r.lines.front(), "Строка №1: 100 200 300. Шунт: 0Ом.");
  EXPECT_EQ(r.lines[1],
            "Параллельные соединения (в омах): минимальное - 54,5454545454545, максимальное - 300.");
  EXPECT_EQ(r.lines[5],
            "Параллельные соединения (в омах): минимальное - 84,5454545454545, максимальное - 330.");
  // The shunt rises from 0 to the row's largest value in tenths of it, here by 30 ohms, and adds
  // to the connection in series: the maximum goes 300, 330 and so on to 600. The minimum rises
  // with it, from 54.55 to 84.55 at the second shunt value.
  for (int i = 0; i <= 10; ++i) {
    EXPECT_NE(r.lines[1 + 4 * i].find("максимальное - " + std::to_string(300 + 30 * i) + "."),
              std::string::npos)
        << i;
  }
  EXPECT_EQ(r.lines.back(), ".");

  RunLines single = run({{100}}, checkRows(true));
  // A lone value has no differences, so a shunt value gives two lines instead of four: 1 + 22 + 1
  // = 24. The row line names only the first shunt, 0.
  ASSERT_EQ(single.lines.size(), 1u + 11 * 2 + 1);
  EXPECT_EQ(single.lines[0], "Строка №1: 100. Шунт: 0Ом.");
  for (int i = 0; i <= 10; ++i) {
    const std::string v = std::to_string(100 + 10 * i);
    EXPECT_EQ(single.lines[1 + 2 * i],
              "Параллельные соединения (в омах): минимальное - " + v + ", максимальное - " + v + ".");
    EXPECT_EQ(single.lines[2 + 2 * i], texts::kSingleValue);
  }
}

TEST_P(ExampleRuns, AccuracyOfThreeResistors) {
  RunLines r = run({kRow123}, accuracy());
  ASSERT_EQ(r.lines.size(), 6u);
  EXPECT_EQ(r.lines[0], "Строка №1: 100 200 300.");
  const double measured = numberIn(r.lines[1], texts::kAccuracyPrefix, texts::kAccuracyShunt);
  // The bounds on the two numbers differ because the shunt comes from a stepped search and is only
  // as fine as its last step.
  EXPECT_NEAR(measured, 1.0 / 36, 1e-9) << r.lines[1];
  // Cuts the line at the shunt text, since numberIn accepts its prefix only at the start.
  const size_t at = r.lines[1].find(texts::kAccuracyShunt);
  ASSERT_NE(at, std::string::npos);
  const double shunt = numberIn(r.lines[1].substr(at), texts::kAccuracyShunt, texts::kOhmEnd);
  EXPECT_NEAR(shunt, 75, 0.0015) << r.lines[1];
  // Both limits follow from the accuracy of 1/36: 0.001 * 36 is 0.036 V, and log10(36 / 5) is
  // 0.857 digits. That fits an analyser of three digits and a supply of 5 V, and as both limits
  // lie below these the verdict is good.
  EXPECT_EQ(r.lines[2], "Минимальное напряжение для достижения выставленной точности: 0,036В.");
  EXPECT_EQ(r.lines[3], "Минимальная точность для достижения выставленного напряжения: 0,857зн.");
  EXPECT_EQ(r.lines[4], kVerdictGood);
  EXPECT_EQ(r.lines[5], ".");
}

TEST_P(ExampleRuns, AccuracyOfSixResistorsDoesNotSuit) {
  RunLines r = run({kRowE6}, accuracy());
  ASSERT_EQ(r.lines.size(), 6u);
  EXPECT_EQ(r.lines[0], "Строка №1: 100 150 220 330 470 680.");
  // The leading zeros are written out, so a text with an exponent would fail here. Only the first
  // digits are pinned; the rest may follow.
  const std::string positional = std::string(texts::kAccuracyPrefix) + "0,0000761";
  EXPECT_EQ(r.lines[1].rfind(positional, 0), 0u) << r.lines[1];
  const size_t at = r.lines[1].find(texts::kAccuracyShunt);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(numberIn(r.lines[1].substr(at), texts::kAccuracyShunt, texts::kOhmEnd), 47.24, 0.01)
      << r.lines[1];
  // With an accuracy near 0.0000761 the limits are about 0.001 / 0.0000761 = 13.14 V and log10(1 /
  // (5 * 0.0000761)) = 3.42 digits, above what fitted the row of three resistors, so the verdict
  // turns bad.
  EXPECT_EQ(r.lines[2], "Минимальное напряжение для достижения выставленной точности: 13,136В.");
  EXPECT_EQ(r.lines[3], "Минимальная точность для достижения выставленного напряжения: 3,42зн.");
  EXPECT_EQ(r.lines[4], kVerdictBad);
  EXPECT_EQ(r.lines[5], ".");
}

TEST_P(ExampleRuns, GoodResultsOnlyDropsRowsThatDoNotSuit) {
  EXPECT_TRUE(run({kRowE6}, accuracy(true)).lines.empty());

  // After a good row the filtered row leaves the list as the good row left it.
  const RunLines good = run({kRow123}, accuracy(true));
  ASSERT_EQ(good.lines.size(), 6u);
  RunLines both = run({kRow123, kRowE6}, accuracy(true));
  // Dropping the second row takes its row line and the line before it, which is the first row's
  // dot; the row end then puts a dot back, so the six lines are as before. The dropped row still
  // counts as completed.
  EXPECT_EQ(both.lines, good.lines);
  EXPECT_EQ(both.outcome.rowsCompleted, 2);

  // A row line that followed the separator of kept results takes the separator with it.
  const std::string separator(texts::kSeparatorLength, '_');
  // Here the line before the row line is the separator. What is left already ends with a dot, so
  // no second one is added.
  EXPECT_TRUE(run({kRowE6}, accuracy(true), {"Строка №1: 1 2.", ".", separator}).lines ==
              (std::vector<std::string>{"Строка №1: 1 2.", "."}));
}

TEST_P(ExampleRuns, ZeroMeasuringAccuracyIsUnreachable) {
  // Two equal resistors give two equal connections that no shunt can tell apart, so the accuracy
  // is 0 and no voltage or analyser could reach it.
  RunLines r = run({{100, 100}}, accuracy());
  ASSERT_EQ(r.lines.size(), 6u);
  EXPECT_EQ(r.lines[1].rfind(std::string(texts::kAccuracyPrefix) + "0" + texts::kAccuracyShunt, 0), 0u)
      << r.lines[1];
  EXPECT_EQ(r.lines[2], std::string(texts::kVoltagePrefix) + texts::kUnreachable + texts::kVoltageUnit);
  EXPECT_EQ(r.lines[3], std::string(texts::kAnalyserPrefix) + texts::kUnreachable + texts::kAnalyserUnit);
  EXPECT_EQ(r.lines[4], kVerdictBad);

  // Without the shunt every ratio is 0: the refinement's step is 0 and its pass analyses shunt 0 once.
  RunSettings noShunt = accuracy();
  noShunt.shuntFlag = false;
  const std::vector<std::string> expected = {
      "Строка №1: 100 200.",
      "Измерит. точность шунта 0 при шунте 0Ом.",
      std::string(texts::kVoltagePrefix) + texts::kUnreachable + texts::kVoltageUnit,
      std::string(texts::kAnalyserPrefix) + texts::kUnreachable + texts::kAnalyserUnit,
      kVerdictBad,
      ".",
  };
  EXPECT_EQ(run({{100, 200}}, noShunt).lines, expected);

  RunSettings noVoltage = accuracy();
  // Without a supply only the analyser limit is unreachable. The voltage limit does not depend on
  // the supply and stays 0.036 V, but one unreachable limit is enough for the bad verdict.
  noVoltage.supplyVoltage = 0;
  RunLines v = run({kRow123}, noVoltage);
  ASSERT_EQ(v.lines.size(), 6u);
  EXPECT_EQ(v.lines[2], "Минимальное напряжение для достижения выставленной точности: 0,036В.");
  EXPECT_EQ(v.lines[3], std::string(texts::kAnalyserPrefix) + texts::kUnreachable + texts::kAnalyserUnit);
  EXPECT_EQ(v.lines[4], kVerdictBad);
}

TEST_P(ExampleRuns, WholeOhmShuntWithShuntAccuracyZero) {
  RunSettings s = accuracy();
  s.shuntAccuracy = 0;
  RunLines r = run({kRow123}, s);
  ASSERT_EQ(r.lines.size(), 6u);
  const size_t at = r.lines[1].find(texts::kAccuracyShunt);
  ASSERT_NE(at, std::string::npos);
  // Steps over the shunt text itself, so the search for a comma sees only the number and its unit.
  // A whole number of ohms has no decimal part, and the nearest one may be up to 1 ohm from 75.
  const std::string shunt = r.lines[1].substr(at + std::string(texts::kAccuracyShunt).size());
  EXPECT_EQ(shunt.find(','), std::string::npos) << r.lines[1];
  EXPECT_NEAR(numberIn(r.lines[1].substr(at), texts::kAccuracyShunt, texts::kOhmEnd), 75, 1.0) << r.lines[1];
}

TEST_P(ExampleRuns, SingleValueInAccuracyMode) {
  const std::vector<std::string> expected = {"Строка №1: 470.", texts::kSingleValue, "."};
  EXPECT_EQ(run({{470}}, accuracy()).lines, expected);
  // A lone value gets no verdict, so the good-results-only setting has nothing to drop the row by
  // and leaves its lines in place.
  EXPECT_EQ(run({{470}}, accuracy(true)).lines, expected);
}

TEST_P(ExampleRuns, RowsEndWithOneDotEach) {
  RunLines r = run({kRow123, {100, 100}, {100, 300}}, checkRows());
  EXPECT_EQ(r.outcome.rowsCompleted, 3);
  std::vector<std::string> expected;
  for (const auto& row : {kRow123, std::vector<double>{100, 100}, std::vector<double>{100, 300}}) {
    RunLines one = run({row}, checkRows());
    expected.insert(expected.end(), one.lines.begin(), one.lines.end());
  }
  // Each row's own lines, with its row number.
  expected[6] = "Строка №2: 100 100.";
  expected[10] = "Строка №3: 100 300.";
  EXPECT_EQ(r.lines, expected);
}

TEST_P(ExampleRuns, BadCellEndsTheRunAfterTheCompleteRows) {
  std::vector<std::vector<CellValue>> cells = {
      {CellValue::ofNumber(100), CellValue::ofNumber(200)},
      {CellValue::ofText("4,7"), CellValue::ofNumber(10)},
      {CellValue::ofNumber(100), CellValue::ofText("abc")},
      {CellValue::ofNumber(100)},
  };
  RunLines r = runBook(MemoryWorkbook(cells), checkRows());
  EXPECT_EQ(r.outcome.kind, RunOutcome::Kind::kBadCell);
  // Row and column count from 0 here, while the row lines count from 1: this is the text "abc" in
  // the third row. The text "4,7" in the row before reads as a number and is no bad cell.
  EXPECT_EQ(r.outcome.bad.row, 2);
  EXPECT_EQ(r.outcome.bad.column, 1);
  EXPECT_EQ(r.outcome.rowsCompleted, 2);
  ASSERT_FALSE(r.lines.empty());
  // The list ends with the second row's dot, so the bad row has left no row line, and the row
  // after it is not run although its cell is good.
  EXPECT_EQ(r.lines.back(), ".");
  EXPECT_EQ(r.lines[0], "Строка №1: 100 200.");
  EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "Строка №2: 4,7 10."), 1);
}

// The row line comes before the first poll of the row, so a run cancelled from its start has written it.
TEST_P(ExampleRuns, CancelLeavesTheRowOpen) {
  RunLines r = runBook(MemoryWorkbook::ofNumbers({kRow123}), accuracy(), {}, true);
  EXPECT_EQ(r.outcome.kind, RunOutcome::Kind::kCancelled);
  EXPECT_EQ(r.outcome.rowsCompleted, 0);
  // The comparison is with the whole list: no result and no closing dot may follow the row line.
  EXPECT_EQ(r.lines, std::vector<std::string>{"Строка №1: 100 200 300."});
}

INSTANTIATE_TEST_SUITE_P(Implementations, ExampleRuns, ::testing::Values(Impl::kReference, Impl::kEngine),
                         [](const ::testing::TestParamInfo<Impl>& info) {
                           // Gives the instances readable names in the test output instead of 0
                           // and 1; googletest accepts only letters, digits and underscores in
                           // them.
                           return info.param == Impl::kReference ? std::string("Reference")
                                                                 : std::string("Engine");
                         });

}  // namespace
}  // namespace tarvelin
