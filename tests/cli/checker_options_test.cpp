// The checker's numeric options: every refusal states the range the option really takes, and values inside
// it are taken.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "support/checker_run.h"

namespace {

using namespace tarvelin::checker;

TEST(CheckerOptions, RefusalsStateTheRealRange) {
  struct Case {
    const char* args;
    const char* message;  // the first line of stderr after "tarvelin-check: "
  };
  // Several ends depend on another option. With --resistor-tolerance 2 the precise class must stay
  // below 2, while without that option the stated end is 1. In the same way --analyser-error is
  // bounded by 12 when --voltage 12 is given and by 5 when it is not.
  for (const Case& c : {
           Case{"--voltage 0 x.csv", "значение --voltage «0» вне допустимого диапазона (больше 0)"},
           Case{"--shunt-accuracy 14 x.csv",
                "значение --shunt-accuracy «14» вне допустимого диапазона (0…13)"},
           Case{"--threads 0 x.csv", "значение --threads «0» вне допустимого диапазона (1…256)"},
           Case{"--threads 1.5 x.csv", "значение --threads «1.5» не является целым числом"},
           Case{"--shunt-accuracy 3.5 x.csv", "значение --shunt-accuracy «3.5» не является целым числом"},
           Case{"--analyser-accuracy 2,5 x.csv",
                "значение --analyser-accuracy «2,5» не является целым числом"},
           // A number beyond every double is out of range, and that range has an end.
           Case{"--threads 1e400 x.csv", "значение --threads «1e400» вне допустимого диапазона (1…256)"},
           Case{"--voltage 1e400 x.csv",
                "значение --voltage «1e400» вне допустимого диапазона (больше 0 и не "
                "больше 1,79769313486232E+308)"},
           Case{"--mode tolerance --resistor-tolerance 1e400 x.csv",
                "значение --resistor-tolerance «1e400» вне допустимого диапазона (числа не больше "
                "1,79769313486232E+308 по величине)"},
           Case{"--threads 1e4x x.csv", "значение --threads «1e4x» не является числом"},
           // The precise class lies below the resistor tolerance, whichever option comes first.
           Case{"--mode tolerance --precise-tolerance 2 --resistor-tolerance 2 x.csv",
                "значение --precise-tolerance «2» вне допустимого диапазона (0…2 без 2: меньше "
                "--resistor-tolerance)"},
           Case{"--mode tolerance --precise-tolerance 1 x.csv",
                "значение --precise-tolerance «1» вне допустимого диапазона (0…1 без 1: меньше "
                "--resistor-tolerance)"},
           Case{"--mode tolerance --precise-tolerance -0.1 x.csv",
                "значение --precise-tolerance «-0.1» вне допустимого диапазона (0…1 без 1: меньше "
                "--resistor-tolerance)"},
           Case{"--mode tolerance --precise-tolerance точно x.csv",
                "значение --precise-tolerance «точно» не является числом"},
           Case{"--suggest 3 --range 100...1000", "диапазон «100...1000» нужно указать как МИН..МАКС"},
           Case{"--suggest 3 --range 100..1000..5", "диапазон «100..1000..5» нужно указать как МИН..МАКС"},
           Case{"--mode tolerance --analyser-error -0,1 x.csv",
                "значение --analyser-error «-0,1» вне допустимого диапазона (0 и больше)"},
           // Below the supply voltage, whether --voltage comes before or after it.
           Case{"--mode tolerance --analyser-error 5 x.csv",
                "значение --analyser-error «5» вне допустимого диапазона (0…5 без 5)"},
           Case{"--mode tolerance --analyser-error 13 --voltage 12 x.csv",
                "значение --analyser-error «13» вне допустимого диапазона (0…12 без 12)"},
           Case{"--suggest 3 --analyser-error 12 --voltage 12",
                "значение --analyser-error «12» вне допустимого диапазона (0…12 без 12)"},
           Case{"--mode tolerance --shunt-value 0 x.csv",
                "значение --shunt-value «0» вне допустимого диапазона (больше 0)"},
           Case{"--mode tolerance --resistor-tolerance 100 x.csv",
                "значение --resistor-tolerance «100» должно быть меньше 100"},
           Case{"--mode tolerance --shunt-tolerance 101 x.csv",
                "значение --shunt-tolerance «101» вне допустимого диапазона (0…100 без 100)"},
           Case{"--suggest 3 --seconds 1e12",
                "значение --seconds «1e12» вне допустимого диапазона (больше 0 и не больше 1000000)"},
           Case{"--suggest 3 --seconds 0",
                "значение --seconds «0» вне допустимого диапазона (больше 0 и не больше 1000000)"},
           Case{"--suggest 3 --range 0..1000", "значение --range «0» вне допустимого диапазона (больше 0)"},
           Case{"--suggest 31", "значение --suggest «31» вне допустимого диапазона (2…30)"},
           Case{"--suggest 0", "значение --suggest «0» вне допустимого диапазона (2…30)"},
           Case{"--suggest 1",
                "число проводников должно быть от 2 до 30: одно сопротивление не с чем сравнивать"},
           Case{"--suggest 3 --count 1001", "значение --count «1001» вне допустимого диапазона (1…1000)"},
       }) {
    CheckerRun run = check(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    // Only the first line is compared, but as a whole, prefix included; anything printed after it
    // is free to change. at(0) throws on an empty list, so a run with silent stderr fails the test
    // instead of reading past the end.
    EXPECT_EQ(linesOf(run.err).at(0), std::string("tarvelin-check: ") + c.message) << c.args;
  }
}

// Values above the old internal limit of 1e300 lie inside the stated ranges and are taken.
TEST(CheckerOptions, ValuesWithoutAnUpperLimitAreTaken) {
  const fs::path table = writeTable("rows.csv", "100,200,400\n");
  // Each set respects the limits that still apply: 1e301 for --analyser-error is below its
  // --voltage of 1e302. In the last set, dividing the voltage by the shunt gives 1e301 / 1e-290 =
  // 1e591, which no double can hold, yet the run has to succeed.
  for (const char* args : {"--voltage 1e301", "--mode tolerance --voltage 1e302 --analyser-error 1e301",
                           "--mode tolerance --voltage 1e301 --shunt-value 1e-290"}) {
    CheckerRun run = check(std::string(args) + " " + quoted(table));
    EXPECT_EQ(run.status, 0) << args << run.err;
    // Status 0 alone would not show that the row was processed, so its line in the output is
    // looked for too.
    EXPECT_NE(run.out.find("Строка №1: 100 200 400."), std::string::npos) << args;
  }
  // The search takes the same large magnitudes through --range, whose upper end also passes 1e300.
  CheckerRun search = check("--suggest 2 --series E6 --range 1e290..1e301 --seconds 20");
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find("Подобранный ряд №1"), std::string::npos) << search.out;
}

// Both commands take --threads, and both parts of the help list it.
TEST(CheckerOptions, HelpListsThreadsForBothCommands) {
  CheckerRun help = check("--help");
  ASSERT_EQ(help.status, 0);
  // This heading splits the help in two: what stands before it belongs to the check, what follows
  // to the search.
  const size_t search = help.out.find("Подбор ряда:");
  ASSERT_NE(search, std::string::npos);
  // The first occurrence must precede the heading. If there is none, find returns npos, the
  // largest size_t, and the comparison fails as it should.
  EXPECT_LT(help.out.find("  --threads N"), search);
  EXPECT_NE(help.out.find("  --threads N", search), std::string::npos);
}

// The window's users read the help file only, the checker's users docs/checker.md: every option the checker's
// --help names (the check's and the search's) is described in both, and every field its JSON objects carry in
// the checker's manual.
TEST(CheckerOptions, EveryOptionAndJsonFieldIsInTheManuals) {
  CheckerRun help = check("--help");
  ASSERT_EQ(help.status, 0);
  const std::string helpFile = readAll(fs::path(TARVELIN_SOURCE_DIR) / "help" / "Справка.txt");
  const std::string manual = readAll(fs::path(TARVELIN_SOURCE_DIR) / "docs" / "checker.md");
  ASSERT_FALSE(helpFile.empty());
  ASSERT_FALSE(manual.empty());
  // A set, because an option such as --threads is listed in both parts of the help and needs
  // looking up only once.
  std::set<std::string> options;
  // Collects option names straight from the help text, so a new option is covered without editing
  // this test. From "  --threads N" the scan takes "--threads", stopping at the space.
  for (size_t at = help.out.find("--"); at != std::string::npos; at = help.out.find("--", at + 2)) {
    size_t end = at + 2;
    // The help contains Cyrillic text, whose UTF-8 bytes are negative where char is signed;
    // islower is undefined for such values without the cast.
    while (end < help.out.size() &&
           (std::islower(static_cast<unsigned char>(help.out[end])) || help.out[end] == '-'))
      ++end;
    // Two dashes with no name after them are not an option.
    if (end > at + 2) options.insert(help.out.substr(at, end - at));
  }
  // Guards the loop below, which would pass without checking anything if the scan found no names.
  EXPECT_GT(options.size(), 30u);
  for (const std::string& option : options) {
    EXPECT_NE(helpFile.find(option), std::string::npos) << option << " is not in the help file";
    EXPECT_NE(manual.find(option), std::string::npos) << option << " is not in docs/checker.md";
  }

  // The keys of every kind of object: each mode, the ADC with a standard shunt and the yield, the search.
  const fs::path rows = writeTable("rows.csv", "100,200,400\n47\n");
  std::set<std::string> keys;
  // Different modes and options print different fields, so the keys are gathered over all these
  // runs; a field that appears only under another option needs a run of its own here. The last
  // element is wrapped in std::string because the elements of the list must share one type.
  for (const std::string& args :
       {"--json " + quoted(rows), "--json --mode accuracy " + quoted(rows),
        "--json --mode tolerance --yield 100 " + quoted(rows),
        "--json --mode tolerance --precise-tolerance 0.1 " + quoted(rows),
        "--json --mode tolerance --adc-bits 10 --shunt-series E24 --yield 100 " + quoted(rows),
        "--json --mode tolerance --path-resistance 0..1 --tempco 50 --temperature -20..60 " + quoted(rows),
        "--json --mode tolerance --adc-bits 10 --yield 100 --firmware-bands " + quoted(rows),
        std::string("--json --suggest 3 --series E6 --range 100..1000 --count 1 --seconds 1")}) {
    CheckerRun run = check(args);
    ASSERT_EQ(run.status, 0) << args << ": " << run.err;
    // Walks the output one quoted string at a time, from opening to closing quote. In "a":"b", the
    // string a is followed by a colon and is kept as a key, while b is a value and is dropped. The
    // pairing relies on strings that contain no escaped quotes, and the key test on a colon
    // directly after the closing quote.
    for (size_t at = run.out.find("\""); at != std::string::npos; at = run.out.find("\"", at + 1)) {
      const size_t end = run.out.find("\"", at + 1);
      if (end == std::string::npos) break;
      if (end + 1 < run.out.size() && run.out[end + 1] == ':')
        keys.insert(run.out.substr(at + 1, end - at - 1));
      // Moves past the closing quote; otherwise it would be taken for the next opening one and the
      // text between strings would be read as strings.
      at = end;
    }
  }
  // As with the options, too few keys means the scan failed, not that the manual is complete.
  EXPECT_GT(keys.size(), 20u);
  for (const std::string& key : keys)
    EXPECT_NE(manual.find("`" + key + "`"), std::string::npos) << key << " is not in docs/checker.md";
}

}  // namespace
