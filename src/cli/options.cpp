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

double numberOption(const std::string& name, const char* value, const std::string& separator, double low,
                    double high, bool lowInclusive) {
  std::optional<double> number = parseRegionalNumber(value, ".");
  if (!number && separator != ".") number = parseRegionalNumber(value, separator);
  if (!number) usageError("значение " + name + " «" + value + "» не является числом");
  if (*number > high || *number < low || (!lowInclusive && *number == low)) {
    std::string range = lowInclusive ? numberText(low, separator) + "…" + numberText(high, separator)
                                     : "больше " + numberText(low, separator);
    usageError("значение " + name + " «" + value + "» вне допустимого диапазона (" + range + ")");
  }
  return *number;
}

double percentOption(const std::string& name, const char* value, const std::string& separator) {
  const double percent =
      numberOption(name, value, separator, kTolerancePercentLowest, kTolerancePercentBelow, true);
  if (percent == kTolerancePercentBelow)
    usageError("значение " + name + " «" + value + "» должно быть меньше 100");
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
