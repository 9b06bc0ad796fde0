// The checker's series search end to end: rows that recheck to the figures printed in the table they are
// written to, the largest number of conductors, and the usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "support/checker_run.h"
#include "support/search_ranges.h"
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
    // The tolerance mode's fields, then the suggestion's own.
    std::string mode;
    for (const std::string& object : linesOf(json.out)) {
      const size_t own = object.find(",\"scaled_copies\":");
      ASSERT_NE(own, std::string::npos) << object;
      mode += object.substr(0, own) + "}\n";
    }
    EXPECT_EQ(mode, again.out);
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

// With the measuring chain the rows are the ADC's: run the tolerance mode with the same ADC on the table
// the search wrote, and its objects and lines are those of the suggestion (the suggestion's own fields and
// lines aside), the standard shunt among them. The best row that does not suit says the fewest bits.
TEST(SuggestCommand, RowsWithTheAdcRecheckToTheAdcFigures) {
  struct Case {
    const char* adc;
    int n;
  };
  for (const Case& c : {Case{" --adc-bits 10 --shunt-series E96 --adc-error 0,5", 3},
                        Case{" --adc-bits 6 --adc-reference 4,096 --adc-reference-tolerance 0.2 "
                             "--supply-tolerance 0.5 --adc-gain-error 0.1",
                             3}}) {
    const std::string settings = std::string(c.adc) + " --resistor-tolerance 0,5 --voltage 5";
    const std::string search =
        "--suggest " + std::to_string(c.n) + " --series E12 --range 100..1000 --count 4";
    const fs::path table = tempDir() / "adc_rows.csv";
    CheckerRun json = check(search + " --json --out " + quoted(table) + settings);
    ASSERT_EQ(json.status, 0) << json.err;
    CheckerRun again = check("--mode tolerance --json " + quoted(table) + settings);
    ASSERT_EQ(again.status, 0) << again.err;
    std::string mode;
    for (const std::string& object : linesOf(json.out)) {
      const size_t own = object.find(",\"scaled_copies\":");
      ASSERT_NE(own, std::string::npos) << object;
      EXPECT_NE(object.find("\"exact_margin_lsb\":"), std::string::npos) << object;
      mode += object.substr(0, own) + "}\n";
    }
    EXPECT_EQ(mode, again.out) << c.adc;
    EXPECT_NE(mode.find("\"min_margin_lsb\":"), std::string::npos);

    CheckerRun lines = check(search + settings);
    ASSERT_EQ(lines.status, 0) << lines.err;
    CheckerRun checked = check("--mode tolerance " + quoted(table) + settings);
    const std::vector<std::string> suggested = linesOf(lines.out), rows = linesOf(checked.out);
    // The suggestion's own lines of a row (what it needs) come after the verdict: compare the rest.
    std::vector<std::string> common;
    for (size_t i = 1; i < suggested.size(); ++i) {
      const std::string& line = suggested[i];
      if (line.rfind("Запас при точных", 0) == 0 || line.rfind("Ряд ", 0) == 0) continue;
      common.push_back(line.rfind("Подобранный ряд №", 0) == 0 ? line.substr(line.find("№")) : line);
    }
    ASSERT_EQ(common.size(), rows.size()) << lines.out;
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(common[i], rows[i].rfind("Строка №", 0) == 0 ? rows[i].substr(rows[i].find("№")) : rows[i]);
  }
  // Too few bits for the rows: the best says from how many bits it would suit, in the lines and in JSON.
  const std::string few = "--suggest 4 --series E12 --range 100..1000 --count 2 --adc-bits 5";
  CheckerRun text = check(few);
  ASSERT_EQ(text.status, 0) << text.err;
  std::smatch bits;
  ASSERT_TRUE(
      std::regex_search(text.out, bits, std::regex("Ряд подойдет при разрядности АЦП от (\\d+) бит\\.")))
      << text.out;
  EXPECT_GT(std::stoi(bits[1]), 5);
  EXPECT_NE(text.out.find("Наименьшая разрядность АЦП: " + std::string(bits[1]) + " бит."),
            std::string::npos);
  EXPECT_EQ(text.out.find("анализатора"), std::string::npos) << text.out;
  CheckerRun json = check(few + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"suitable_adc_bits\":" + std::string(bits[1]) + "}"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"suitable_analyser_error_volt\":null"), std::string::npos) << json.out;
}

// The largest n: every row of one more value fails (the space is small enough to be searched whole).
// With a precise class every row says which conductors need it, its figures are those at that choice (the
// tolerance mode with the class rechecks them), and the rows come by the fewest precise conductors first.
TEST(SuggestCommand, PreciseClassRanksFirstAndRechecks) {
  const std::string tolerances = " --resistor-tolerance 2 --precise-tolerance 0,1";
  const fs::path table = tempDir() / "precise.csv";
  CheckerRun json = check("--suggest 4 --series E12 --range 100..10000 --count 3 --seconds 20 --json --out " +
                          quoted(table) + tolerances);
  ASSERT_EQ(json.status, 0) << json.err;
  CheckerRun again = check("--mode tolerance --json " + quoted(table) + tolerances);
  ASSERT_EQ(again.status, 0) << again.err;
  std::string mode;
  size_t previous = 0;
  for (const std::string& object : linesOf(json.out)) {
    const size_t own = object.find(",\"scaled_copies\":");
    ASSERT_NE(own, std::string::npos) << object;
    mode += object.substr(0, own) + "}\n";
    const std::smatch found = [&] {
      std::smatch m;
      std::regex_search(object, m, std::regex("\"precise_conductors\":(\\[[0-9,]*\\])"));
      return m;
    }();
    ASSERT_FALSE(found.empty()) << object;
    const size_t count = found[1].str() == "[]" ? 0 : std::count(found[1].first, found[1].second, ',') + 1;
    EXPECT_GE(count, previous) << object;
    previous = count;
  }
  EXPECT_EQ(mode, again.out);
  CheckerRun lines = check("--suggest 4 --series E12 --range 100..10000 --count 1 --seconds 20" + tolerances);
  ASSERT_EQ(lines.status, 0) << lines.err;
  EXPECT_NE(lines.out.find(".\nТочные резисторы "), std::string::npos) << lines.out;
  CheckerRun refused = check("--suggest 4 --precise-tolerance 2 --resistor-tolerance 2");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("значение --precise-tolerance «2» вне допустимого диапазона (0…2 без 2"),
            std::string::npos)
      << refused.err;
}

// Under the tester's path and drift the rows found recheck as the tolerance mode with the same options gives
// them, its path lines after each row's figures and its path fields in each object, in volts and codes. The
// path moves the best rows (to larger values, where it weighs less) and keeps no scaled copies.
TEST(SuggestCommand, RowsUnderAPathRecheckWithIt) {
  const std::string path = " --path-resistance 0..0,5 --tempco 50 --shunt-tempco 10 --temperature -20..60";
  for (const std::string tolerances : {" --resistor-tolerance 0,1 --analyser-error 0.002",
                                       " --resistor-tolerance 0,1 --adc-bits 10 --shunt-series E24"}) {
    const fs::path table = tempDir() / "path.csv";
    const std::string search = "--suggest 3 --series E12 --range 10..1000 --count 3 --seconds 20";
    CheckerRun json = check(search + " --json --out " + quoted(table) + tolerances + path);
    ASSERT_EQ(json.status, 0) << json.err;
    CheckerRun again = check("--mode tolerance --json " + quoted(table) + tolerances + path);
    ASSERT_EQ(again.status, 0) << again.err;
    std::string mode;
    for (const std::string& object : linesOf(json.out)) {
      EXPECT_NE(object.find("\"path_resistance_ohm\":[0,0.5]"), std::string::npos) << object;
      EXPECT_NE(object.find("\"scaled_copies\":0"), std::string::npos) << object;
      mode += object.substr(0, object.find(",\"scaled_copies\":")) + "}\n";
    }
    EXPECT_EQ(mode, again.out);

    CheckerRun lines = check(search + " --out " + quoted(table) + tolerances + path);
    ASSERT_EQ(lines.status, 0) << lines.err;
    CheckerRun checked = check("--mode tolerance " + quoted(table) + tolerances + path);
    const std::vector<std::string> suggested = linesOf(lines.out), rechecked = linesOf(checked.out);
    EXPECT_EQ(
        std::count(suggested.begin(), suggested.end(), "Сопротивление цепи проводника: от 0 до 0,5 Ом."), 3);
    // Rows that suit have no lines of the suggestion's own: every line after the header is the tolerance
    // mode's.
    ASSERT_EQ(suggested.size(), rechecked.size() + 1);
    for (size_t i = 0; i < rechecked.size(); ++i) {
      if (rechecked[i].rfind("Строка №", 0) == 0)
        EXPECT_EQ(suggested[1 + i].substr(suggested[1 + i].find("№")),
                  rechecked[i].substr(rechecked[i].find("№")));
      else
        EXPECT_EQ(suggested[1 + i], rechecked[i]);
    }
    CheckerRun plain = check(search + tolerances);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(linesOf(plain.out)[1], suggested[1]);
  }
}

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

// --stock: every positive number of the table, once, that lies in --range; the header names the file's
// values in place of a series. Too few of them, a file that cannot be read and --series beside it are
// usage errors.
TEST(SuggestCommand, StockListInPlaceOfTheSeries) {
  const fs::path stock =
      writeTable("stock.csv", "Номинал\n100\n150\n150\n220\n\n330\n470\n-47\n680\n100000\n");
  CheckerRun run = check("--suggest 3 --stock " + quoted(stock) + " --range 100..1000 --count 30");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("Подбор ряда номиналы из файла: проводников 3, сопротивления от 100 до 1000 Ом; "
                           "рассчитано рядов: ",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find("(перебраны все ряды)"), std::string::npos) << lines[0];
  int rows = 0;
  const std::regex row("Подобранный ряд №\\d+: (\\d+) (\\d+) (\\d+)\\.");
  for (const std::string& line : lines) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    ++rows;
    for (int i = 1; i <= 3; ++i)
      EXPECT_NE(std::string(" 100 150 220 330 470 680 ").find(" " + match[i].str() + " "), std::string::npos)
          << line;
  }
  EXPECT_EQ(rows, 20) << "C(6, 3) distinct rows: 150 is offered once" << run.out;

  struct Case {
    std::string args, says;
  };
  for (const Case& c : {
           Case{"--suggest 7 --stock " + quoted(stock) + " --range 100..1000",
                "в диапазоне 100..1000 номиналы из файла дают значений: 6 — меньше, чем проводников (7)"},
           Case{"--suggest 3 --stock " + quoted(tempDir() / "missing.csv"), "missing.csv"},
           Case{"--suggest 3 --series E6 --stock " + quoted(stock), "--stock и --series"},
       }) {
    CheckerRun bad = check(c.args);
    EXPECT_EQ(bad.status, 2) << c.args;
    EXPECT_EQ(bad.out, "") << c.args;
    EXPECT_EQ(bad.err.rfind("tarvelin-check: ", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find(c.says), std::string::npos) << c.args << ": " << bad.err;
  }
}

// Rows no resistor tolerance makes suitable: each says its margin with exact resistors, the best one what
// would make it suitable, in the lines and in JSON; a design that fits the range at another power of ten
// says so once.
TEST(SuggestCommand, WhatTheRowsNeedAndTheirScaledCopies) {
  const std::string args = "--suggest 10 --seconds 2 --count 2";
  CheckerRun text = check(args);
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = linesOf(text.out);
  std::vector<size_t> starts;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("Подобранный ряд №", 0) == 0) starts.push_back(i);
  ASSERT_EQ(starts.size(), 2u) << text.out;
  auto has = [&](size_t from, size_t to, const std::string& part) {
    for (size_t i = from; i < to; ++i)
      if (lines[i].find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(starts[0], starts[1], "Запас при точных резисторах: ")) << text.out;
  EXPECT_TRUE(has(starts[1], lines.size(), "Запас при точных резисторах: ")) << text.out;
  EXPECT_TRUE(has(starts[0], starts[1], "Ряд подойдет при допуске шунта до ") ||
              has(starts[0], starts[1], "Ряд не подойдет даже с точным шунтом."))
      << text.out;
  EXPECT_TRUE(has(starts[0], starts[1], "Ряд подойдет при погрешности анализатора до ") ||
              has(starts[0], starts[1], "Ряд не подойдет даже с точным анализатором."))
      << text.out;
  EXPECT_FALSE(has(starts[1], lines.size(), "Ряд подойдет") ||
               has(starts[1], lines.size(), "Ряд не подойдет"));

  CheckerRun json = check(args + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<std::string> objects = linesOf(json.out);
  ASSERT_EQ(objects.size(), 2u);
  for (const std::string& object : objects) {
    EXPECT_NE(object.find("\"scaled_copies\":"), std::string::npos) << object;
    EXPECT_EQ(object.find("\"exact_margin_volt\":null"), std::string::npos) << object;
    EXPECT_NE(object.find("\"exact_margin_volt\":"), std::string::npos) << object;
  }
  EXPECT_NE(objects[0].find("\"suitable_shunt_tolerance_percent\":"), std::string::npos) << objects[0];
  EXPECT_NE(objects[0].find("\"suitable_analyser_error_volt\":"), std::string::npos) << objects[0];
  EXPECT_NE(objects[0].find("\"suitable_adc_bits\":null"), std::string::npos) << objects[0];
  EXPECT_EQ(objects[1].find("\"suitable_"), std::string::npos) << objects[1];

  // Two values of E6 over three decades: most designs fit at another power of ten as well.
  CheckerRun small = check("--suggest 2 --series E6 --range 100..100000 --count 40");
  CheckerRun smallJson = check("--suggest 2 --series E6 --range 100..100000 --count 40 --json");
  ASSERT_EQ(small.status, 0) << small.err;
  std::vector<bool> marked;
  for (const std::string& line : linesOf(small.out))
    if (line.rfind("Подобранный ряд №", 0) == 0)
      marked.push_back(line.find(" (также ×10).") != std::string::npos);
  const std::vector<std::string> smallObjects = linesOf(smallJson.out);
  ASSERT_EQ(marked.size(), smallObjects.size());
  int copies = 0;
  for (size_t i = 0; i < marked.size(); ++i) {
    const bool none = smallObjects[i].find("\"scaled_copies\":0,") != std::string::npos;
    EXPECT_EQ(marked[i], !none) << smallObjects[i];
    copies += marked[i];
  }
  EXPECT_GT(copies, 0);
}

// Ctrl-C stops the search: the rows found until then are printed (and written to --out) under a header
// that says so, with the status of an interrupt.
TEST(SuggestCommand, InterruptPrintsTheRowsFoundSoFar) {
  const fs::path out = tempDir() / "int_out.txt", err = tempDir() / "int_err.txt";
  const fs::path table = tempDir() / "kept.csv";
  const std::string command = "LANG=ru_RU.UTF-8 '" TARVELIN_CHECK_EXE
                              "' --suggest 9 --series E96 --seconds 600 --count 3 --out " +
                              quoted(table) + " >'" + out.string() + "' 2>'" + err.string() +
                              "' & pid=$!; sleep 2; kill -INT $pid; wait $pid";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  EXPECT_EQ(readAll(err), "Расчеты остановлены.\n");
  const std::vector<std::string> lines = linesOf(readAll(out));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(" (поиск остановлен досрочно: показаны лучшие ряды, найденные до остановки)."),
            std::string::npos)
      << lines[0];
  int rows = 0;
  for (const std::string& line : lines) rows += line.rfind("Подобранный ряд №", 0) == 0;
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(linesOf(readAll(table)).size(), 3u);
}

// The search time takes what the window's dialog takes (tests/app/suggest_dialog_test.cpp).
TEST(SuggestCommand, SearchTimeTakesTheWindowsRange) {
  for (const SearchSecondsCase& c : kSearchSecondsCases) {
    CheckerRun run =
        check(std::string("--suggest 3 --series E6 --range 100..1000 --count 1 --seconds ") + c.text);
    // A value taken starts the search; a budget of a millisecond may end before the first row, which is said
    // as its own failure, not as a refused value.
    const bool usage = run.err.find("Подробнее: tarvelin-check --help") != std::string::npos;
    if (c.taken) {
      EXPECT_FALSE(usage) << c.text << ": " << run.err;
      EXPECT_TRUE(run.status == 0 || run.err.find("не рассчитан ни один ряд") != std::string::npos)
          << c.text << ": " << run.err;
    } else {
      EXPECT_EQ(run.status, 2) << c.text;
      EXPECT_TRUE(usage) << c.text << ": " << run.err;
      EXPECT_NE(run.err.find("--seconds"), std::string::npos) << c.text;
    }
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
           // The ADC's options as the tolerance mode takes them.
           Case{"--suggest 3 --adc-bits 33", "--adc-bits"},
           Case{"--suggest 3 --adc-error 2", "--adc-error действует только вместе с --adc-bits"},
           Case{"--suggest 3 --shunt-series E7", "--shunt-series"},
           Case{"--suggest 3 --adc-bits 10 --analyser-error 0.01", "не сочетается с --adc-bits"},
           Case{"--suggest 3 --adc-bits 10 --adc-reference-tolerance 1", "--adc-reference V"},
           Case{"--suggest 3 --adc-bits 10 --yield 100", "--yield"},
           // The tester's path as the tolerance mode takes it.
           Case{"--suggest 3 --path-resistance 0,3..0,1", "«0,3..0,1»: МИН (0,3) больше МАКС (0,1)"},
           Case{"--suggest 3 --tempco 1001", "значение --tempco «1001» вне допустимого диапазона (0…1000)"},
           Case{"--suggest 3 --temperature 1...2", "нужно указать как число или МИН..МАКС"},
       }) {
    CheckerRun run = check(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_TRUE(run.out.empty()) << c.args;
    EXPECT_NE(run.err.find(std::string("tarvelin-check: ")), std::string::npos) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
  }
}

// Values whose connections overflow a double are said as such, not as memory running out.
TEST(SuggestCommand, ValuesThatOverflowSaySo) {
  CheckerRun run = check("--suggest 3 --range 1e307..1e308 --seconds 2");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(run.err,
            "tarvelin-check: значения подбора переполняют вычисления: сопротивления --range или напряжение "
            "--voltage слишком велики\n");
}

}  // namespace
}  // namespace tarvelin
