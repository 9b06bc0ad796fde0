// Entered settings resolved, with each front end's words for a field that does not do.
#include "session/settings.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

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
  entered.analyserAccuracy = 2;
  entered.supplyVoltage = 12;
  entered.tolerance.resistorTolerance = "0,5";
  Resolution resolution = resolveSettings(entered, FieldNames{});
  ASSERT_TRUE(std::holds_alternative<ResolvedSettings>(resolution));
  const ResolvedSettings& s = std::get<ResolvedSettings>(resolution);
  EXPECT_DOUBLE_EQ(s.tolerance.resistorTolerance, 0.005);
  EXPECT_DOUBLE_EQ(s.tolerance.shuntTolerance, 0.001);
  EXPECT_DOUBLE_EQ(s.tolerance.analyserError, 0.01) << "one step of two places";
  EXPECT_EQ(s.tolerance.supplyVoltage, 12);
  EXPECT_FALSE(s.tolerance.fixedShunt);
  entered.tolerance.fixedShunt = "47";
  entered.tolerance.analyserError = "0.002";
  const ResolvedSettings fixed = std::get<ResolvedSettings>(resolveSettings(entered, FieldNames{}));
  EXPECT_EQ(fixed.tolerance.fixedShunt, 47);
  EXPECT_EQ(fixed.tolerance.analyserError, 0.002);
  // Outside the tolerance mode its entries are not read.
  entered.mode = Mode::kAccuracy;
  entered.tolerance.resistorTolerance = "abc";
  EXPECT_TRUE(std::holds_alternative<ResolvedSettings>(resolveSettings(entered, FieldNames{})));
}

TEST(Settings, EachFrontEndKeepsItsMessages) {
  struct Case {
    FieldNames names;
    SettingsField field;
    std::string text;
    std::optional<double> voltage;
    std::string message;  // empty: resolves
  };
  const FieldNames checker;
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
      {checker, SettingsField::kAnalyserError, "7", 5, ""},
      {checker,
       SettingsField::kFixedShunt,
       "0",
       {},
       "значение --shunt-value «0» вне допустимого диапазона (больше 0)"},
      {windowNames(),
       SettingsField::kResistorTolerance,
       " 99,95 ",
       {},
       "Значение поля «Допуск резисторов, %» (99,95) вне допустимого диапазона: от 0 до 99,9."},
      {windowNames(),
       SettingsField::kResistorTolerance,
       "1.5.",
       {},
       "Значение поля «Допуск резисторов, %» («1.5.») не является числом. Введите число от 0 до 99,9; "
       "дробную "
       "часть можно отделить запятой или точкой."},
      {windowNames(), SettingsField::kAnalyserError, "5", 5,
       "Значение поля «Погрешность анализатора, В» (5) вне допустимого диапазона: от 0 и меньше напряжения "
       "источника питания (5 В)."},
      {windowNames(), SettingsField::kAnalyserError, "7", {}, ""},
      {windowNames(), SettingsField::kAnalyserError, "  ", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FieldResolution r = resolveField(c.field, c.text, c.names, c.voltage, ",");
    if (c.message.empty()) {
      EXPECT_TRUE(std::holds_alternative<std::optional<double>>(r));
    } else {
      ASSERT_TRUE(std::holds_alternative<SettingsProblem>(r));
      EXPECT_EQ(std::get<SettingsProblem>(r).message, c.message);
      EXPECT_EQ(std::get<SettingsProblem>(r).field, c.field);
    }
  }
}

}  // namespace
}  // namespace tarvelin
