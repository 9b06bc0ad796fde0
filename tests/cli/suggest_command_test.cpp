// The checker's series search end to end: rows that recheck to the figures printed in the table they are
// written to, the largest number of conductors, and the usage errors.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "support/checker_run.h"
#include "support/test_locale.h"

namespace tarvelin {
namespace {

using namespace checker;

// Every row printed rechecks to its printed figures: the tolerance mode run on the table the search wrote
// gives the same JSON objects and, after each row line, the same lines. The rows come best first.
TEST(SuggestCommand, RowsRecheckToTheirFiguresInTheTableTheyWrite) {
  const std::string tolerances = " --resistor-tolerance 0,5 --analyser-error 0.002 --voltage 12";
  for (const char* name : {"rows.xlsx", "rows.csv"}) {
    const fs::path table = tempDir() / name;
    CheckerRun json =
        check("--suggest 3 --series E12 --range 100..1000 --count 4 --seconds 20 --json --out " +
              quoted(table) + tolerances);
    ASSERT_EQ(json.status, 0) << json.err;
    CheckerRun again = check("--mode tolerance --json " + quoted(table) + tolerances);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(json.out, again.out);
    std::vector<std::string> objects = linesOf(json.out);
    ASSERT_EQ(objects.size(), 4u);
    double previous = 1e300;
    for (const std::string& object : objects) {
      const size_t at = object.find("\"max_resistor_tolerance_percent\":");
      ASSERT_NE(at, std::string::npos);
      const double tolerance = testing::cNumber(std::string_view(object).substr(at + 33));
      EXPECT_LE(tolerance, previous);
      previous = tolerance;
    }
  }

  const fs::path table = tempDir() / "lines.csv";
  CheckerRun lines =
      check("--suggest 3 --series E12 --range 100..1000 --count 3 --out " + quoted(table) + tolerances);
  ASSERT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.err, "Расчеты окончены.\n");
  CheckerRun again = check("--mode tolerance " + quoted(table) + tolerances);
  std::vector<std::string> suggested = linesOf(lines.out), checked = linesOf(again.out);
  ASSERT_EQ(suggested.size(), checked.size() + 1);
  EXPECT_NE(suggested[0].find("(перебраны все ряды)"), std::string::npos) << suggested[0];
  for (size_t i = 0; i < checked.size(); ++i) {
    if (checked[i].rfind("Строка №", 0) == 0) {
      // "Строка №k: 100 220 470." against "Подобранный ряд №k: 100 220 470."
      EXPECT_EQ(suggested[1 + i].substr(suggested[1 + i].find("№")), checked[i].substr(checked[i].find("№")));
    } else {
      EXPECT_EQ(suggested[1 + i], checked[i]);
    }
  }
}

// The largest n: every row of one more value fails (the space is small enough to be searched whole).
TEST(SuggestCommand, LargestConductors) {
  CheckerRun run = check("--max-conductors --series E6 --range 100..1000 --count 1 --seconds 20");
  ASSERT_EQ(run.status, 0) << run.err;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(run.out, match, std::regex("с подходящим рядом: (\\d+)\\.\n")));
  const int largest = std::stoi(match[1]);
  EXPECT_GE(largest, 1);
  EXPECT_LT(largest, 7);
  EXPECT_NE(run.out.find("Вывод: ряд ПОДХОДИТ"), std::string::npos);
  CheckerRun more = check("--suggest " + std::to_string(largest + 1) + " --series E6 --range 100..1000");
  EXPECT_EQ(more.out.find("Вывод: ряд ПОДХОДИТ"), std::string::npos);
  EXPECT_NE(more.out.find("(перебраны все ряды)"), std::string::npos);
}

// A budget far below the analysis of one row of 30 values (2^30 connections) ends the search inside that
// analysis: the checker says that no row was computed. Guarded by the test's ctest TIMEOUT (tests/
// CMakeLists.txt), since without the budget inside the analyses it runs for many minutes.
TEST(SuggestCommand, BudgetEndsInsideTheAnalysesOfLongRows) {
  for (const char* args : {"--suggest 30 --seconds 1", "--suggest 30 --seconds 1 --json",
                           "--max-conductors --suggest 30 --seconds 1"}) {
    CheckerRun run = check(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.out, "") << args;
    EXPECT_EQ(run.err,
              "tarvelin-check: за 1 с не рассчитан ни один ряд из 30 значений: увеличьте --seconds\n")
        << args;
  }
}

TEST(SuggestCommand, BadArgumentsAreUsageErrors) {
  struct Case {
    const char* args;
    const char* says;
  };
  for (const Case& c : {
           Case{"--suggest 0", "--suggest"},
           Case{"--suggest 1", "от 2 до 30"},
           Case{"--suggest 31", "--suggest"},
           Case{"--suggest 2.5", "целым"},
           Case{"--suggest 3 --series E7", "E7"},
           Case{"--suggest 3 --range 1000..100", "пуст"},
           Case{"--suggest 3 --range 100-1000", "МИН..МАКС"},
           Case{"--suggest 3 --range 0..1000", "--range"},
           Case{"--suggest 3 --series E6 --range 100..200", "значений: 2 — меньше, чем проводников (3)"},
           Case{"--suggest 3 --seconds 0", "--seconds"},
           Case{"--suggest 3 --resistor-tolerance 101", "--resistor-tolerance"},
           Case{"--suggest 3 --mode rows", "--mode"},
           Case{"--suggest 3 table.csv", "table.csv"},
           Case{"--max-conductors --bogus", "--bogus"},
       }) {
    CheckerRun run = check(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_TRUE(run.out.empty()) << c.args;
    EXPECT_NE(run.err.find(std::string("tarvelin-check: ")), std::string::npos) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
  }
}

}  // namespace
}  // namespace tarvelin
