// Result lines of the check-rows and accuracy analyses.
#include "analysis/result_lines.h"

#include <cmath>

#include "analysis/conductors.h"
#include "check/connections.h"
#include "common/number_text.h"
#include "common/texts.h"

namespace tarvelin {

namespace {

// Strips blanks at both ends; tabs and line breaks stay. Text that is empty or all blanks returns
// early, since the length below needs a position that was found. For "10 20 " the first non-blank
// is at 0 and the last at 4, so 5 characters are kept.
std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// isinf holds for both signs, so the sign test keeps the words for positive infinity alone;
// negative infinity and NaN go on to numberText.
std::string resultNumber(double value, const std::string& separator) {
  return std::isinf(value) && value > 0 ? texts::kUnreachable : numberText(value, separator);
}

// Mask 0 has no conductor numbers to put between the quotes, so it gets a text of its own. Used
// where a state of the ADC or yield analysis may be the one with nothing connected.
std::string stateText(uint32_t mask) {
  return mask == 0 ? std::string(texts::kAdcOpenState) : "«" + conductorNumbersText(mask) + "»";
}

}  // namespace

std::string rowLine(int rowNumber, const std::string& rowText, bool checkRowsWithShunt,
                    const std::string& separator) {
  // The blank after the last value is cut so that the ending joins directly to it.
  std::string line = std::string(texts::kRowLinePrefix) + std::to_string(rowNumber) + ": " + trimmed(rowText);
  if (checkRowsWithShunt)
    return line + texts::kRowLineShunt + numberText(roundHalfEven(0.0, 10), separator) + texts::kOhmEnd;
  return line + texts::kRowEnd;
}

// Appends two lines when connections coincide and four otherwise, so a caller can't count on a
// fixed number.
void appendUniquenessLines(const UniquenessResult& result, const std::string& separator, Lines& lines) {
  lines.push_back(std::string(texts::kMinMaxPrefix) + plainDecimalText(result.smallestValue, separator) +
                  texts::kMinMaxMiddle + plainDecimalText(result.largestValue, separator) + texts::kRowEnd);
  // With a difference of zero the pair and the percentage are left out.
  if (result.equalConnections) {
    lines.push_back(texts::kZeroDifference);
    return;
  }
  lines.push_back(std::string(texts::kMinDiffOhms) + plainDecimalText(result.smallestDifference, separator) +
                  texts::kRowEnd);
  lines.push_back(std::string(texts::kMinDiffSets) + sDec_To_Bin(result.tightest.larger) +
                  texts::kMinDiffSetsAnd + sDec_To_Bin(result.tightest.smaller) + texts::kRowEnd);
  lines.push_back(std::string(texts::kMinDiffPercent) + plainDecimalText(result.smallestPercent, separator) +
                  texts::kRowEnd);
}

// The single value is both smallest and largest, so it is formatted once and printed in both
// places. There is no second connection to give a difference or a pair.
void appendSingleValueLines(double value, const std::string& separator, Lines& lines) {
  const std::string text = plainDecimalText(value, separator);
  lines.push_back(std::string(texts::kMinMaxPrefix) + text + texts::kMinMaxMiddle + text + texts::kRowEnd);
  lines.push_back(texts::kSingleValue);
}

void appendAccuracyLines(const AccuracyFigures& figures, const std::string& separator, Lines& lines) {
  lines.push_back(std::string(texts::kAccuracyPrefix) +
                  plainDecimalText(figures.measuringAccuracy, separator) + texts::kAccuracyShunt +
                  numberText(figures.shunt, separator) + texts::kOhmEnd);
  // The supply voltage and the analyser accuracy go through resultNumber because either may be
  // infinite, which must read as words and not as a number.
  lines.push_back(std::string(texts::kVoltagePrefix) + resultNumber(figures.minSupplyVoltage, separator) +
                  texts::kVoltageUnit);
  lines.push_back(std::string(texts::kAnalyserPrefix) + resultNumber(figures.minAnalyserAccuracy, separator) +
                  texts::kAnalyserUnit);
  lines.push_back(figures.suitable ? texts::kVerdictGood : texts::kVerdictBad);
}

// Shared by the tolerance lines and by the ADC lines without a named series, so both show a shunt
// with the same digits.
std::string toleranceShuntText(double shunt, bool fixedShunt, const std::string& separator) {
  return fixedShunt ? numberText(shunt, separator) : significantText(shunt, 6, separator);
}

// The result doesn't record whether its shunt was fixed, so `fixedShunt` must match the settings
// the analysis ran with: it picks both the wording and the digits. An unsuitable row still gets
// every line, with a margin of zero or below.
void appendToleranceLines(const ToleranceResult& result, bool fixedShunt, const std::string& separator,
                          Lines& lines) {
  lines.push_back(std::string(fixedShunt ? texts::kToleranceFixedShunt : texts::kToleranceBestShunt) +
                  toleranceShuntText(result.shunt, fixedShunt, separator) + texts::kToleranceOhmEnd);
  lines.push_back(std::string(texts::kToleranceMarginPrefix) + numberText(result.minMargin, separator) +
                  texts::kToleranceMarginSets + sDec_To_Bin(result.tightest.larger) + texts::kMinDiffSetsAnd +
                  sDec_To_Bin(result.tightest.smaller) + texts::kRowEnd);
  // The result holds a fraction and the line a percentage: 0.02848 is shown as 2.848. A row that
  // fails even with exact resistors shows 0.
  lines.push_back(std::string(texts::kToleranceResistorPrefix) +
                  numberText(tolerancePercent(result.maxResistorTolerance), separator) +
                  texts::kTolerancePercentEnd);
  lines.push_back(std::string(texts::kToleranceAnalyserPrefix) +
                  numberText(result.maxAnalyserError, separator) + texts::kToleranceVoltEnd);
  lines.push_back(result.suitable ? texts::kToleranceVerdictGood : texts::kToleranceVerdictBad);
}

// The largest unit is tested first, since a value of 1e6 or more would also pass the 1e3 test. The
// unit is chosen before rounding: 3010 becomes 3.01 in kiloohms and exactly 1000 becomes 1, while
// a value just under 1000 stays in ohms even if its digits round up.
std::string ohmText(double ohms, int digits, const std::string& separator) {
  if (ohms >= 1e6) return significantText(ohms / 1e6, digits, separator) + " " + texts::kMegaOhm;
  if (ohms >= 1e3) return significantText(ohms / 1e3, digits, separator) + " " + texts::kKiloOhm;
  return significantText(ohms, digits, separator) + " " + texts::kOhm;
}

void appendAdcLines(const AdcResult& result, int bits, bool fixedShunt,
                    const std::optional<std::string>& shuntSeries, const std::string& separator,
                    Lines& lines) {
  // shuntSeriesOf decides whether a series is named; without one the shunt line is worded as in
  // appendToleranceLines.
  if (const std::optional<std::string> series = shuntSeriesOf(result, fixedShunt, shuntSeries))
    lines.push_back(std::string(texts::kAdcStandardShunt) + ohmText(result.shunt, 6, separator) + " (" +
                    *series + ")" + texts::kRowEnd);
  else
    lines.push_back(std::string(fixedShunt ? texts::kToleranceFixedShunt : texts::kToleranceBestShunt) +
                    toleranceShuntText(result.shunt, fixedShunt, separator) + texts::kToleranceOhmEnd);
  // The pair goes through stateText, unlike in the tolerance lines, because mask 0 can be one of
  // the states here.
  lines.push_back(std::string(texts::kAdcMarginPrefix) + significantText(result.minMarginLsb, 4, separator) +
                  texts::kAdcMarginBits + std::to_string(bits) + texts::kAdcMarginStates +
                  stateText(result.tightest.larger) + texts::kMinDiffSetsAnd +
                  stateText(result.tightest.smaller) + texts::kRowEnd);
  lines.push_back(std::string(texts::kToleranceResistorPrefix) +
                  numberText(tolerancePercent(result.maxResistorTolerance), separator) +
                  texts::kTolerancePercentEnd);
  // An empty minAdcBits means there is no bit count to give, so a fixed text takes the line's
  // place.
  lines.push_back(result.minAdcBits
                      ? texts::kAdcFewestBits + std::to_string(*result.minAdcBits) + texts::kAdcBitsEnd
                      : std::string(texts::kAdcNoBits));
  lines.push_back(result.suitable ? texts::kToleranceVerdictGood : texts::kToleranceVerdictBad);
}

void appendPreciseLine(const PreciseChoice& choice, double preciseTolerance, const std::string& separator,
                       Lines& lines) {
  // There is no default case: an outcome added to the enum without a case here would append no
  // line.
  switch (choice.outcome) {
    case PreciseChoice::Outcome::kNotNeeded:
      lines.push_back(texts::kPreciseNotNeeded);
      return;
    // `conductors` holds the full mask here, as the last choice tried and not as an answer, so it
    // isn't listed.
    case PreciseChoice::Outcome::kUnsuitable:
      lines.push_back(texts::kPreciseUnsuitable);
      return;
    case PreciseChoice::Outcome::kNeeded:
      // A tolerance of 0.001 is shown as 0.1, and a mask of binary 101 lists conductors 1 and 3.
      // The last piece closes the sentence, either plainly or by saying that the choice is only
      // the best found.
      lines.push_back(std::string(texts::kPreciseNeeded) +
                      numberText(tolerancePercent(preciseTolerance), separator) +
                      texts::kPreciseNeededConductors + conductorNumbersText(choice.conductors) +
                      (choice.fewest ? texts::kRowEnd : texts::kPreciseBestFound));
      return;
  }
}

void appendYieldLine(const std::optional<YieldResult>& result, const std::optional<std::string>& refusal,
                     const std::string& separator, Lines& lines) {
  // Without a result the refusal is the whole line, and with neither nothing is appended. A
  // refusal given beside a result is ignored.
  if (!result) {
    if (refusal) lines.push_back(*refusal);
    return;
  }
  // The shares are already percentages, so they skip tolerancePercent. The line is built in pieces
  // and pushed once at the end; each branch below must therefore add its own ending.
  std::string line = std::string(texts::kYieldPrefix) + significantText(result->percent, 4, separator) +
                     texts::kYieldInterval + significantText(result->intervalLo, 4, separator) + "…" +
                     significantText(result->intervalHi, 4, separator) + texts::kYieldSamples +
                     std::to_string(result->samples);
  // Flagged and misread shares are read only when the firmware's bands were used. The most misread
  // state is optional either way, so both arms have a wording for its absence.
  if (result->bands) {
    line += texts::kYieldFlagged + significantText(result->flaggedPercent, 4, separator) +
            texts::kYieldMisreadShare + significantText(result->misreadPercent, 4, separator);
    line += result->mostMisread
                ? texts::kYieldMostMisreadAfter + stateText(*result->mostMisread) + texts::kRowEnd
                : std::string(texts::kYieldAllRightAfter);
  } else if (result->mostMisread) {
    line += texts::kYieldMisread + stateText(*result->mostMisread) + texts::kRowEnd;
  } else {
    line += texts::kYieldNoMisread;
  }
  lines.push_back(line);
}

}  // namespace tarvelin
