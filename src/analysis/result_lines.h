// The lines of the result list for the analyses' results: the one place where numbers meet the user's
// decimal separator and the texts of the lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/accuracy.h"
#include "analysis/adc_codes.h"
#include "analysis/precise_conductors.h"
#include "analysis/tolerance.h"
#include "analysis/uniqueness.h"
#include "analysis/yield.h"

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

// A resistance with its unit, to `digits` significant digits: below 1 kΩ in ohms ("470 Ом"), below 1 MΩ in
// kiloohms ("3,01 кОм"), above in megaohms ("1,5 МОм").
std::string ohmText(double ohms, int digits, const std::string& separator);

// The tolerance mode's lines with an ADC of `bits` bits: the shunt (a fixed one as "Заданный шунт", a
// standard one of `shuntSeries` as "Шунт 3,01 кОм (E96).", else "Оптимальный шунт"), the smallest margin in
// LSB with its pair of states, the largest resistor tolerance, the fewest bits and the verdict.
void appendAdcLines(const AdcResult& result, int bits, bool fixedShunt,
                    const std::optional<std::string>& shuntSeries, const std::string& separator,
                    Lines& lines);

// The line of the precise conductors chosen at class `preciseTolerance` (a fraction): which conductors
// take it, that none need it, or that the row does not suit even with all of them.
void appendPreciseLine(const PreciseChoice& choice, double preciseTolerance, const std::string& separator,
                       Lines& lines);

// The yield's line: the share of good testers with its 95 % interval, the testers sampled, with the
// firmware's bands the shares of flagged and misread testers, and the state most often misread; `refusal`
// in its place for a row that gets none.
void appendYieldLine(const std::optional<YieldResult>& result, const std::optional<std::string>& refusal,
                     const std::string& separator, Lines& lines);

}  // namespace tarvelin
