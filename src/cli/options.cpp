// Usage errors and numeric option values of the checker.
#include "cli/options.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/number_text.h"
#include "run/run_settings.h"

namespace tarvelin {

void usageError(const std::string& message) {
  std::fprintf(stderr, "tarvelin-check: %s\nПодробнее: tarvelin-check --help\n", message.c_str());
  std::exit(kExitUsageError);
}

double parsedNumber(const std::string& name, const char* value, const std::string& separator) {
  std::optional<double> number = parseRegionalNumber(value, ".");
  if (!number && separator != ".") number = parseRegionalNumber(value, separator);
  if (!number) usageError("значение " + name + " «" + value + "» не является числом");
  return *number;
}

std::string rangeText(double low, double high, bool lowInclusive, const std::string& separator) {
  const std::string lowText = numberText(low, separator);
  if (high == kNoUpperLimit) return lowInclusive ? lowText + " и больше" : "больше " + lowText;
  if (lowInclusive) return lowText + "…" + numberText(high, separator);
  return "больше " + lowText + " и не больше " + numberText(high, separator);
}

void outOfRange(const std::string& name, const char* value, const std::string& range) {
  usageError("значение " + name + " «" + value + "» вне допустимого диапазона (" + range + ")");
}

double numberOption(const std::string& name, const char* value, const std::string& separator, double low,
                    double high, bool lowInclusive) {
  const double number = parsedNumber(name, value, separator);
  if (number > high || number < low || (!lowInclusive && number == low))
    outOfRange(name, value, rangeText(low, high, lowInclusive, separator));
  return number;
}

double percentOption(const std::string& name, const char* value, const std::string& separator) {
  const double percent = parsedNumber(name, value, separator);
  if (percent == kTolerancePercentBelow)
    usageError("значение " + name + " «" + value + "» должно быть меньше 100");
  if (percent < kTolerancePercentLowest || percent > kTolerancePercentBelow)
    outOfRange(name, value,
               numberText(kTolerancePercentLowest, separator) + "…" +
                   numberText(kTolerancePercentBelow, separator) + " без " +
                   numberText(kTolerancePercentBelow, separator));
  return percent / 100;
}

bool isToleranceOption(const std::string& arg) {
  return arg == "--resistor-tolerance" || arg == "--shunt-tolerance" || arg == "--supply-tolerance" ||
         arg == "--analyser-error";
}

void readToleranceOption(const std::string& arg, const char* value, const std::string& separator,
                         ToleranceSettings& tolerance) {
  if (arg == "--resistor-tolerance")
    tolerance.resistorTolerance = percentOption(arg, value, separator);
  else if (arg == "--shunt-tolerance")
    tolerance.shuntTolerance = percentOption(arg, value, separator);
  else if (arg == "--supply-tolerance")
    tolerance.supplyTolerance = percentOption(arg, value, separator);
  else
    tolerance.analyserError = numberOption(arg, value, separator, 0, kNoUpperLimit, true);
}

}  // namespace tarvelin
