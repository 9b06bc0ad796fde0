// What the checker's commands share in reading their arguments: usage errors and numeric values.
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "analysis/tolerance.h"
#include "session/settings.h"

namespace tarvelin {

// Exit statuses of the checker's commands.
inline constexpr int kExitDone = 0;
inline constexpr int kExitBadCell = 1;
inline constexpr int kExitUsageError = 2;
inline constexpr int kExitMemory = 3;  // out of memory, a row too long, or values that overflow
inline constexpr int kExitInterrupted = 130;

// The upper end of the values without a limit of their own (voltages, errors, resistances): every finite
// number is taken, and what overflows in the computation is the run's to report.
inline constexpr double kNoUpperLimit = std::numeric_limits<double>::max();

// Prints "tarvelin-check: MESSAGE" and the pointer to --help on stderr and ends the program with status 2.
[[noreturn]] void usageError(const std::string& message);

// The value of option `name` read with "." or the regional `separator`; a text that is no number is a usage
// error naming the option, and so is a number no double holds ("1e400"): the error that it lies outside
// `range` (a rangeText) when one is given.
double parsedNumber(const std::string& name, const char* value, const std::string& separator,
                    const std::string& range = {});

// The range [low, high] (low itself excluded unless lowInclusive) as the messages state it: "0…13",
// "больше 0", "0 и больше" (no upper end: high is kNoUpperLimit), "больше 0 и не больше 1000000".
std::string rangeText(double low, double high, bool lowInclusive, const std::string& separator);

// The usage error that the value of option `name` lies outside `range` (a rangeText).
[[noreturn]] void outOfRange(const std::string& name, const char* value, const std::string& range);

// The value of option `name` read with "." or the regional `separator`, within [low, high] (low itself
// excluded unless lowInclusive); anything else is a usage error naming the option and the range.
double numberOption(const std::string& name, const char* value, const std::string& separator, double low,
                    double high, bool lowInclusive);

// The same for options that take whole numbers only: a value with a fraction is a usage error too.
int wholeOption(const std::string& name, const char* value, const std::string& separator, int low, int high);

// The settings field of a tolerance option: --resistor-tolerance, --shunt-tolerance, --supply-tolerance
// (percent), --analyser-error (volts) or --shunt-value (ohms); nothing for any other argument.
std::optional<SettingsField> toleranceOption(const std::string& arg);
// The value of tolerance option `field` resolved as the session resolves it (a fraction for a tolerance);
// a usage error with the session's message otherwise.
double toleranceOptionValue(SettingsField field, const char* value, const std::string& separator);
// Checks the value of tolerance option `field` and keeps it as entered.
void readToleranceOption(SettingsField field, const char* value, const std::string& separator,
                         EnteredTolerance& tolerance);
// Puts the value of tolerance option `field` into `tolerance`.
void readToleranceOption(SettingsField field, const char* value, const std::string& separator,
                         ToleranceSettings& tolerance);

// The settings field of an option of the tester's path: --path-resistance (its lower end, kPathMin),
// --tempco, --shunt-tempco, --temperature (kTemperatureMin); nothing for any other argument.
std::optional<SettingsField> pathOption(const std::string& arg);
// Checks the value of path option `field` as the session resolves it ("R" or "MIN..MAX" for the ranges;
// a usage error with its message otherwise) and keeps it as entered.
void readPathOption(SettingsField field, const char* value, const std::string& separator,
                    EnteredTolerance& tolerance);

// The settings field of an ADC or yield option (--adc-bits … --shunt-series, --yield, --distribution,
// --seed); nothing for any other argument.
std::optional<SettingsField> adcOption(const std::string& arg);
// Checks the value of ADC or yield option `field` as the session resolves it (a usage error with its
// message otherwise) and keeps it as entered.
void readAdcOption(SettingsField field, const char* value, const std::string& separator,
                   EnteredSettings& entered);

}  // namespace tarvelin
