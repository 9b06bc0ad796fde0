// tarvelin-check end to end: lines on stdout, messages and status on stderr, exit statuses.
#include <gtest/gtest.h>

#include "support/checker_run.h"
#include "support/sanitizer.h"
#include "support/test_locale.h"

namespace {

using namespace tarvelin::checker;

// Runs the checker on small tables and holds its exit status, stdout and stderr against expected
// Russian texts. The tests write a table, pass its quoted path and the options to check() and read
// back the result; the interrupt test builds its own shell command, since it must signal the
// process while it works. Across the tests 0 is a finished run, 1 a bad value in a row, 2 bad
// options or an unopenable table, 3 overflow or lack of memory and 130 an interrupt. In the first
// test 100 and 300 Ω in parallel give 75, 100 and 200 give 66.67: 8.33 Ω apart, 11.11 % of the
// larger.
TEST(Checker, CheckRowsExample) {
  CheckerRun run = check(quoted(writeTable("example.csv", "100,200,300\r\n")));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Строка №1: 100 200 300.\n"
            "Параллельные соединения (в омах): минимальное - 54,5454545454545, максимальное - 300.\n"
            "Минимальная разница сопротивлений (в омах): 8,33333333333333.\n"
            "Соединения проводников с минимальной разницей:  1 0 1 и  1 1.\n"
            "Минимальная разница сопротивлений (в %): 11,1111111111111.\n"
            ".\n");
  EXPECT_EQ(run.err, "Расчеты окончены.\n");
}

TEST(Checker, AccuracyModeAndGoodOnly) {
  fs::path table = writeTable("accuracy.csv", "100,200,300\n100,150,220,330,470,680\n");
  CheckerRun all = check("--mode accuracy " + quoted(table));
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("Минимальное напряжение для достижения выставленной точности: 0,036В.\n"
                         "Минимальная точность для достижения выставленного напряжения: 0,857зн.\n"
                         "Вывод: заданные параметры ПОДХОДЯТ для использования.\n"),
            std::string::npos);
  EXPECT_NE(all.out.find("13,136В."), std::string::npos);
  EXPECT_NE(all.out.find("Вывод: заданные параметры НЕ подходят для использования."), std::string::npos);
  CheckerRun good = check("--mode accuracy --good-only " + quoted(table));
  // The second row needs 13,136 V and so does not suit; --good-only leaves out its whole block,
  // while the output still closes with a row end.
  EXPECT_EQ(good.out.find("Строка №2"), std::string::npos);
  EXPECT_EQ(good.out.substr(good.out.size() - 2), ".\n");
}

TEST(Checker, RegionalSeparatorFollowsTheEnvironment) {
  // The table holds a decimal point in both runs; only the printed separator changes with the
  // locale, so reading a file does not depend on it.
  fs::path table = writeTable("point.csv", "4.7,10\n");
  EXPECT_NE(check(quoted(table), "C.UTF-8").out.find("Строка №1: 4.7 10."), std::string::npos);
  EXPECT_NE(check(quoted(table)).out.find("Строка №1: 4,7 10."), std::string::npos);
}

TEST(Checker, ExitStatuses) {
  // The zero stands in the second row, so the first row's results must already be on stdout and
  // stay there; the second prints nothing but its error.
  CheckerRun bad = check(quoted(writeTable("bad.csv", "100,200\n100,0\n")));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Строка №1"), std::string::npos);
  EXPECT_EQ(bad.out.find("Строка №2"), std::string::npos);
  EXPECT_EQ(bad.err,
            "Ошибка: в строке 2 стоблце 2 указано не положительное число. Операция прервана, результаты на "
            "экране.\n"
            "Расчеты окончены.\n");

  // A table that cannot be opened: the file and the cause, in the checker's words.
  const fs::path folder = tempDir() / "папка.csv";
  fs::create_directories(folder);
  for (const auto& [table, cause] : {std::pair{tempDir() / "нет такого.csv", "файл не найден"},
                                     std::pair{folder, "это не обычный файл"}}) {
    CheckerRun missing = check(quoted(table));
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ(missing.err,
              "tarvelin-check: Не удается открыть файл «" + table.string() + "»: " + cause + "\n");
  }

  std::string longRow = "1";
  // The row gets 32 values, which would mean 2^32 − 1 connections; the run must refuse it with
  // status 3 rather than wrap a count.
  for (int i = 2; i <= 32; ++i) longRow += "," + std::to_string(i);
  CheckerRun overflow = check(quoted(writeTable("long.csv", longRow + "\n")));
  EXPECT_EQ(overflow.status, 3);
  EXPECT_NE(overflow.err.find("№6, 'Переполнение'"), std::string::npos);

  for (const char* usage : {"", "--mode fast x.csv", "--voltage 0 x.csv", "--shunt-accuracy 14 x.csv",
                            "--analyser-accuracy abc x.csv", "--bogus x.csv"}) {
    CheckerRun run = check(usage);
    EXPECT_EQ(run.status, 2) << usage;
    EXPECT_TRUE(run.out.empty()) << usage;
  }
  // Help ends with status 0 although no table is named.
  EXPECT_EQ(check("--voltage 4,5 --help").status, 0);
}

TEST(Checker, TooSmallAddressSpaceIsTheMemoryStatus) {
  if (tarvelin::testing::kAddressSanitizer) GTEST_SKIP() << tarvelin::testing::kNeedsPlainMemory;
  // An address space too small for the table of 26 values: the allocation fails and the run says so.
  std::string big = "1";
  // 26 values have 2^26, about 67 million, subsets: at eight bytes each that is 512 MiB, beyond
  // the 400000 KiB that ulimit allows.
  for (int i = 2; i <= 26; ++i) big += "," + std::to_string(i);
  CheckerRun memory = check(quoted(writeTable("big.csv", big + "\n")), "ru_RU.UTF-8", "ulimit -v 400000; ");
  EXPECT_EQ(memory.status, 3);
  EXPECT_NE(memory.err.find("Произошло переполнение памяти."), std::string::npos);
}

TEST(Checker, InterruptStopsTheRun) {
  // Rows that take seconds on one thread, so the interrupt comes in the middle of the run.
  std::string row = "1";
  for (int i = 2; i <= 22; ++i) row += "," + tarvelin::testing::cText(100 + i * 7.25);
  std::string rows;
  for (int i = 0; i < 40; ++i) rows += row + "\n";
  fs::path table = writeTable("interrupt.csv", "100,200\n" + rows);
  fs::path out = tempDir() / "int_out.txt";
  fs::path err = tempDir() / "int_err.txt";
  // The shell's last command is wait, so its status is the checker's. A shell without job control
  // starts background commands with SIGINT ignored, so the run stops only because the program sets
  // its own handling of the signal.
  std::string command = "LANG=ru_RU.UTF-8 '" TARVELIN_CHECK_EXE "' --threads 1 --mode accuracy " +
                        quoted(table) + " >'" + out.string() + "' 2>'" + err.string() +
                        "' & pid=$!; sleep 1; kill -INT $pid; wait $pid";
  int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  EXPECT_NE(readAll(out).find("Строка №2"), std::string::npos);
  EXPECT_EQ(readAll(err), "Расчеты остановлены.\n");
}

}  // namespace
