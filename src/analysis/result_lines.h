// The lines of the result list for the analyses' results: the one place where numbers meet the user's
// decimal separator and the texts of the lines.
#pragma once

#include <string>
#include <vector>

#include "analysis/accuracy.h"
#include "analysis/tolerance.h"
#include "analysis/uniqueness.h"

namespace tarvelin {

using Lines = std::vector<std::string>;

// "Строка №N: v1 v2 ... ." and, in check-rows mode with the shunt in series, the shunt ending instead of ".".
// `rowText` is each value's number text followed by one blank; `rowNumber` counts from 1.
std::string rowLine(int rowNumber, const std::string& rowText, bool checkRowsWithShunt,
                    const std::string& separator);

// The check-rows lines of one shunt value.
void appendUniquenessLines(const UniquenessResult& result, const std::string& separator, Lines& lines);

// The check-rows lines of a row of one value at the given connection value.
void appendSingleValueLines(double value, const std::string& separator, Lines& lines);

// The accuracy mode's three result lines and the verdict.
void appendAccuracyLines(const AccuracyFigures& figures, const std::string& separator, Lines& lines);

// A tolerance row's shunt as its lines and its chart say it: a found shunt to 6 significant digits, beyond
// which its digits are the search's noise (and far beyond any shunt's tolerance); a fixed one as the user
// gave it.
std::string toleranceShuntText(double shunt, bool fixedShunt, const std::string& separator);

// The tolerance mode's lines: the shunt ("Оптимальный шунт" or, when `fixedShunt`, "Заданный шунт"), the
// smallest margin with the tightest pair, the largest resistor tolerance, the largest analyser error and the
// verdict.
void appendToleranceLines(const ToleranceResult& result, bool fixedShunt, const std::string& separator,
                          Lines& lines);

}  // namespace tarvelin
