// Entered settings resolved, with each front end's words for a field that does not do.
#include "session/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvelin {
namespace {

// Fills in the two names that the window cases of the next two tests quote or could quote. Every
// other field keeps the name a default FieldNames holds, so a window case that checks the message
// of another field has to set that name first, as the precise class test does.
FieldNames windowNames() {
  FieldNames names;
  names.style = FieldNames::Style::kWindow;
  names.resistorTolerance = "Допуск резисторов, %";
  names.analyserError = "Погрешность анализатора, В";
  return names;
}

TEST(Settings, ResolvedValuesHaveNoMarkers) {
  EnteredSettings entered;
  entered.mode = Mode::kTolerance;
  // A count of decimal places, not volts. With no analyser error entered, the error becomes one
  // step of the last place: two places give 0.01.
  entered.analyserAccuracy = 2;
  entered.supplyVoltage = 12;
  // Tolerances are entered in percent and kept as fractions: "0,5" is read as 0.5 and becomes
  // 0.005. The comma is accepted as the decimal sign.
  entered.tolerance.resistorTolerance = "0,5";
  Resolution resolution = resolveSettings(entered, FieldNames{});
  ASSERT_TRUE(std::holds_alternative<RunSettings>(resolution));
  const RunSettings& s = std::get<RunSettings>(resolution);
  EXPECT_DOUBLE_EQ(s.tolerance.resistorTolerance, 0.005);
  EXPECT_DOUBLE_EQ(s.tolerance.shuntTolerance, 0.001);
  EXPECT_DOUBLE_EQ(s.tolerance.analyserError, 0.01) << "one step of two places";
  // The supply voltage is entered once, for the whole run, and has to reach the tolerance settings
  // as well.
  EXPECT_EQ(s.tolerance.supplyVoltage, 12);
  EXPECT_FALSE(s.tolerance.fixedShunt);
  // The shunt and the analyser error are plain quantities, so neither is divided by 100 as the
  // tolerances are. The entered 0.002 also replaces the 0.01 derived from the two places.
  entered.tolerance.fixedShunt = "47";
  entered.tolerance.analyserError = "0.002";
  // std::get throws when the resolution holds a problem, so an unexpected refusal fails the test
  // here instead of leaving settings to compare.
  const RunSettings fixed = std::get<RunSettings>(resolveSettings(entered, FieldNames{}));
  EXPECT_EQ(fixed.tolerance.fixedShunt, 47);
  EXPECT_EQ(fixed.tolerance.analyserError, 0.002);
  // Outside the tolerance mode its entries are not read.
  entered.mode = Mode::kAccuracy;
  entered.tolerance.resistorTolerance = "abc";
  // In the tolerance mode "abc" would be refused as not a number. That it resolves here shows the
  // mode decides before the text is parsed.
  EXPECT_TRUE(std::holds_alternative<RunSettings>(resolveSettings(entered, FieldNames{})));
}

TEST(Settings, EachFrontEndKeepsItsMessages) {
  struct Case {
    FieldNames names;
    SettingsField field;
    std::string text;
    // The upper limit of the analyser error, when known. With 5 V the text "5" is refused, since
    // the limit itself is excluded; with no voltage only the lower limit of 0 holds, and "7"
    // resolves.
    std::optional<double> voltage;
    std::string message;  // empty: resolves
  };
  // A default FieldNames is the checker's: its style, and its option names such as
  // --resistor-tolerance.
  const FieldNames checker;
  // Whole messages are compared, so a change of wording in either front end shows up here. The
  // window quotes the text without its outer spaces (" 100 " appears as 100) and puts only a text
  // that is not a number in «». Its blank analyser error resolves instead of being reported as no
  // number.
  const Case cases[] = {
      {checker,
       SettingsField::kResistorTolerance,
       "x",
       {},
       "значение --resistor-tolerance «x» не является числом"},
      {checker,
       SettingsField::kShuntTolerance,
       "100",
       {},
       "значение --shunt-tolerance «100» должно быть меньше 100"},
      {checker,
       SettingsField::kSupplyTolerance,
       "-1",
       {},
       "значение --supply-tolerance «-1» вне допустимого диапазона (0…100 без 100)"},
      {checker, SettingsField::kResistorTolerance, "99,95", {}, ""},
      {checker,
       SettingsField::kAnalyserError,
       "-0.1",
       {},
       "значение --analyser-error «-0.1» вне допустимого диапазона (0 и больше)"},
      {checker, SettingsField::kAnalyserError, "7", {}, ""},
      {checker, SettingsField::kAnalyserError, "5", 5,
       "значение --analyser-error «5» вне допустимого диапазона (0…5 без 5)"},
      {checker,
       SettingsField::kFixedShunt,
       "0",
       {},
       "значение --shunt-value «0» вне допустимого диапазона (больше 0)"},
      {windowNames(),
       SettingsField::kResistorTolerance,
       " 100 ",
       {},
       "Значение поля «Допуск резисторов, %» (100) вне допустимого диапазона: от 0 и меньше 100."},
      {windowNames(),
       SettingsField::kResistorTolerance,
       "1.5.",
       {},
       "Значение поля «Допуск резисторов, %» («1.5.») не является числом. Введите число от 0 и меньше 100; "
       "дробную часть можно отделить запятой или точкой."},
      {windowNames(), SettingsField::kAnalyserError, "5", 5,
       "Значение поля «Погрешность анализатора, В» (5) вне допустимого диапазона: от 0 и меньше напряжения "
       "источника питания (5 В)."},
      {windowNames(), SettingsField::kAnalyserError, "7", {}, ""},
      {windowNames(), SettingsField::kAnalyserError, "  ", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The final "," does not restrict what is read: the tables pass it with both "99,95" and
    // "99.95", and both are taken.
    const FieldResolution r = resolveField(c.field, c.text, c.names, c.voltage, ",");
    if (c.message.empty()) {
      // Checks only that the text resolves. The next test compares the numbers the two front ends
      // get.
      EXPECT_TRUE(std::holds_alternative<std::optional<double>>(r));
    } else {
      // Stops the test at the first case that resolves unexpectedly, because std::get on the next
      // line would throw without saying what went wrong.
      ASSERT_TRUE(std::holds_alternative<SettingsProblem>(r));
      EXPECT_EQ(std::get<SettingsProblem>(r).message, c.message);
      EXPECT_EQ(std::get<SettingsProblem>(r).field, c.field);
    }
  }
}

// The window and the checker take the same values: at every boundary of every field both take the value (as
// the same number) or both refuse it.
TEST(Settings, WindowAndCheckerTakeTheSameRanges) {
  using F = SettingsField;
  // One expected answer serves both front ends, so a case cannot allow them to differ.
  struct Case {
    F field;
    const char* text;
    std::optional<double> voltage;
    bool taken;
  };
  // Limits are mostly tried from both sides: for the analyser error at 5 V, 4.999 is taken and 5
  // refused; for the bits, 32 is taken and 33 refused. Exponents are parsed, so "1e3" fails as
  // 1000, above the limit of 100, while "1e-300" passes as a shunt just above 0. Whole-number
  // fields refuse a fraction even inside their range, as 12.5 bits shows.
  const Case cases[] = {
      {F::kResistorTolerance, "0", {}, true},
      {F::kResistorTolerance, "-0.001", {}, false},
      {F::kResistorTolerance, "99,95", {}, true},
      {F::kResistorTolerance, "99.9999", {}, true},
      {F::kResistorTolerance, "100", {}, false},
      {F::kShuntTolerance, "1e3", {}, false},
      {F::kSupplyTolerance, "99.95", {}, true},
      {F::kAdcReferenceTolerance, "99.95", {}, true},
      {F::kAdcReferenceTolerance, "100", {}, false},
      {F::kAdcGainError, "-1", {}, false},
      {F::kAnalyserError, "0", 5, true},
      {F::kAnalyserError, "4.999", 5, true},
      {F::kAnalyserError, "5", 5, false},
      {F::kAnalyserError, "7", 5, false},
      {F::kAnalyserError, "7", {}, true},  // the voltage not known yet
      {F::kAnalyserError, "-0.1", {}, false},
      {F::kFixedShunt, "0", {}, false},
      {F::kFixedShunt, "1e-300", {}, true},
      {F::kAdcBits, "1", {}, true},
      {F::kAdcBits, "0", {}, false},
      {F::kAdcBits, "32", {}, true},
      {F::kAdcBits, "33", {}, false},
      {F::kAdcBits, "12.5", {}, false},
      {F::kAdcReference, "0", {}, false},
      {F::kAdcReference, "0,001", {}, true},
      {F::kAdcError, "0", {}, true},
      {F::kAdcError, "-0.5", {}, false},
      {F::kYieldTesters, "1", {}, true},
      {F::kYieldTesters, "0", {}, false},
      {F::kYieldTesters, "100000000", {}, true},
      {F::kYieldTesters, "100000001", {}, false},
      {F::kYieldSeed, "0", {}, true},
      {F::kYieldSeed, "2147483647", {}, true},
      {F::kYieldSeed, "2147483648", {}, false},
  };
  for (const Case& c : cases) {
    // Texts such as "0" and "100" recur for several fields, so the trace adds the field, as its
    // enum number.
    SCOPED_TRACE(std::string(c.text) + " of field " + std::to_string(static_cast<int>(c.field)));
    const FieldResolution checker = resolveField(c.field, c.text, FieldNames{}, c.voltage, ",");
    const FieldResolution window = resolveField(c.field, c.text, windowNames(), c.voltage, ",");
    EXPECT_EQ(std::holds_alternative<std::optional<double>>(checker), c.taken);
    EXPECT_EQ(std::holds_alternative<std::optional<double>>(window), c.taken);
    // The expectations above do not stop the test, so the indexes are checked again before
    // std::get<0>, which would throw on a problem. The values are then compared exactly: the same
    // text must give the same number whatever the names.
    if (c.taken && checker.index() == 0 && window.index() == 0) {
      EXPECT_EQ(std::get<0>(checker), std::get<0>(window));
    }
  }
}

// The precise class: below the resistor tolerance as resolved (whatever order the entries came in), the
// same range in the window and the checker, each refusal naming the field and the range; the window's empty
// field is no class.
TEST(Settings, PreciseClassLiesBelowTheResistorTolerance) {
  const FieldNames checker;
  FieldNames window = windowNames();
  window.preciseTolerance = "Точный класс, %";
  // An unset taken means a refusal, and only then are the two messages used. A class of 0 is a
  // valid value and differs from unset: "0" gives an optional holding 0.0.
  struct Case {
    const char* resistors;  // percent
    const char* precise;
    std::optional<double> taken;  // fraction
    const char* checkerMessage;
    const char* windowMessage;
  };
  // The limit is the row's own resistor tolerance and is excluded: under 1 percent, 0.999 is taken
  // as 0.00999 and 1 is refused. Under "0,5" the messages name 0,5 as the limit, so it follows the
  // entry and is no fixed number.
  const Case cases[] = {
      {"1", "0,1", 0.001, "", ""},
      {"1", "0", 0.0, "", ""},
      {"1", "0.999", 0.00999, "", ""},
      {"1",
       "1",
       {},
       "значение --precise-tolerance «1» вне допустимого диапазона (0…1 без 1: меньше --resistor-tolerance)",
       "Значение поля «Точный класс, %» (1) вне допустимого диапазона: от 0 и меньше 1. Точный класс должен "
       "быть меньше допуска резисторов."},
      {"0,5",
       "-0.1",
       {},
       "значение --precise-tolerance «-0.1» вне допустимого диапазона (0…0,5 без 0,5: меньше "
       "--resistor-tolerance)",
       "Значение поля «Точный класс, %» (-0.1) вне допустимого диапазона: от 0 и меньше 0,5. Точный класс "
       "должен быть меньше допуска резисторов."},
      {"1",
       "abc",
       {},
       "значение --precise-tolerance «abc» не является числом",
       "Значение поля «Точный класс, %» («abc») не является числом. Введите число от 0 и меньше 1; дробную "
       "часть можно отделить запятой или точкой. Пустое поле — без точного класса."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.resistors) + " / " + c.precise);
    // The cast gives both pointers one type. Without it the list would mix const FieldNames* and
    // FieldNames*, and its element type could not be deduced.
    for (const FieldNames* names : {&checker, static_cast<const FieldNames*>(&window)}) {
      EnteredTolerance entered;
      entered.resistorTolerance = c.resistors;
      entered.preciseTolerance = c.precise;
      const ToleranceResolution r = resolveTolerance(entered, 5, 3, *names, ",");
      if (c.taken) {
        ASSERT_TRUE(std::holds_alternative<ToleranceSettings>(r));
        EXPECT_DOUBLE_EQ(*std::get<ToleranceSettings>(r).preciseTolerance, *c.taken);
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<SettingsProblem>(r));
      EXPECT_EQ(std::get<SettingsProblem>(r).field, SettingsField::kPreciseTolerance);
      // The loop holds the addresses of the two objects, not copies, so comparing pointers tells
      // which front end's words to expect.
      EXPECT_EQ(std::get<SettingsProblem>(r).message, names == &window ? c.windowMessage : c.checkerMessage);
    }
  }
  EnteredTolerance empty;
  empty.preciseTolerance = "  ";
  const ToleranceResolution none = resolveTolerance(empty, 5, 3, window, ",");
  ASSERT_TRUE(std::holds_alternative<ToleranceSettings>(none));
  EXPECT_FALSE(std::get<ToleranceSettings>(none).preciseTolerance);
}

// The ADC and the yield: off unless their first entry is given, defaults filled in, a series' values and
// name, and the first problem named in each front end's words.
// Entries not given resolve to the very values the analyses take by default, so the checker, the window and
// a caller that fills the settings itself agree on every default.
TEST(Settings, EntriesNotGivenAreTheAnalysesDefaults) {
  EnteredSettings entered;
  entered.mode = Mode::kTolerance;
  // The bits and the testers switch their analyses on. They are entered at their default values
  // because without them adc and yield would stay empty and there would be nothing to compare.
  entered.adc.bits = std::to_string(kAdcBitsDefault);
  entered.yield.testers = std::to_string(kYieldTestersDefault);
  const RunSettings s = std::get<RunSettings>(resolveSettings(entered, FieldNames{}));
  const ToleranceSettings tolerance;
  EXPECT_EQ(s.tolerance.resistorTolerance, tolerance.resistorTolerance);
  EXPECT_EQ(s.tolerance.shuntTolerance, tolerance.shuntTolerance);
  EXPECT_EQ(s.tolerance.supplyTolerance, tolerance.supplyTolerance);
  // The resolved error is derived from the accuracy the entered settings start with, so this holds
  // only while one step of that accuracy equals the default in ToleranceSettings.
  EXPECT_EQ(s.tolerance.analyserError, tolerance.analyserError);
  EXPECT_EQ(s.tolerance.supplyVoltage, tolerance.supplyVoltage);
  const AdcSettings adc;
  ASSERT_TRUE(s.adc);
  EXPECT_EQ(s.adc->bits, adc.bits);
  EXPECT_EQ(s.adc->reference, adc.reference);
  EXPECT_EQ(s.adc->referenceTolerance, adc.referenceTolerance);
  EXPECT_EQ(s.adc->error, adc.error);
  EXPECT_EQ(s.adc->gainError, adc.gainError);
  const YieldSettings yield;
  ASSERT_TRUE(s.yield);
  EXPECT_EQ(s.yield->testers, yield.testers);
  EXPECT_EQ(s.yield->distribution, yield.distribution);
  EXPECT_EQ(s.yield->seed, yield.seed);
}

TEST(Settings, AdcAndYieldEntries) {
  EnteredSettings entered;
  entered.mode = Mode::kTolerance;
  RunSettings plain = std::get<RunSettings>(resolveSettings(entered, FieldNames{}));
  EXPECT_FALSE(plain.adc);
  EXPECT_FALSE(plain.yield);
  entered.adc.reference = "nonsense";  // not read without bits
  entered.yield.seed = "-1";           // not read without testers
  EXPECT_TRUE(std::holds_alternative<RunSettings>(resolveSettings(entered, FieldNames{})));

  // The entries go by position: bits, reference, two left out, gain error, shunt series. All are
  // optional texts, so a reordering of the members would still compile and put them in the wrong
  // fields.
  entered.adc = EnteredAdc{"12", "supply", {}, {}, "0,5", "e96"};
  entered.yield = EnteredYield{"500", "normal", "7"};
  const RunSettings s = std::get<RunSettings>(resolveSettings(entered, FieldNames{}));
  ASSERT_TRUE(s.adc);
  EXPECT_EQ(s.adc->bits, 12);
  // The word "supply" resolves to an empty reference; a number, as in the 3.3 below, fills it.
  EXPECT_FALSE(s.adc->reference);
  EXPECT_EQ(s.adc->error, 1);
  EXPECT_DOUBLE_EQ(s.adc->gainError, 0.005);
  EXPECT_EQ(s.shuntSeries, "E96");
  ASSERT_TRUE(s.adc->standardShunts);
  const std::vector<double>& shunts = *s.adc->standardShunts;
  // 3010 is 3.01 scaled by a thousand, a value of E96 that E24 does not have. The search compares
  // exactly, so the scaled value must be this very double.
  EXPECT_NE(std::find(shunts.begin(), shunts.end(), 3010.0), shunts.end());
  EXPECT_TRUE(std::is_sorted(shunts.begin(), shunts.end()));
  ASSERT_TRUE(s.yield);
  EXPECT_EQ(s.yield->testers, 500);
  EXPECT_EQ(s.yield->distribution, YieldDistribution::kNormal);
  EXPECT_EQ(s.yield->seed, 7u);

  entered.adc.reference = "3.3";
  entered.adc.referenceTolerance = "0.2";
  const RunSettings fixed = std::get<RunSettings>(resolveSettings(entered, FieldNames{}));
  EXPECT_EQ(fixed.adc->reference, 3.3);
  EXPECT_DOUBLE_EQ(fixed.adc->referenceTolerance, 0.002);

  FieldNames window;
  window.style = FieldNames::Style::kWindow;
  window.adcBits = "Разрядность АЦП";
  window.adcError = "Погрешность АЦП, ЕМР";
  window.shuntSeries = "Ряд шунта";
  // The window's empty texts are not given, but for the bits, which it gives with its code model on only.
  EnteredSettings empty;
  empty.mode = Mode::kTolerance;
  empty.adc = EnteredAdc{std::nullopt, "", "", "", "", ""};
  empty.yield = EnteredYield{" ", "", ""};
  const RunSettings none = std::get<RunSettings>(resolveSettings(empty, window));
  EXPECT_FALSE(none.adc);
  EXPECT_FALSE(none.yield);
  // Blank bits count as given and are refused, while the blank testers above merely left the yield
  // off. The message quotes the trimmed text, hence the empty «».
  empty.adc.bits = " ";
  const Resolution noBits = resolveSettings(empty, window);
  ASSERT_TRUE(std::holds_alternative<SettingsProblem>(noBits));
  EXPECT_EQ(std::get<SettingsProblem>(noBits).message,
            "Значение поля «Разрядность АЦП» («») должно быть целым числом от 1 до 32.");

  struct Case {
    FieldNames names;
    SettingsField field;
    std::string text;
    std::string message;
  };
  const FieldNames checker;
  // The checker words a text that is no whole number ("12,5") and one out of range ("0")
  // differently; the window has a single message for the bits, covering both.
  const Case cases[] = {
      {checker, SettingsField::kAdcBits, "0", "значение --adc-bits «0» вне допустимого диапазона (1…32)"},
      {checker, SettingsField::kAdcBits, "12,5", "значение --adc-bits «12,5» не является целым числом"},
      {checker, SettingsField::kAdcReference, "x",
       "значение --adc-reference «x» не является числом больше 0 и не supply"},
      {checker, SettingsField::kAdcReference, "0",
       "значение --adc-reference «0» вне допустимого диапазона (больше 0)"},
      {checker, SettingsField::kAdcGainError, "100",
       "значение --adc-gain-error «100» должно быть меньше 100"},
      {checker, SettingsField::kAdcError, "-1",
       "значение --adc-error «-1» вне допустимого диапазона (0 и больше)"},
      {checker, SettingsField::kShuntSeries, "E7",
       "значение --shunt-series «E7» неизвестно: E6, E12, E24, E48, E96 или E192"},
      {checker, SettingsField::kYieldTesters, "0",
       "значение --yield «0» вне допустимого диапазона (1…100000000)"},
      {checker, SettingsField::kYieldDistribution, "gauss",
       "значение --distribution «gauss» неизвестно: uniform или normal"},
      {checker, SettingsField::kYieldSeed, "2147483648",
       "значение --seed «2147483648» вне допустимого диапазона (0…2147483647)"},
      {window, SettingsField::kAdcBits, " 33 ",
       "Значение поля «Разрядность АЦП» («33») должно быть целым числом от 1 до 32."},
      {window, SettingsField::kAdcError, "-0,5",
       "Значение поля «Погрешность АЦП, ЕМР» (-0,5) вне допустимого диапазона: от 0 и больше."},
      {window, SettingsField::kAdcError, "x",
       "Значение поля «Погрешность АЦП, ЕМР» («x») не является числом. Введите число от 0 и больше; "
       "дробную часть можно отделить запятой или точкой."},
      {window, SettingsField::kShuntSeries, "E5",
       "Значение поля «Ряд шунта» («E5») не является стандартным рядом: E6, E12, E24, E48, E96 или E192."},
  };
  for (const Case& c : cases) {
    FieldResolution r = resolveField(c.field, c.text, c.names, std::nullopt, ",");
    ASSERT_TRUE(std::holds_alternative<SettingsProblem>(r)) << c.text;
    EXPECT_EQ(std::get<SettingsProblem>(r).message, c.message);
    EXPECT_EQ(std::get<SettingsProblem>(r).field, c.field);
  }
  // The window reads a comma or a point; the checker's whole numbers accept the exponent form.
  EXPECT_EQ(std::get<std::optional<double>>(resolveField(SettingsField::kAdcError, "0,5", window, {}, ".")),
            0.5);
  // Whole-number fields also come back as a double at this level; "1e4" is read as 10000 and
  // passes as whole.
  EXPECT_EQ(
      std::get<std::optional<double>>(resolveField(SettingsField::kYieldTesters, "1e4", checker, {}, ",")),
      10000);
}

// Of several bad entries the first is named in the order the window shows its fields: the tolerances, the
// ADC's entries, the fixed shunt, the yield's.
TEST(Settings, SeveralBadEntriesNameTheFirstInTheWindowsOrder) {
  EnteredSettings entered;
  entered.mode = Mode::kTolerance;
  entered.tolerance.resistorTolerance = "x";
  entered.tolerance.fixedShunt = "0";
  // Valid bits are needed here, or the bad ADC error would not be read at all.
  entered.adc.bits = "12";
  entered.adc.error = "-1";
  entered.yield.testers = "0";
  // The pointers lead into entered, so resetting an entry changes what the next pass resolves.
  const std::pair<SettingsField, std::optional<std::string>*> named[] = {
      {SettingsField::kResistorTolerance, &entered.tolerance.resistorTolerance},
      {SettingsField::kAdcError, &entered.adc.error},
      {SettingsField::kFixedShunt, &entered.tolerance.fixedShunt},
      {SettingsField::kYieldTesters, &entered.yield.testers},
  };
  for (const auto& [field, entry] : named) {
    const Resolution resolution = resolveSettings(entered, FieldNames{});
    ASSERT_TRUE(std::holds_alternative<SettingsProblem>(resolution));
    EXPECT_EQ(std::get<SettingsProblem>(resolution).field, field)
        << std::get<SettingsProblem>(resolution).message;
    // Clearing the entry just named lets the next one come first: the resistor tolerance, then the
    // ADC error, the fixed shunt and the testers. A cleared entry falls back to its default or to
    // off, so after the last pass the settings resolve.
    entry->reset();
  }
  EXPECT_TRUE(std::holds_alternative<RunSettings>(resolveSettings(entered, FieldNames{})));
}

}  // namespace
}  // namespace tarvelin
