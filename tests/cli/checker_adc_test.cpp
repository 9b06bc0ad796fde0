// tarvelin-check in the tolerance mode with an ADC, a standard shunt and the yield: the lines, the JSON
// fields, the threshold table's codes, the firmware header compiled and run, and the options' usage errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/checker_run.h"

namespace {

using namespace tarvelin::checker;

// Row 1 suits a 12-bit ADC at the E96 shunt 576 Ω; row 2 suits none; row 3 has one value.
const char* kRows = "1000,2200,4700,10000\n100,150,220,330,470,680\n47\n";
// Ends with a space because the tests append further options or a quoted path directly to it. It
// is a std::string, so adding a literal joins the two.
const std::string kAdc = "--mode tolerance --adc-bits 12 --shunt-series E96 ";

// Runs one table through several option sets and reads the report by line number. With the yield
// on, each of the first two rows takes 8 lines, so a line of row 2 stands 8 below the same line of
// row 1: the shunts are at 1 and 9, the verdicts at 5 and 13. A changed line count in the report
// shifts every index used below.
TEST(CheckerAdc, LinesOfEachRow) {
  const fs::path table = writeTable("rows.csv", kRows);
  CheckerRun run = check(kAdc + "--yield 2000 " + quoted(table));
  EXPECT_EQ(run.status, 0) << run.err;
  // Progress and completion texts go to stderr, so stdout holds nothing but the report. Exact
  // equality also proves that no warning was given for the unsuitable row or for the row with one
  // value.
  EXPECT_EQ(run.err, "Расчеты окончены.\n");
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 19u) << run.out;
  EXPECT_EQ(lines[1], "Шунт 576 Ом (E96).");
  EXPECT_EQ(lines[2],
            "Наименьший запас: 35,11 ЕМР при разрядности АЦП 12 бит между состояниями «1 2 3» и «1 2 3 4».");
  EXPECT_EQ(lines[3], "Наибольший допуск резисторов: 2,693 %.");
  EXPECT_EQ(lines[4], "Наименьшая разрядность АЦП: 9 бит.");
  EXPECT_EQ(lines[5], "Вывод: ряд ПОДХОДИТ при заданных допусках.");
  // The interval agrees with the Wilson score formula at z = 1.96. For 2000 good of 2000 the lower
  // end is 2000 / (2000 + 3.84) = 99.81 %, and for none good the upper end is 3.84 / 2003.84 =
  // 0.1917 %, the figure expected for row 2. Changing the sample count changes both texts.
  EXPECT_EQ(lines[6],
            "Доля годных тестеров: 100 % (95 %-й интервал 99,81…100 %) из 2000 испытанных; все "
            "состояния читаются верно.");
  EXPECT_EQ(lines[9], "Шунт 158 Ом (E96).");  // no value tells it apart: the one nearest the free shunt
  EXPECT_EQ(lines[12], "Наименьшая разрядность АЦП: больше 32 бит.");
  EXPECT_EQ(lines[13], "Вывод: ряд НЕ подходит при заданных допусках.");
  // Matched as a prefix up to the opening quote: the state named after it comes out of the
  // simulated testers and is left open here.
  EXPECT_EQ(lines[14].find("Доля годных тестеров: 0 % (95 %-й интервал 0…0,1917 %) из 2000 испытанных; чаще "
                           "всего неверно читается «"),
            0u)
      << lines[14];
  EXPECT_EQ(lines[16], "Строка №3: 47.");

  // A row that no standard value tells apart at the set tolerances gets the value of its largest resistor
  // tolerance, the figure proven at it, not the top of the searched range with 0 %.
  CheckerRun loose = check("--mode tolerance --adc-bits 12 --shunt-series E24 --resistor-tolerance 3 " +
                           quoted(writeTable("loose.csv", "10000,22000,47000,100000\n")));
  const std::vector<std::string> looseLines = linesOf(loose.out);
  ASSERT_GE(looseLines.size(), 6u) << loose.out;
  EXPECT_EQ(looseLines[1], "Шунт 5,6 кОм (E24).");  // kiloohms with the regional separator
  // 2.709 % is below the 3 % asked for, which is why the verdict two lines further is negative
  // although a standard shunt was found.
  EXPECT_EQ(looseLines[3], "Наибольший допуск резисторов: 2,709 %.");
  EXPECT_EQ(looseLines[5], "Вывод: ряд НЕ подходит при заданных допусках.");

  // Without a series the free shunt; a fixed shunt as given. Neither has a series to name.
  CheckerRun free = check("--mode tolerance --adc-bits 12 " + quoted(table));
  // Only the label is compared; the value of a free shunt is a search result and is not pinned
  // here.
  EXPECT_EQ(linesOf(free.out)[1].find("Оптимальный шунт: "), 0u) << free.out;
  // kAdc still carries --shunt-series E96, and 600 is not an E96 value: the given value wins over
  // the series and is neither rounded to it nor labelled with it.
  CheckerRun fixed = check(kAdc + "--shunt-value 600 " + quoted(table));
  EXPECT_EQ(linesOf(fixed.out)[1], "Заданный шунт: 600 Ом.");

  // The yield alone adds its line after the verdict, and every other line stays as it is.
  CheckerRun plain = check("--mode tolerance " + quoted(table));
  CheckerRun yield = check("--mode tolerance --yield 500 --distribution normal --seed 4 " + quoted(table));
  std::vector<std::string> withYield = linesOf(yield.out);
  // Two lines more, not three: rows 1 and 2 each gain a yield line, and row 3 with its single
  // value gains none.
  ASSERT_EQ(withYield.size(), linesOf(plain.out).size() + 2) << yield.out;
  EXPECT_EQ(withYield[6].find("Доля годных тестеров: "), 0u) << withYield[6];
  // The later line is erased first. Erasing index 6 first would move the yield line of row 2 from
  // 14 to 13, and the second erase would then take out the wrong line.
  withYield.erase(withYield.begin() + 14);
  withYield.erase(withYield.begin() + 6);
  EXPECT_EQ(withYield, linesOf(plain.out));
  // The same figure for any thread count.
  EXPECT_EQ(
      check("--mode tolerance --yield 500 --distribution normal --seed 4 --threads 1 " + quoted(table)).out,
      yield.out);

  // A row beyond 20 values gets no yield, and the line says why.
  std::string wide;
  // Builds 1000,2000,…,21000, which is 21 values and so one past the limit.
  for (int k = 0; k < 21; ++k) wide += (k ? "," : "") + std::to_string(1000 * (k + 1));
  CheckerRun tooWide = check("--mode tolerance --yield 10 " + quoted(writeTable("wide.csv", wide + "\n")));
  EXPECT_EQ(tooWide.status, 0) << tooWide.err;
  // In the runs above row 1 takes 7 lines without a yield and 8 with one, so 8 lines here mean
  // that the explanation stands where the yield would. The run itself still succeeds, as the
  // status shows.
  EXPECT_EQ(linesOf(tooWide.out).size(), 8u) << tooWide.out;
}

// Checks the objects in two ways: through a JSON parser, which proves that they are valid and that
// each requested field exists, and as raw text, where the written digits and the order of fields
// matter.
TEST(CheckerAdc, JsonFields) {
  const fs::path table = writeTable("rows.csv", kRows);
  const fs::path script = tempDir() / "fields.py";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the interpreter opens it. The script reads fields as o[k], so a field that is absent
  // raises an error, while one that is present and null prints as null.
  std::ofstream(script) << "import json,sys\n"
                           "for line in sys.stdin:\n"
                           "  o = json.loads(line)\n"
                           "  print(' '.join(k + '=' + json.dumps(o[k]) for k in sys.argv[1:]))\n";
  // The argument text reaches a shell, so the pipe works from inside it. The checker's stderr is
  // dropped, which leaves only the script's own errors in run.err, and the status is that of the
  // last command in the pipe, the script.
  CheckerRun run = check(kAdc + "--yield 2000 --json " + quoted(table) + " 2>/dev/null | /usr/bin/python3 " +
                         quoted(script) +
                         " shunt_ohm conductors suitable adc_bits min_adc_bits shunt_series min_margin_volt "
                         "yield_percent yield_samples most_misread");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> objects = linesOf(run.out);
  // One object per table row, including the row with one value, so a reader can match objects to
  // rows by position.
  ASSERT_EQ(objects.size(), 3u) << run.out;
  EXPECT_EQ(
      objects[0],
      "shunt_ohm=576 conductors=[[1, 2, 3], [1, 2, 3, 4]] suitable=true adc_bits=12 min_adc_bits=9 "
      "shunt_series=\"E96\" min_margin_volt=null yield_percent=100 yield_samples=2000 most_misread=null");
  // Cut off at the opening bracket of most_misread, because the states listed there depend on the
  // simulated testers. With an ADC min_margin_volt is null even where a shunt was chosen, since
  // the margin is then given in codes.
  EXPECT_EQ(objects[1].find("shunt_ohm=158 conductors=[[2], [3, 5]] suitable=false adc_bits=12 "
                            "min_adc_bits=null shunt_series=\"E96\" min_margin_volt=null yield_percent=0 "
                            "yield_samples=2000 most_misread=["),
            0u)
      << objects[1];
  // A row that cannot be analysed keeps the same fields with null values instead of dropping them.
  EXPECT_EQ(objects[2],
            "shunt_ohm=null conductors=null suitable=null adc_bits=null min_adc_bits=null shunt_series=null "
            "min_margin_volt=null yield_percent=null yield_samples=null most_misread=null");
  // Every digit of the margin and the interval, "." whatever the locale.
  CheckerRun raw = check(kAdc + "--yield 2000 --json " + quoted(table));
  const std::string first = linesOf(raw.out)[0];
  // The pattern has no closing comma, so any further digits after 35.11 are accepted. The report
  // line rounds to 35,11 with a decimal comma; this output must have a point.
  EXPECT_NE(first.find("\"min_margin_lsb\":35.11"), std::string::npos) << first;
  EXPECT_NE(first.find("\"yield_interval_percent\":[99.8"), std::string::npos) << first;
  // Without the ADC, the volts' object gains only the yield.
  CheckerRun volts = check("--mode tolerance --yield 100 --json " + quoted(table));
  const std::string plain = linesOf(check("--mode tolerance --json " + quoted(table)).out)[0];
  const std::string withYield = linesOf(volts.out)[0];
  // Takes the closing brace off the plain object and expects the yield fields to follow straight
  // on. This proves both that the earlier fields keep their values and order and that the new ones
  // come last.
  EXPECT_EQ(withYield.find(plain.substr(0, plain.size() - 1) + ",\"yield_percent\":"), 0u) << withYield;
}

// Writes the same analysis as CSV and as a workbook, then checks that both carry the same codes.
// The workbook is read with openpyxl, independently of the code that wrote it.
TEST(CheckerAdc, TableColumnsAndSettingsSheet) {
  const fs::path table = writeTable("rows.csv", kRows);
  const fs::path csv = tempDir() / "t.csv";
  const fs::path xlsx = tempDir() / "t.xlsx";
  ASSERT_EQ(check(kAdc + "--table " + quoted(csv) + " " + quoted(table)).status, 0);
  ASSERT_EQ(check(kAdc + "--table " + quoted(xlsx) + " " + quoted(table)).status, 0);
  const std::vector<std::string> lines = linesOf(readAll(csv));
  // Row 1 has 4 values and so 2^4 = 16 states, row 2 has 6 and so 64. Row 3 adds no lines.
  ASSERT_EQ(lines.size(), 1u + 16 + 64);  // the open state and every connection of rows 1 and 2
  EXPECT_EQ(
      lines[0],
      "Строка,Проводники,\"Сопротивление, Ом\",\"Показание, В\",\"Нижняя граница, В\",\"Верхняя граница, "
      "В\",\"Порог до следующего, В\",\"Запас до следующего, В\",Код от,Код до,\"Порог до следующего, "
      "код\"\r");
  EXPECT_EQ(lines[1].find("1,нет соединения,,0,"), 0u) << lines[1];
  // The open state reads codes 0 to 1 and the next state starts at 219, so the threshold is their
  // midpoint, (1 + 219) / 2 = 110. The carriage return stays in the text because lines end in CR
  // LF and are split at the line feed.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 9), ",0,1,110\r") << lines[1];
  // States follow in order of rising reading, so the largest resistor alone, conductor 4 with
  // 10000 ohm, comes right after the open state.
  EXPECT_EQ(lines[2].find("1,4,10000,"), 0u) << lines[2];
  EXPECT_EQ(lines[2].substr(lines[2].size() - 13), ",219,226,334\r") << lines[2];
  EXPECT_NE(lines[16].find(",,,"), std::string::npos) << lines[16];  // the last state: no thresholds
  EXPECT_EQ(lines[16].substr(lines[16].size() - 2), ",\r");
  // Index 17 is the heading plus the 16 states of row 1; each row starts again from its own open
  // state.
  EXPECT_EQ(lines[17].find("2,нет соединения,"), 0u);

  // The workbook read back: the same codes, and the settings of every row on the second sheet.
  const fs::path script = tempDir() / "read.py";
  std::ofstream(script) << "import openpyxl,sys\n"
                           "b = openpyxl.load_workbook(sys.argv[1])\n"
                           "print(b.sheetnames)\n"
                           "s = b.worksheets[0]\n"
                           "print([c.value for c in s[2]])\n"
                           "for r in b.worksheets[1].iter_rows(values_only=True): print(list(r))\n";
  // The dummy argument and the semicolon end the checker's own command, and the shell then runs
  // the script, whose output lands in read.out. It borrows check only for capturing output.
  CheckerRun read = check("x 2>/dev/null; /usr/bin/python3 " + quoted(script) + " " + quoted(xlsx));
  const std::vector<std::string> out = linesOf(read.out);
  // The sheet names, one data row of the first sheet, and three rows of the second: its heading
  // and the settings of rows 1 and 2.
  ASSERT_EQ(out.size(), 5u) << read.out;
  EXPECT_EQ(out[0], "['Пороги', 'Параметры']");
  EXPECT_EQ(out[1].find("[1, 'нет соединения', None, 0, "), 0u) << out[1];
  EXPECT_EQ(out[1].substr(out[1].size() - 12), ", 0, 1, 110]") << out[1];
  EXPECT_EQ(out[2].find("['Строка', 'Шунт, Ом', 'Ряд шунта', 'Напряжение питания, В'"), 0u) << out[2];
  EXPECT_EQ(out[3], "[1, 576, 'E96', 5, 1, 0.1, 0, 12, 'питание', 0, 1, 0]");
  EXPECT_EQ(out[4], "[2, 158, 'E96', 5, 1, 0.1, 0, 12, 'питание', 0, 1, 0]");

  // Without the ADC the table keeps today's columns and has no second sheet.
  ASSERT_EQ(check("--mode tolerance --table " + quoted(xlsx) + " " + quoted(table)).status, 0);
  CheckerRun volts = check("x 2>/dev/null; /usr/bin/python3 " + quoted(script) + " " + quoted(xlsx));
  // With a single sheet the script stops with an error at worksheets[1], after it has printed the
  // names, so only its first line is compared.
  EXPECT_EQ(linesOf(volts.out)[0], "['Пороги']");
}

bool haveGcc() {
  return std::system("command -v gcc >/dev/null 2>&1") == 0;
}

// The header the checker writes compiles as pedantic C99, and its decoder returns each state's mask at both
// ends of the state's codes in the threshold table.
TEST(CheckerAdc, FirmwareHeaderCompilesAndDecodes) {
  if (!haveGcc()) GTEST_SKIP() << "no gcc";
  const fs::path table = writeTable("rows.csv", "1000,2200,4700\n");
  const fs::path header = tempDir() / "thresholds.h";
  const fs::path csv = tempDir() / "t.csv";
  // Both files come from one run, so they describe the same shunt and codes, and the table can
  // serve as the reference for the decoder.
  CheckerRun run =
      check(kAdc + "--firmware " + quoted(header) + " --table " + quoted(csv) + " " + quoted(table));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = readAll(header);
  EXPECT_NE(text.find(" * Row 1: 1000 2200 4700 ohm"), std::string::npos) << text;
  EXPECT_NE(text.find(" * Shunt: "), std::string::npos);
  EXPECT_NE(text.find("(E96)"), std::string::npos);

  // A check per state from the table: code_lo and code_hi decode to its mask.
  std::string checks;
  for (const std::string& line : linesOf(readAll(csv))) {
    // Keeps the states of row 1 and skips the heading, which starts with a word.
    if (line.find("1,") != 0) continue;
    std::vector<std::string> cells;
    std::string cell;
    // Tracks whether the scan is inside quotes, where a comma belongs to the cell. Splitting there
    // would shift the code columns read below.
    bool quotedCell = false;
    for (char c : line) {
      if (c == '"')
        quotedCell = !quotedCell;
      else if (c == ',' && !quotedCell)
        cells.push_back(cell), cell.clear();
      else if (c != '\r')
        cell += c;
    }
    // The last cell has no comma after it, so the loop leaves it unstored.
    cells.push_back(cell);
    ASSERT_EQ(cells.size(), 11u) << line;
    // Conductor c sets bit c - 1, so the cell «1 3» gives 0b101 = 5. The open state has no numbers
    // to parse and keeps mask 0.
    unsigned mask = 0;
    if (cells[1] != "нет соединения") {
      std::istringstream conductors(cells[1]);
      for (int c; conductors >> c;) mask |= 1u << (c - 1);
    }
    // Columns 8 and 9 are the first and last code of the state. Testing both ends catches a
    // threshold that is off to either side.
    for (int column : {8, 9})
      checks += "  if (tarvelin_decode(" + cells[column] + "u) != " + std::to_string(mask) + "u) return 1;\n";
  }
  const fs::path program = tempDir() / "decode.c";
  std::ofstream(program) << "#include \"" << header.string() << "\"\nint main(void) {\n"
                         << checks << "  return 0;\n}\n";
  const fs::path exe = tempDir() / "decode";
  ASSERT_EQ(
      std::system(
          ("gcc -std=c99 -Wall -Wextra -pedantic -Werror -o " + quoted(exe) + " " + quoted(program)).c_str()),
      0);
  // The program returns 1 at the first code decoded to another mask, so status 0 means that every
  // state passed at both ends.
  EXPECT_EQ(std::system(quoted(exe).c_str()), 0);
}

TEST(CheckerAdc, FirmwareOfAnUnsuitableRow) {
  const fs::path table = writeTable("rows.csv", "100,150,220,330,470,680\n");
  const fs::path header = tempDir() / "bad.h";
  // Without --force overlapping codes end the run with status 2 and no file; with it the header is
  // written but marked as not suitable.
  CheckerRun refused = check(kAdc + "--firmware " + quoted(header) + " " + quoted(table));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err.find("tarvelin-check: Ряд непригоден: коды состояний «"), 0u) << refused.err;
  EXPECT_NE(refused.err.find("» перекрываются; заголовок для прошивки не записан\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(header));
  CheckerRun forced = check(kAdc + "--firmware " + quoted(header) + " --force " + quoted(table));
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(readAll(header).find("NOT SUITABLE"), std::string::npos);
  // A table without a row of two values has nothing to write.
  CheckerRun none =
      check(kAdc + "--firmware " + quoted(header) + " " + quoted(writeTable("one.csv", "47\n")));
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("в таблице нет строки из двух значений"), std::string::npos) << none.err;
  // With --good-only the unsuitable row is dropped: there is a row of two values, but none that suits.
  const fs::path chart = tempDir() / "bad.svg";
  for (const auto& [output, message] :
       {std::pair{"--firmware " + quoted(header), "заголовок для прошивки не записан"},
        std::pair{"--plot " + quoted(chart), "диаграмма уровней не записана"}}) {
    // The forced run above left a header behind; without removing it the check that no file exists
    // would fail.
    fs::remove(header);
    CheckerRun good = check(kAdc + "--good-only " + output + " " + quoted(table));
    EXPECT_EQ(good.status, 2) << output;
    EXPECT_EQ(good.err,
              std::string("tarvelin-check: ") + message + ": в таблице нет подходящей строки (--good-only)\n")
        << output;
    EXPECT_FALSE(fs::exists(header) || fs::exists(chart)) << output;
  }
}

TEST(CheckerAdc, UsageErrors) {
  struct Case {
    std::string options, message;
  };
  const Case cases[] = {
      {"--mode tolerance --adc-bits 12 --analyser-error 0.01",
       "--analyser-error задает погрешность в вольтах и не сочетается с --adc-bits: погрешность АЦП задает "
       "--adc-error"},
      {"--mode tolerance --firmware t.h", "--firmware записывает пороги кодов АЦП: укажите --adc-bits"},
      {"--adc-bits 12", "--adc-bits действует в режиме tolerance: укажите --mode tolerance"},
      {"--mode accuracy --yield 10", "--yield действует в режиме tolerance: укажите --mode tolerance"},
      {"--mode tolerance --adc-error 2", "--adc-error действует только вместе с --adc-bits"},
      {"--mode tolerance --shunt-series E24", "--shunt-series действует только вместе с --adc-bits"},
      {"--mode tolerance --seed 2", "--seed действует только вместе с --yield"},
      {"--mode tolerance --adc-bits 12 --force", "--force действует только вместе с --firmware"},
      {"--mode tolerance --adc-bits 12 --adc-reference-tolerance 1",
       "--adc-reference-tolerance действует только с опорным напряжением в вольтах (--adc-reference V)"},
      {"--mode tolerance --adc-bits 12 --firmware t.c", "--firmware записывает заголовок C в файл .h"},
      {"--mode tolerance --adc-bits 33", "значение --adc-bits «33» вне допустимого диапазона (1…32)"},
      {"--mode tolerance --adc-bits 12 --adc-reference 0,0",
       "значение --adc-reference «0,0» вне допустимого диапазона (больше 0)"},
      {"--mode tolerance --adc-bits 12 --shunt-series E5",
       "значение --shunt-series «E5» неизвестно: E6, E12, E24, E48, E96 или E192"},
      {"--mode tolerance --yield 1,5", "значение --yield «1,5» не является целым числом"},
      {"--mode tolerance --yield 10 --distribution flat",
       "значение --distribution «flat» неизвестно: uniform или normal"},
  };
  // The table missing.csv is not expected to exist: getting the option's message rather than one
  // about the file shows that options are checked first. Stdout must stay empty, and the message
  // is compared whole, with its pointer to --help.
  for (const Case& c : cases) {
    CheckerRun run = check(c.options + " missing.csv");
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_TRUE(run.out.empty()) << c.options;
    EXPECT_EQ(run.err, "tarvelin-check: " + c.message + "\nПодробнее: tarvelin-check --help\n") << c.options;
  }
  // The header's path is checked before any work, like the table's.
  CheckerRun folder = check(kAdc + "--firmware " + quoted(tempDir() / "нет" / "t.h") + " missing.csv");
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err.find("tarvelin-check: Не удается записать заголовок для прошивки "), 0u) << folder.err;
  // A fixed reference with its tolerance runs.
  CheckerRun fixed = check(kAdc + "--adc-reference 2,5 --adc-reference-tolerance 0,1 --adc-gain-error 0.2 " +
                           quoted(writeTable("r.csv", "1000,2200,4700\n")));
  EXPECT_EQ(fixed.status, 0) << fixed.err;
}

// --firmware-bands puts the states' bands and the checked decoder into the header, under its prefix, and
// gives the yield's line and objects the shares of flagged and misread testers; without it neither changes.
TEST(CheckerAdc, FirmwareBands) {
  const fs::path table = writeTable("rows.csv", kRows);
  const fs::path header = tempDir() / "bands.h";
  // Row 2 of this table is unsuitable, yet the run succeeds without --force: one such row beside a
  // suitable one does not stop the header.
  CheckerRun written = check(kAdc + "--firmware " + quoted(header) +
                             " --firmware-bands --firmware-prefix ch " + quoted(table));
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string text = readAll(header);
  EXPECT_NE(text.find("static inline uint32_t ch_decode_checked(uint32_t code)"), std::string::npos) << text;
  // The prefix is put in capitals for macros and kept as typed for functions. The marker cannot be
  // confused with a state of these rows, whose masks go up to 15 and 63.
  EXPECT_NE(text.find("#define CH_NO_STATE 0xFFFFFFFFu"), std::string::npos);
  // Overwrites the same file without the option, so the next check reads the new header, not the
  // old one.
  ASSERT_EQ(check(kAdc + "--firmware " + quoted(header) + " " + quoted(table)).status, 0);
  EXPECT_EQ(readAll(header).find("decode_checked"), std::string::npos);

  const std::vector<std::string> lines =
      linesOf(check(kAdc + "--yield 2000 --firmware-bands " + quoted(table)).out);
  ASSERT_EQ(lines.size(), 19u);
  // The good, flagged and misread shares add up to 100 %: 100 + 0 + 0 here, and 0 + 0 + 100 for
  // row 2.
  EXPECT_EQ(lines[6],
            "Доля годных тестеров: 100 % (95 %-й интервал 99,81…100 %) из 2000 испытанных; сообщают о "
            "неисправности 0 %, читают чужое состояние 0 %; все состояния читаются верно.");
  EXPECT_EQ(lines[14].find("Доля годных тестеров: 0 % (95 %-й интервал 0…0,1917 %) из 2000 испытанных; "
                           "сообщают о неисправности 0 %, читают чужое состояние 100 %; чаще всего неверно "
                           "читается «"),
            0u)
      << lines[14];

  const std::vector<std::string> objects =
      linesOf(check(kAdc + "--yield 2000 --firmware-bands --json " + quoted(table)).out);
  ASSERT_EQ(objects.size(), 3u);
  // The closing brace in the pattern fixes the two new fields as the last of the object, after
  // everything written without the option.
  EXPECT_NE(
      objects[0].find(",\"most_misread\":null,\"yield_flagged_percent\":0,\"yield_misread_percent\":0}"),
      std::string::npos)
      << objects[0];
  EXPECT_NE(objects[1].find("\"yield_flagged_percent\":0,\"yield_misread_percent\":100}"), std::string::npos)
      << objects[1];
  EXPECT_NE(objects[2].find("\"yield_flagged_percent\":null,\"yield_misread_percent\":null}"),
            std::string::npos)
      << objects[2];
  EXPECT_EQ(check(kAdc + "--yield 2000 --json " + quoted(table)).out.find("flagged"), std::string::npos);

  struct Case {
    std::string options, message;
  };
  const Case cases[] = {
      {"--firmware-bands", "--firmware-bands действует в режиме tolerance: укажите --mode tolerance"},
      {"--mode tolerance --yield 10 --firmware-bands",
       "--firmware-bands действует только вместе с --adc-bits"},
      {"--mode tolerance --adc-bits 12 --firmware-bands",
       "--firmware-bands действует только вместе с --firmware, --yield или --report"},
  };
  for (const Case& c : cases) {
    CheckerRun run = check(c.options + " missing.csv");
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_EQ(run.err, "tarvelin-check: " + c.message + "\nПодробнее: tarvelin-check --help\n") << c.options;
  }
}

// --firmware-prefix names everything a header defines, so that the headers of two channels go into one
// program; a name that is no usable C identifier is refused before any work.
TEST(CheckerAdc, FirmwarePrefix) {
  const std::string rule =
      "нужно имя C из латинских букв, цифр и «_», начинающееся с буквы, до 50 знаков, не ключевое слово C "
      "или "
      "C++";
  // Each name breaks a different part of the rule: a hyphen, a leading digit, a leading
  // underscore, a keyword, and letters outside the Latin alphabet.
  for (const std::string bad : {"ch-1", "2ch", "_ch", "static", "канал"}) {
    CheckerRun run = check(kAdc + "--firmware t.h --firmware-prefix " + bad + " missing.csv");
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_EQ(run.err, "tarvelin-check: --firmware-prefix «" + bad + "» не подходит: " + rule +
                           "\nПодробнее: tarvelin-check --help\n");
  }
  CheckerRun alone = check(kAdc + "--firmware-prefix ch missing.csv");
  EXPECT_EQ(
      alone.err,
      "tarvelin-check: --firmware-prefix действует только вместе с --firmware\nПодробнее: tarvelin-check "
      "--help\n");

  // Placed after the refusals, which need no compiler and so run on every machine.
  if (!haveGcc()) GTEST_SKIP() << "no gcc";
  const fs::path table = writeTable("rows.csv", "1000,2200,4700,10000\n");
  // The second prefix mixes capitals, a digit and an underscore, so it shows that function names
  // keep its case while macros become RIGHT_2.
  for (const std::string prefix : {"left", "Right_2"}) {
    CheckerRun run = check(kAdc + "--firmware " + quoted(tempDir() / (prefix + ".h")) +
                           " --firmware-prefix " + prefix + " " + quoted(table));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Расчеты окончены.\n");
  }
  const std::string header = readAll(tempDir() / "Right_2.h");
  EXPECT_NE(header.find("#ifndef RIGHT_2_THRESHOLDS_H"), std::string::npos);
  // A name left with the default prefix would be defined by both headers and clash once they are
  // included together.
  EXPECT_EQ(header.find("tarvelin_"), std::string::npos);
  EXPECT_EQ(header.find("TARVELIN_"), std::string::npos);
  const fs::path program = tempDir() / "two.c";
  // left.h is included twice to exercise its include guard. Both headers come from the same row,
  // so their tables must agree; code 0 decodes to the open state, and 4095, the top 12-bit code,
  // to 15, which is all four conductors.
  std::ofstream(program)
      << "#include \"left.h\"\n#include \"Right_2.h\"\n#include \"left.h\"\n"
         "int main(void) {\n"
         "  return LEFT_STATES == RIGHT_2_STATES && left_decode(0u) == 0u &&\n"
         "      Right_2_decode(4095u) == 15u && left_thresholds[0] == Right_2_thresholds[0] &&\n"
         "      left_masks[1] == Right_2_masks[1] ? 0 : 1;\n}\n";
  const fs::path exe = tempDir() / "two";
  ASSERT_EQ(std::system(("gcc -std=c99 -Wall -Wextra -pedantic -Werror -o " + quoted(exe) + " " +
                         quoted(program) + " 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(std::system(quoted(exe).c_str()), 0);
}

// Tables above 64 KiB are written and their size told on stderr.
TEST(CheckerAdc, FirmwareTablesAbove64KiBAreTold) {
  // Fifteen values give 2^15 = 32768 states. Their masks fit in 16 bits, while 20-bit codes do
  // not, hence 2 bytes for a mask and 4 for a threshold: 32768 * 2 + 32767 * 4 = 196604.
  const fs::path table = writeTable("rows.csv", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n");
  const fs::path header = tempDir() / "large.h";
  // Spelled out instead of using kAdc, which fixes 12 bits. --force lets the header be written
  // whatever the verdict on the row, since only the size matters here.
  CheckerRun run =
      check("--mode tolerance --adc-bits 20 --force --firmware " + quoted(header) + " " + quoted(table));
  EXPECT_EQ(run.status, 0) << run.err;
  // 32767 thresholds and 32768 masks of 4 and 2 bytes.
  EXPECT_EQ(
      run.err,
      "tarvelin-check: Таблицы заголовка для прошивки занимают 196604 байт, больше 64 КиБ: проверьте, что "
      "они помещаются во флеш-память микроконтроллера\nРасчеты окончены.\n");
  EXPECT_NE(readAll(header).find("Table size: 196604 bytes"), std::string::npos);
}

}  // namespace
