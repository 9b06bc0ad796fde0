// What the checker's commands share in reading their arguments: usage errors and numeric values.
#pragma once

#include <string>

#include "analysis/tolerance.h"

namespace tarvelin {

// Exit statuses of the checker's commands.
inline constexpr int kExitDone = 0;
inline constexpr int kExitBadCell = 1;
inline constexpr int kExitUsageError = 2;
inline constexpr int kExitMemory = 3;  // out of memory, a row too long, or values that overflow
inline constexpr int kExitInterrupted = 130;

// Values without an upper limit (voltages, errors, resistances) are range-checked against this one.
inline constexpr double kNoUpperLimit = 1e300;

// Prints "tarvelin-check: MESSAGE" and the pointer to --help on stderr and ends the program with status 2.
[[noreturn]] void usageError(const std::string& message);

// The value of option `name` read with "." or the regional `separator`, within [low, high] (low itself
// excluded unless lowInclusive); anything else is a usage error naming the option and the range.
double numberOption(const std::string& name, const char* value, const std::string& separator, double low,
                    double high, bool lowInclusive);

// A tolerance in percent, 0 <= P < 100, as a fraction.
double percentOption(const std::string& name, const char* value, const std::string& separator);

// Whether `arg` is a tolerance option: --resistor-tolerance, --shunt-tolerance, --supply-tolerance (percent)
// or --analyser-error (volts).
bool isToleranceOption(const std::string& arg);
// Reads the value of tolerance option `arg` into `tolerance`.
void readToleranceOption(const std::string& arg, const char* value, const std::string& separator,
                         ToleranceSettings& tolerance);

}  // namespace tarvelin
