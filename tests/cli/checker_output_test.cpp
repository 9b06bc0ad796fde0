// tarvelin-check with a stdout that takes nothing: on a full disk or closed, every command says so and
// exits 2 instead of reporting a finished run.
#include <gtest/gtest.h>

#include "support/checker_run.h"

namespace {

using namespace tarvelin::checker;

// Runs the checker with stdout redirected by `redirect` ("> /dev/full", ">&-"); returns the status, stderr
// in `err`.
int checkWithStdout(const std::string& args, const std::string& redirect, std::string& err) {
  const fs::path errFile = tempDir() / "err.txt";
  const std::string command = "env -u LC_ALL -u LC_NUMERIC LANG=ru_RU.UTF-8 '" TARVELIN_CHECK_EXE "' " +
                              args + " " + redirect + " 2>'" + errFile.string() + "'";
  const int raw = std::system(command.c_str());
  err = readAll(errFile);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(CheckerOutput, StdoutThatTakesNothingIsAFailure) {
  // Lines of more than one buffer (the first write fails) and of a few lines (the final flush fails).
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "100,200,300,400,500,600\n";
  const std::string big = quoted(writeTable("big.csv", many));
  const std::string small = quoted(writeTable("small.csv", "100,200,400\n"));
  struct Redirect {
    const char* shell;
    const char* cause;
  };
  for (const Redirect& r : {Redirect{">/dev/full", "нет места на диске"},
                            Redirect{">&-", "он закрыт или открыт только для чтения"},
                            Redirect{"1</dev/null", "он закрыт или открыт только для чтения"}}) {
    for (const std::string& args :
         {std::string("--help"), std::string("--version"), big, small, "--json " + big, "--json " + small,
          "--mode accuracy " + big, "--mode tolerance " + small,
          std::string("--suggest 3 --series E6 --range 100..1000"),
          std::string("--suggest 3 --series E6 --range 100..1000 --json")}) {
      std::string err;
      EXPECT_EQ(checkWithStdout(args, r.shell, err), 2) << args << " " << r.shell;
      EXPECT_EQ(err, std::string("tarvelin-check: не удалось записать стандартный вывод (stdout): ") +
                         r.cause + "\n")
          << args << " " << r.shell;
    }
  }
}

// Lines that cannot be written end the run at once: the run does not get to the table it would write
// after the last row.
TEST(CheckerOutput, FailedStdoutStopsTheRun) {
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "100,200,300,400,500,600\n";
  const fs::path table = tempDir() / "t.csv";
  std::string err;
  EXPECT_EQ(checkWithStdout(
                "--mode tolerance --table " + quoted(table) + " " + quoted(writeTable("rows.csv", many)),
                ">/dev/full", err),
            2);
  EXPECT_NE(err.find("нет места на диске"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(table));
}

}  // namespace
