// tarvelin-check in the tolerance mode, its threshold table, and JSON Lines of every mode.
#include <gtest/gtest.h>

#include <cmath>

#include "support/checker_run.h"
#include "support/sanitizer.h"

namespace {

using namespace tarvelin::checker;

// Holds the tolerance mode to its printed lines, its JSON objects and its threshold table, and
// then holds the output options to leaving existing files intact. The first tests compare the
// three forms of the same result, so that a pair or figure in one agrees with the others. The
// later ones check that paths are refused before any work, that an input is not overwritten, and
// that lack of memory or a signal during writing keeps the old file. Several tests share these
// rows: the first suits, the second does not, and the third has one value and thus no pair to
// compare.
const char* kRows = "100,200,400\n100,150,220,330,470,680\n47\n";

TEST(CheckerTolerance, LinesOfEachRow) {
  CheckerRun run = check("--mode tolerance " + quoted(writeTable("rows.csv", kRows)));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Расчеты окончены.\n");
  const std::vector<std::string> lines = linesOf(run.out);
  // Seven lines for each of the first two rows and three for the row of one value make 17. Row 2
  // therefore starts at index 7 and row 3 at index 14, which the fixed indexes below rely on.
  ASSERT_EQ(lines.size(), 17u) << run.out;
  EXPECT_EQ(lines[0], "Строка №1: 100 200 400.");
  EXPECT_EQ(lines[1].find("Оптимальный шунт: 61,7"), 0u) << lines[1];
  // Lengths are in bytes of UTF-8: a space, two Cyrillic letters of two bytes each and the full
  // stop make 6.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 6), " Ом.");
  EXPECT_EQ(lines[2].find("Наименьший запас: 0,16"), 0u) << lines[2];
  EXPECT_NE(lines[2].find(" В между соединениями проводников  1 1 и  1 1 1."), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "Наибольший допуск резисторов: 7,513 %.");
  EXPECT_EQ(lines[4].find("Наибольшая погрешность анализатора: 0,08"), 0u) << lines[4];
  EXPECT_EQ(lines[5], "Вывод: ряд ПОДХОДИТ при заданных допусках.");
  EXPECT_EQ(lines[6], ".");
  // Index 10 is the fourth line of row 2: 0 % means that the row does not suit at any resistor
  // tolerance the search accepts.
  EXPECT_EQ(lines[10], "Наибольший допуск резисторов: 0 %.");
  EXPECT_EQ(lines[12], "Вывод: ряд НЕ подходит при заданных допусках.");
  EXPECT_EQ(lines[14], "Строка №3: 47.");
  EXPECT_EQ(lines[15], "В строке одно сопротивление: сравнивать соединения не с чем.");

  CheckerRun good = check("--mode tolerance --good-only " + quoted(writeTable("rows.csv", kRows)));
  EXPECT_EQ(good.out.find("Строка №2"), std::string::npos);
  // The row of one value has no verdict, and --good-only keeps it.
  EXPECT_NE(good.out.find("Строка №3"), std::string::npos);

  // A fixed shunt is named as such, and looser parts give a smaller margin there.
  CheckerRun fixed = check("--mode tolerance --shunt-value 50 --resistor-tolerance 2 --analyser-error 0,01 " +
                           quoted(writeTable("one.csv", "100,200,400\n")));
  EXPECT_NE(fixed.out.find("Заданный шунт: 50 Ом.\n"), std::string::npos) << fixed.out;
}

// Each mode's JSON objects, checked by an independent JSON reader; the lines give way to them.
TEST(CheckerTolerance, JsonOfEveryMode) {
  const fs::path table = writeTable("rows.csv", kRows);
  const std::string summary =
      "import json,sys\n"
      "for line in sys.stdin:\n"
      "  o = json.loads(line)\n"
      "  print(o['row'], o['values'], ' '.join(k + '=' + json.dumps(o[k]) for k in sys.argv[1:]))\n";
  const fs::path script = tempDir() / "summary.py";
  // The temporary stream closes at the end of this statement, so the script is completely on disk
  // before the first run reads it.
  std::ofstream(script) << summary;
  struct Case {
    std::string options, fields, expected;
  };
  // The pair depends on the mode. For row 2 the plain mode names the smallest difference in ohms,
  // 0.0144 Ω, while the tolerance mode names conductor 2 (150 Ω) and conductors 3 and 5 (220 and
  // 470 Ω in parallel, 149.86 Ω), whose difference is larger but whose margin is the smallest. In
  // the row of one value the figures that need a pair are null, and the keys stay.
  const std::vector<Case> cases = {
      {"", "min max min_difference_ohm conductors min_difference_percent",
       "1 [100, 200, 400] min=57.14285714285714 max=400 min_difference_ohm=9.523809523809533 "
       "conductors=[[1, 2], [1, 2, 3]] min_difference_percent=14.285714285714299\n"
       "2 [100, 150, 220, 330, 470, 680] min=35.918673160099445 max=680 "
       "min_difference_ohm=0.014385151030786858 "
       "conductors=[[1, 2, 4, 6], [1, 3, 4, 5, 6]] min_difference_percent=0.030449851780854537\n"
       "3 [47] min=47 max=47 min_difference_ohm=null conductors=null min_difference_percent=null\n"},
      {"--mode accuracy", "shunt_ohm min_supply_voltage min_analyser_accuracy suitable",
       "1 [100, 200, 400] shunt_ohm=66.667 min_supply_voltage=0.028 min_analyser_accuracy=0.748 "
       "suitable=true\n"
       "2 [100, 150, 220, 330, 470, 680] shunt_ohm=47.243 min_supply_voltage=13.136 "
       "min_analyser_accuracy=3.42 "
       "suitable=false\n"
       "3 [47] shunt_ohm=null min_supply_voltage=null min_analyser_accuracy=null suitable=null\n"},
      {"--mode tolerance", "conductors max_resistor_tolerance_percent suitable",
       "1 [100, 200, 400] conductors=[[1, 2], [1, 2, 3]] max_resistor_tolerance_percent=7.513 suitable=true\n"
       "2 [100, 150, 220, 330, 470, 680] conductors=[[2], [3, 5]] "
       "max_resistor_tolerance_percent=0 suitable=false\n"
       "3 [47] conductors=null max_resistor_tolerance_percent=null suitable=null\n"},
  };
  for (const Case& c : cases) {
    // A pipeline's status is that of its last command, so the zero expected below is the Python
    // reader's: it fails on a line that is not valid JSON or lacks one of the named keys. The
    // checker's own stderr is dropped here and is held separately after the loop.
    CheckerRun run = check(c.options + " --json " + quoted(table) + " 2>/dev/null | /usr/bin/python3 " +
                           quoted(script) + " " + c.fields);
    EXPECT_EQ(run.status, 0) << c.options << run.err;
    EXPECT_EQ(run.out, c.expected) << c.options;
  }
  // Numbers keep every digit and "." whatever the regional settings; the tolerance figures are those of the
  // lines.
  CheckerRun lines = check("--mode tolerance " + quoted(table));
  CheckerRun json = check("--mode tolerance --json " + quoted(table));
  EXPECT_EQ(json.err, "Расчеты окончены.\n");
  const std::string first = linesOf(json.out)[0];
  // Only the leading digits of the shunt are held; the closing part of the number is left open.
  EXPECT_EQ(first.find("{\"row\":1,\"values\":[100,200,400],\"mode\":\"tolerance\",\"shunt_ohm\":61.7"), 0u)
      << first;
  EXPECT_NE(first.find("\"max_analyser_error_volt\":0.08"), std::string::npos) << first;
  EXPECT_NE(lines.out.find("Наибольшая погрешность анализатора: 0,08"), std::string::npos);
}

TEST(CheckerTolerance, TableOfAllRows) {
  const fs::path out = tempDir() / "пороги.csv";
  CheckerRun run =
      check("--mode tolerance --table " + quoted(out) + " " + quoted(writeTable("rows.csv", kRows)));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = linesOf(readAll(out));
  // Three values have 2^3 − 1 = 7 connections and six have 2^6 − 1 = 63, one table line each.
  ASSERT_EQ(lines.size(), 1u + 7 + 63);  // the header, then rows 1 and 2; the row of one value has none
  EXPECT_EQ(lines[1].find("1,3,400,"), 0u) << lines[1];
  // A threshold separates a connection from the next one of its row, so the last has empty fields
  // there. The table ends its lines with CR LF, and linesOf leaves the CR on.
  EXPECT_EQ(lines[7].substr(lines[7].size() - 3), ",,\r");  // a row's last connection has no threshold
  EXPECT_EQ(lines[8].find("2,"), 0u);

  CheckerRun unwritable = check("--mode tolerance --table " + quoted(tempDir() / "нет" / "t.csv") + " " +
                                quoted(writeTable("r.csv", kRows)));
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("Не удается записать таблицу порогов"), std::string::npos) << unwritable.err;
}

// Equal connections: the lines, the JSON and the threshold table name the same two neighbours of the table.
TEST(CheckerTolerance, EqualConnectionsNamedAsTheTableListsThem) {
  // Each row holds ties that could be named in more than one way. In the second, the three pairs
  // of 1000 Ω conductors all give 500 Ω, and the first two in table order, 1 2 and 1 3, must be
  // named. In the third, conductors 1 and 2 together give 50 Ω, the same as conductor 3 alone.
  const fs::path rows = writeTable("equal.csv", "1000,1000\n1000,1000,1000\n100,100,50\n");
  struct Pair {
    const char* sets;          // as the lines in volts give them
    const char* states;        // as the lines in codes give them
    const char* conductors;    // as the JSON gives them
    const char *first, *next;  // the two table lines, in order
  };
  // The same pair in four notations: the lines in volts print a flag for each conductor, so " 0 0
  // 1" is conductor 3, whereas the lines in codes, the JSON and the table print conductor numbers.
  // A table prefix such as "3,1 2," is row 3, conductors 1 and 2.
  const Pair expected[] = {{" 1 и  0 1.", "«1» и «2».", "[[1],[2]]", "1,1,", "1,2,"},
                           {" 1 1 и  1 0 1.", "«1 2» и «1 3».", "[[1,2],[1,3]]", "2,1 2,", "2,1 3,"},
                           {" 1 1 и  0 0 1.", "«1 2» и «3».", "[[1,2],[3]]", "3,1 2,", "3,3,"}};
  for (const bool adc : {false, true}) {
    SCOPED_TRACE(adc ? "codes" : "volts");
    const std::string mode = adc ? "--mode tolerance --adc-bits 10 " : "--mode tolerance ";
    const fs::path out = tempDir() / "equal-table.csv";
    CheckerRun lines = check(mode + "--table " + quoted(out) + " " + quoted(rows));
    CheckerRun json = check(mode + "--json " + quoted(rows));
    ASSERT_EQ(lines.status, 0) << lines.err;
    const std::vector<std::string> jsonLines = linesOf(json.out);
    const std::vector<std::string> table = linesOf(readAll(out));
    // The loop below indexes these lines by row, so a wrong count has to end the test here.
    ASSERT_EQ(jsonLines.size(), 3u) << json.out;
    for (size_t r = 0; r < 3; ++r) {
      const Pair& e = expected[r];
      const std::string named =
          adc ? std::string("состояниями ") + e.states : std::string("проводников ") + e.sets;
      EXPECT_NE(lines.out.find(named), std::string::npos) << named << lines.out;
      EXPECT_NE(jsonLines[r].find(std::string("\"conductors\":") + e.conductors), std::string::npos)
          << jsonLines[r];
      // Finds the first state's line by its prefix; the next line must then be the second state,
      // which is what makes the two neighbours. The bound on at + 1 covers both a prefix that is
      // not found and one on the last line.
      size_t at = 0;
      while (at < table.size() && table[at].find(e.first) != 0) ++at;
      ASSERT_LT(at + 1, table.size()) << e.first;
      EXPECT_EQ(table[at + 1].find(e.next), 0u) << table[at + 1];
    }
  }
}

TEST(CheckerTolerance, BadOptions) {
  // The list mixes values out of range, values that are not numbers, an option without its value,
  // --table without the tolerance mode, and an unknown mode. All must end with status 2 and
  // nothing on stdout.
  for (const char* usage :
       {"--mode tolerance --resistor-tolerance 100 x.csv", "--mode tolerance --resistor-tolerance -1 x.csv",
        "--mode tolerance --shunt-tolerance abc x.csv", "--mode tolerance --supply-tolerance 1e3 x.csv",
        "--mode tolerance --analyser-error -0.1 x.csv", "--mode tolerance --shunt-value 0 x.csv",
        "--mode tolerance --table", "--table t.csv x.csv", "--mode tolerant x.csv"}) {
    CheckerRun run = check(usage);
    EXPECT_EQ(run.status, 2) << usage;
    EXPECT_TRUE(run.out.empty()) << usage;
    EXPECT_EQ(run.err.find("tarvelin-check: "), 0u) << usage << run.err;
  }
}

// With a precise class each row says which conductors need it, before its figures; JSON says it too. A row
// of equal connections suits with no class at all.
TEST(CheckerTolerance, PreciseClassLinesAndJson) {
  const fs::path table = writeTable("precise.csv", "100,200,400\n100,100,200\n");
  CheckerRun run = check("--mode tolerance --precise-tolerance 0.1 " + quoted(table));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  // The line about the precise class makes eight lines a row instead of seven, so row 2 starts at
  // index 8: its class line is index 9 and its verdict index 14.
  ASSERT_EQ(lines.size(), 16u) << run.out;
  EXPECT_EQ(lines[1], "Точные резисторы не нужны.");
  EXPECT_EQ(lines[2].find("Оптимальный шунт: "), 0u) << lines[2];
  EXPECT_EQ(lines[9], "Ряд не подходит даже с точными резисторами на всех проводниках.");
  EXPECT_EQ(lines[14], "Вывод: ряд НЕ подходит при заданных допусках.");

  CheckerRun json = check("--mode tolerance --precise-tolerance 0,1 --json " + quoted(table));
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<std::string> objects = linesOf(json.out);
  ASSERT_EQ(objects.size(), 2u) << json.out;
  // An empty list and null mean different things: [] says that the row suits without precise
  // resistors, null that it does not suit even with all of them precise.
  EXPECT_NE(objects[0].find(",\"precise_conductors\":[],\"precise_fewest\":true}"), std::string::npos)
      << objects[0];
  EXPECT_NE(objects[1].find(",\"precise_conductors\":null,\"precise_fewest\":null}"), std::string::npos)
      << objects[1];
  // Without the option the objects stay as they were.
  CheckerRun plain = check("--mode tolerance --json " + quoted(table));
  EXPECT_EQ(plain.out.find("precise"), std::string::npos) << plain.out;
}

// The tester's path: each end in its range, the ends in order, the form of a range, the tolerance mode only.
TEST(CheckerTolerance, PathOptionsStateTheirRanges) {
  struct Case {
    const char* args;
    const char* message;  // the first line of stderr after "tarvelin-check: "
  };
  // A bad end is quoted alone, as «-0,1» from -0,1..0,2, while a wrong form or reversed ends quote
  // the whole value. The values 1001 and -101 lie just outside their limits. --tempco takes a
  // single number, so 1..2 is refused there as not a number, not as a range.
  for (const Case& c : {
           Case{"--path-resistance 2000000",
                "значение --path-resistance «2000000» вне допустимого диапазона "
                "(0…1000000)"},
           Case{"--path-resistance -0,1..0,2",
                "значение --path-resistance «-0,1» вне допустимого диапазона (0…1000000)"},
           Case{"--path-resistance 0..abc", "значение --path-resistance «abc» не является числом"},
           Case{"--path-resistance 0,3..0,1",
                "значение --path-resistance «0,3..0,1»: МИН (0,3) больше МАКС (0,1)"},
           Case{"--path-resistance 0...1",
                "значение --path-resistance «0...1» нужно указать как число или МИН..МАКС"},
           Case{"--path-resistance ..1",
                "значение --path-resistance «..1» нужно указать как число или МИН..МАКС"},
           Case{"--path-resistance 1..",
                "значение --path-resistance «1..» нужно указать как число или МИН..МАКС"},
           Case{"--tempco 1001", "значение --tempco «1001» вне допустимого диапазона (0…1000)"},
           Case{"--shunt-tempco -5", "значение --shunt-tempco «-5» вне допустимого диапазона (0…1000)"},
           Case{"--tempco 1..2", "значение --tempco «1..2» не является числом"},
           Case{"--temperature -101..85",
                "значение --temperature «-101» вне допустимого диапазона (-100…200)"},
           Case{"--temperature 85..-40", "значение --temperature «85..-40»: МИН (85) больше МАКС (-40)"},
       }) {
    CheckerRun run = check(std::string("--mode tolerance ") + c.args + " x.csv");
    EXPECT_EQ(run.status, 2) << c.args;
    // Only the first line is compared, since the message may be followed by the hint about --help.
    // at() throws on an empty stderr, so a silent refusal fails the test and does not read past
    // the end.
    EXPECT_EQ(linesOf(run.err).at(0), std::string("tarvelin-check: ") + c.message) << c.args;
  }
  CheckerRun rows = check("--temperature -40..85 x.csv");
  EXPECT_EQ(rows.status, 2);
  EXPECT_EQ(linesOf(rows.err).at(0),
            "tarvelin-check: --temperature действует в режиме tolerance: укажите --mode tolerance");
}

// A path and a drift are said after the figures, before the yield; given as 0 they change no byte.
TEST(CheckerTolerance, PathAndDriftLines) {
  const std::string table = quoted(writeTable("rows.csv", "100,200,400\n"));
  CheckerRun plain = check("--mode tolerance --yield 50 " + table);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Both cases come to no effect by different ways: the first gives coefficients but no
  // temperature range, the second a range of no width at 25 °C, where even 1000 ppm/K drifts by
  // nothing. Comparing whole outputs also needs the yield to be the same in every run with the
  // same settings.
  for (const char* zero : {"--path-resistance 0 --tempco 100 --shunt-tempco 50",
                           "--path-resistance 0..0 --temperature 25..25 --tempco 1000"}) {
    EXPECT_EQ(check("--mode tolerance --yield 50 " + std::string(zero) + " " + table).out, plain.out) << zero;
    EXPECT_EQ(check("--mode tolerance --json --adc-bits 10 " + std::string(zero) + " " + table).out,
              check("--mode tolerance --json --adc-bits 10 " + table).out)
        << zero;
  }

  CheckerRun path = check(
      "--mode tolerance --yield 50 --path-resistance 0..0,2 --tempco 100 --shunt-tempco 20 "
      "--temperature -40..85 " +
      table);
  ASSERT_EQ(path.status, 0) << path.err;
  std::vector<std::string> lines = linesOf(path.out);
  // Seven lines of the row, one each for the path and the drift, and one for the yield make ten.
  // The two new lines follow the verdict at index 5 and push the yield to index 8.
  ASSERT_EQ(lines.size(), 10u) << path.out;
  EXPECT_EQ(lines[5], "Вывод: ряд ПОДХОДИТ при заданных допусках.");
  EXPECT_EQ(lines[6], "Сопротивление цепи проводника: от 0 до 0,2 Ом.");
  // The drift is the coefficient times the larger distance from 25 °C. From −40 to 85 both ends
  // are 65 K away, so 100 ppm/K gives 6500 ppm or 0.65 %, and 20 ppm/K gives 0.13 %.
  EXPECT_EQ(lines[7], "Уход от температуры: резисторы ±0,65 %, шунт ±0,13 % (от −40 до 85 °C).");
  EXPECT_EQ(lines[8].find("Доля годных тестеров: "), 0u) << lines[8];

  // One path value and a drift of the shunt alone, in codes; the temperature's farther end decides.
  CheckerRun codes = check(
      "--mode tolerance --adc-bits 12 --path-resistance 1,5 --shunt-tempco 10 "
      "--temperature 0..125 " +
      table);
  ASSERT_EQ(codes.status, 0) << codes.err;
  lines = linesOf(codes.out);
  // No yield is asked for, so there is one line fewer than above.
  ASSERT_EQ(lines.size(), 9u) << codes.out;
  EXPECT_EQ(lines[5], "Вывод: ряд ПОДХОДИТ при заданных допусках.");
  EXPECT_EQ(lines[6], "Сопротивление цепи проводника: 1,5 Ом.");
  // From 25 °C the ends are 25 K and 100 K away; the farther gives 10 ppm/K × 100 K = 0.1 %. The
  // resistors have no coefficient here and are still printed, as ±0 %.
  EXPECT_EQ(lines[7], "Уход от температуры: резисторы ±0 %, шунт ±0,1 % (от 0 до 125 °C).");

  CheckerRun json = check(
      "--mode tolerance --json --yield 50 --path-resistance 0,1..0,2 --tempco 100 "
      "--temperature -40..85 " +
      table);
  ASSERT_EQ(json.status, 0) << json.err;
  // One string fixes the order of the keys as well as their values: the path and drift fields
  // stand between the verdict and the yield. Numbers use a point here although the options were
  // given with a comma.
  EXPECT_NE(
      json.out.find(",\"suitable\":true,\"path_resistance_ohm\":[0.1,0.2],\"resistor_drift_percent\":0.65,"
                    "\"shunt_drift_percent\":0,\"temperature_celsius\":[-40,85],\"yield_percent\":"),
      std::string::npos)
      << json.out;
}

// --table, --plot and --out are checked with the other options: the table to check does not even exist.
TEST(CheckerOutputs, PathsAreCheckedBeforeAnyWork) {
  const fs::path dir = tempDir();
  // A folder with the extension .csv passes the check of the extension, so the refusal has to come
  // from the kind of the file.
  fs::create_directories(dir / "folder.csv");
  std::ofstream(dir / "read-only.xlsx") << "kept";
  fs::permissions(dir / "read-only.xlsx",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string missing = (dir / "нет").string();
  const std::string tolerance = "--mode tolerance ";
  const std::string suggest = "--suggest 3 --seconds 100 --out ";
  const std::pair<std::string, std::string> cases[] = {
      {tolerance + "--table ''", "после --table нужно имя файла"},
      {tolerance + "--table t.txt", "--table записывает таблицу порогов в файл .csv или .xlsx"},
      {tolerance + "--table '" + missing + "/t.csv'",
       "Не удается записать таблицу порогов " + missing + "/t.csv: папка не найдена"},
      {tolerance + "--table " + quoted(dir / "folder.csv"),
       "Не удается записать таблицу порогов " + (dir / "folder.csv").string() + ": это не обычный файл"},
      {tolerance + "--table " + quoted(dir / "read-only.xlsx"), "Не удается записать таблицу порогов " +
                                                                    (dir / "read-only.xlsx").string() +
                                                                    ": файл только для чтения"},
      {tolerance + "--plot ''", "после --plot нужно имя файла"},
      {tolerance + "--plot '" + missing + "/d.svg'",
       "Не удалось записать файл " + missing + "/d.svg: папка не найдена"},
      {suggest + "''", "после --out нужно имя файла"},
      {suggest + "r.txt", "--out записывает ряды в файл .csv или .xlsx"},
      {suggest + "'" + missing + "/r.xlsx'",
       "Не удается записать таблицу рядов " + missing + "/r.xlsx: папка не найдена"},
  };
  for (const auto& [args, message] : cases) {
    // Cases with --suggest search for rows and take no table; the others get the name of a table
    // that does not exist. Were the table opened before the output path was checked, stderr would
    // report the table and the comparison below would fail.
    const bool search = args.find("--suggest") == 0;
    CheckerRun run = check(args + (search ? "" : " " + quoted(dir / "нет такой таблицы.csv")));
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_TRUE(run.out.empty()) << args;
    EXPECT_EQ(run.err, "tarvelin-check: " + message + "\nПодробнее: tarvelin-check --help\n") << args;
  }
  // A refusal must leave nothing behind: the read-only file keeps its text, and the missing folder
  // is not created on the way.
  EXPECT_EQ(readAll(dir / "read-only.xlsx"), "kept");
  EXPECT_FALSE(fs::exists(dir / "нет"));
}

// No output replaces a file the command reads: not by the input's own name, nor through a link or another
// name of the same file (a link named as a chart or a header, a hard link).
TEST(CheckerOutputs, AnInputIsNeverWritten) {
  const fs::path table = writeTable("checked.csv", "100,200,400\n");
  const fs::path stock = writeTable("stock.csv", "100\n220\n470\n1000\n");
  const fs::path dir = tempDir();
  // Makes another name for an input and returns it quoted for the shell. A symbolic link can be
  // resolved to its target's path, but a hard link is a second name of equal standing, so only
  // comparing the identity of the files finds it.
  auto link = [&](const fs::path& to, const std::string& name, bool hard) {
    if (hard)
      fs::create_hard_link(to, dir / name);
    else
      fs::create_symlink(to, dir / name);
    return quoted(dir / name);
  };
  const std::string help = "\nПодробнее: tarvelin-check --help\n";
  // The message names the input by its own path, not by the link that was given, so the expected
  // text is the same for all names of the table.
  auto checked = [&](const std::string& option) {
    return "tarvelin-check: " + option + " указывает на проверяемую таблицу «" + table.string() +
           "»: она не перезаписывается, укажите другой файл" + help;
  };
  const std::string stockMessage = "tarvelin-check: --out указывает на файл номиналов --stock «" +
                                   stock.string() + "»: он не перезаписывается, укажите другой файл" + help;
  const std::string tolerance = "--mode tolerance ", of = " " + quoted(table);
  const std::string search = "--suggest 3 --range 100..1000 --stock " + quoted(stock) + " --out ";
  // The links are created while this list is built, so all exist before the first run, and each
  // needs a name of its own. chart.svg and codes.h carry the extensions their options expect, so
  // the refusal comes from the file behind the name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {tolerance + "--table " + quoted(table) + of, checked("--table")},
      {tolerance + "--table " + link(table, "link.csv", false) + of, checked("--table")},
      {tolerance + "--table " + link(table, "hard.csv", true) + of, checked("--table")},
      {tolerance + "--plot " + link(table, "chart.svg", false) + of, checked("--plot")},
      {tolerance + "--adc-bits 10 --firmware " + link(table, "codes.h", false) + of, checked("--firmware")},
      {search + quoted(stock), stockMessage},
      {search + link(stock, "stock-link.csv", false), stockMessage},
      {search + link(stock, "stock-hard.csv", true), stockMessage},
  };
  for (const auto& [args, message] : cases) {
    CheckerRun run = check(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_TRUE(run.out.empty()) << args;
    EXPECT_EQ(run.err, message) << args;
  }
  // The contents are read after all the runs, so a write through any of the names would show here.
  EXPECT_EQ(readAll(table), "100,200,400\n");
  EXPECT_EQ(readAll(stock), "100\n220\n470\n1000\n");
}

// Memory that runs out while an output is made after a finished run: the memory status, the old file kept
// and no temporary file left (not an abort).
TEST(CheckerOutputs, MemoryRunningOutWhileWritingKeepsTheOldFile) {
  if (tarvelin::testing::kAddressSanitizer) GTEST_SKIP() << tarvelin::testing::kNeedsPlainMemory;
  std::string row = "1";
  for (int i = 2; i <= 26; ++i) row += "," + std::to_string(i);
  const fs::path table = writeTable("n26.csv", row + "\n");
  const std::pair<const char*, const char*> outputs[] = {
      {"--table", "t.csv"}, {"--table", "t.xlsx"}, {"--adc-bits 20 --force --firmware", "t.h"}};
  for (const auto& [option, name] : outputs) {
    // Each output gets a folder of its own, so that the count of entries at the end of the loop
    // can prove that no temporary file is left.
    const fs::path dir = tempDir() / name;
    fs::create_directories(dir);
    std::ofstream(dir / name) << "old";
    // Room for the run (its lines come out whole) but not for the 2^26 rows of the output.
    const CheckerRun run = check("--threads 2 --mode tolerance " + std::string(option) + " " +
                                     quoted(dir / name) + " " + quoted(table),
                                 "ru_RU.UTF-8", "ulimit -v 2000000; ");
    // Status 3 together with the verdict on stdout places the failure after the calculation: the
    // results were printed, and only the making of the output ran out of memory.
    EXPECT_EQ(run.status, 3) << name << run.err;
    EXPECT_NE(run.out.find("Вывод: ряд"), std::string::npos) << name;
    EXPECT_NE(run.err.find("Произошло переполнение памяти."), std::string::npos) << name << run.err;
    EXPECT_EQ(readAll(dir / name), "old") << name;
    // Directory iteration also returns names that begin with a dot, so a hidden temporary file
    // would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << name;
  }
}

// Ctrl-C or SIGTERM while the table of a long row is written: the run stops with 130, the old file stays and
// the temporary file goes.
TEST(CheckerOutputs, InterruptWhileWritingTheTableKeepsTheOldFile) {
  std::string row = "100";
  // Each value is 1.93 times the one before, 100, 193, 372 and so on. Twenty of them have 2^20 − 1
  // = 1048575 connections, which with the header line just fill the 1048576 rows an .xlsx sheet
  // can hold.
  for (int i = 1; i < 20; ++i)
    row += "," + std::to_string(std::lround(100 * std::pow(1.93, i)));  // no locale in integers
  const fs::path table = writeTable("long.csv", row + "\n");
  for (const char* signal : {"TERM", "INT"}) {
    for (const char* name : {"old.xlsx", "old.csv"}) {
      const fs::path dir = tempDir() / (std::string(signal) + name);
      fs::create_directories(dir);
      std::ofstream(dir / name) << "old";
      // The shell polls for a hidden .tmp file in the folder, the sign that writing has begun, and
      // only then sends the signal. The pattern stands outside the quotes so that the shell
      // expands it. After 3000 tries, at least 15 seconds, it signals anyway, so the test cannot
      // hang in this loop.
      const std::string command = "LANG=ru_RU.UTF-8 '" TARVELIN_CHECK_EXE "' --mode tolerance --table " +
                                  quoted(dir / name) + " " + quoted(table) + " >/dev/null 2>" +
                                  quoted(dir / "err.txt") + " & pid=$!; i=0; while ! ls " + quoted(dir) +
                                  "/.*.tmp >/dev/null 2>&1 && [ $i -lt 3000 ]; do "
                                  "i=$((i+1)); sleep 0.005; done; kill -" +
                                  signal + " $pid; wait $pid";
      const int raw = std::system(command.c_str());
      // Both signals must give 130. A process killed outright by SIGTERM would be reported by wait
      // as 128 + 15 = 143, so this shows that the program caught the signal and ended by itself.
      EXPECT_EQ(WEXITSTATUS(raw), 130) << signal << " " << name;
      EXPECT_EQ(readAll(dir / "err.txt"), "Расчеты остановлены.\n") << signal << " " << name;
      EXPECT_EQ(readAll(dir / name), "old") << signal << " " << name;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "old and err.txt";
    }
  }
}

// Ctrl-C while the chart or the header of a long row is made, after the run's lines: the same stop, with the
// old file kept and no temporary file left.
TEST(CheckerOutputs, InterruptWhileMakingTheChartOrTheHeaderKeepsTheOldFile) {
  // The same 1.93 steps for n values; 22 and 23 of them have about 4.2 and 8.4 million
  // connections, so that making the output lasts long enough for the signal to arrive during it.
  auto row = [](int n) {
    std::string text = "100";
    for (int i = 1; i < n; ++i) text += "," + std::to_string(std::lround(100 * std::pow(1.93, i)));
    return text + "\n";
  };
  const fs::path chartRow = writeTable("n22.csv", row(22));
  const fs::path headerRow = writeTable("n23.csv", row(23));
  struct Case {
    std::string options;
    const char* name;
    fs::path table;
  };
  for (const Case& c : {Case{"--plot-size 8192x8192 --plot", "old.png", chartRow},
                        Case{"--adc-bits 32 --force --firmware", "old.h", headerRow}}) {
    const fs::path dir = tempDir() / c.name;
    fs::create_directories(dir);
    std::ofstream(dir / c.name) << "old";
    // The row's lines end with "." once the run is done and the outputs are being made.
    const std::string command =
        "LANG=ru_RU.UTF-8 '" TARVELIN_CHECK_EXE "' --mode tolerance " + c.options + " " +
        quoted(dir / c.name) + " " + quoted(c.table) + " >" + quoted(dir / "out.txt") + " 2>" +
        quoted(dir / "err.txt") + " & pid=$!; i=0; while ! grep -qx '[.]' " + quoted(dir / "out.txt") +
        " && [ $i -lt 3000 ]; do i=$((i+1)); sleep 0.005; done; kill -INT $pid; wait $pid";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 130) << c.name;
    EXPECT_EQ(readAll(dir / "err.txt"), "Расчеты остановлены.\n") << c.name;
    EXPECT_EQ(readAll(dir / c.name), "old") << c.name;
    // The redirected stdout and stderr lie in the same folder as the old file, hence three
    // entries; a fourth would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "old, out and err";
  }
}

}  // namespace
