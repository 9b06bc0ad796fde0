// What the checker's commands share in reading their arguments: usage errors and numeric values.
#pragma once

#include <string>

namespace tarvelin {

inline constexpr int kExitUsageError = 2;

// Prints "tarvelin-check: MESSAGE" and the pointer to --help on stderr and ends the program with status 2.
[[noreturn]] void usageError(const std::string& message);

// The value of option `name` read with "." or the regional `separator`, within [low, high] (low itself
// excluded unless lowInclusive); anything else is a usage error naming the option and the range.
double numberOption(const std::string& name, const char* value, const std::string& separator, double low,
                    double high, bool lowInclusive);

// A tolerance in percent, 0 <= P < 100, as a fraction.
double percentOption(const std::string& name, const char* value, const std::string& separator);

}  // namespace tarvelin
