// The check run in the program's own operation order: every connection recomputed from the digit text of its
// mask for every shunt value, the Shell sort as written, each analysis step by step. No progress, no yields.
#include "reference/reference_run.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "check/connections.h"
#include "common/ascii_case.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "support/memory_workbook.h"

namespace tarvelin::reference {

namespace {

// Every running minimum of the analyses starts here.
constexpr double kRunningMinimumStart = 999999999999999.0;

// Thrown by a poll that finds the cancel flag set; the run ends at its own boundary.
struct Cancelled {};

// Relaxed order is enough because the flag guards no other data. The exception unwinds to
// referenceRun, which keeps the lines already written and does not count the row in progress.
void pollCancel(const std::atomic<bool>& cancel) {
  if (cancel.load(std::memory_order_relaxed)) throw Cancelled{};
}

std::string trimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Adjacent blanks yield an empty part between them, and an empty text yields one empty part, so
// the result is never empty.
std::vector<std::string> splitAtBlanks(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t blank = text.find(' ', start);
    if (blank == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, blank - start));
    start = blank + 1;
  }
}

// Shell sort of dValues[lFirst..dLast] with gaps halved from half the range; dCompanion takes exactly the
// moves of dValues when bUse_Companion is set. Progress and the time of day are not kept here: the result is
// 0.
int32_t lSort_Array(std::vector<double>& dValues, bool bAscending, std::vector<double>& dCompanion,
                    const std::string& sProgress_Text, bool bShow_Progress, bool bUse_Companion,
                    int32_t lFirst, double dLast) {
  (void)sProgress_Text;
  (void)bShow_Progress;
  // A dLast of 0 stands for the last element, which is how the calls in this file sort whole
  // tables with 0, 0. A range that really ends at element 0 therefore cannot be requested.
  if (dLast == 0 && lFirst >= 0) dLast = static_cast<double>(dValues.size()) - 1;
  const int64_t last = static_cast<int64_t>(dLast);
  // Seven elements give dLast 6 and the gaps 3 and 1; halving 1 then gives 0, which ends the loop.
  int64_t gap = static_cast<int64_t>(std::floor((dLast - lFirst) / 2));
  if (gap < 1 && dLast > lFirst) gap = 1;  // a range of two elements still gets its pass with gap 1
  while (gap >= 1) {
    for (int64_t c = 0; c < gap; ++c) {
      for (int64_t j = lFirst + c + gap; j <= last; j += gap) {
        const double t = dValues[static_cast<size_t>(j)];
        // Both values are lifted out before the shifts below overwrite their slot. Callers without
        // a companion pass the sorted vector itself here, so it must not be touched unless
        // bUse_Companion is set.
        const double tc = bUse_Companion ? dCompanion[static_cast<size_t>(j)] : 0.0;
        int64_t k = j - gap;
        while (k >= lFirst) {
          const double v = dValues[static_cast<size_t>(k)];
          // Ascending order stops at an equal value, so equal elements do not pass each other
          // within a chain; descending order stops only at a greater one and moves t past its
          // equals.
          if (bAscending ? (t >= v) : (t < v)) break;
          dValues[static_cast<size_t>(k + gap)] = v;
          if (bUse_Companion) dCompanion[static_cast<size_t>(k + gap)] = dCompanion[static_cast<size_t>(k)];
          k -= gap;
        }
        dValues[static_cast<size_t>(k + gap)] = t;
        if (bUse_Companion) dCompanion[static_cast<size_t>(k + gap)] = tc;
      }
    }
    gap = static_cast<int64_t>(std::floor(static_cast<double>(gap) / 2));
  }
  return 0;
}

// Decimal places to step (bFrom_Step false) or step to decimal places (true), through their texts.
double dE_Count(double dValue, bool bFrom_Step) {
  if (!bFrom_Step) {
    // Zero places means a step of 1. Otherwise the step is spelled out: 3 places append two zeros
    // and a 1, giving "0,001". The comma is passed to the parser explicitly, so the run's own
    // separator plays no part.
    if (dValue == 0) return 1;
    std::string text = "0,";
    for (double i = 1; i <= dValue - 1; i += 1) text += "0";
    text += "1";
    return parseRegionalNumber(text, ",").value_or(0);
  }
  std::string text = plainDecimalText(dValue, ",");
  int count = 0;
  while (count < static_cast<int>(text.size()) && (text[count] == '0' || text[count] == ',')) ++count;
  // The count takes in the comma, hence the minus 1: "0,001" has four leading characters before
  // its 1, giving 3 places.
  return count - 1;
}

// Connection table and shunt ratio table for one shunt value, each sum built highest selected column first.
void enumerate(const std::vector<double>& R, bool shuntFlag, double shunt, std::vector<double>& C,
               std::vector<double>& Q, const std::atomic<bool>& cancel) {
  const int32_t count = static_cast<int32_t>(C.size());
  for (int32_t k = 0; k <= count - 1; ++k) {
    pollCancel(cancel);
    std::string text = sDec_To_Bin(static_cast<double>(k) + 1);
    text.erase(0, 1);
    const std::vector<std::string> digits = splitAtBlanks(text);
    double sum = 0;
    // The order fixes the rounding of the sum, and later code compares these values with ==, so
    // adding from the other end could change results. For 100, 200, 400 and mask 5 the sum is
    // 1/400 + 1/100, giving 80 ohms.
    for (int b = static_cast<int>(digits.size()) - 1; b >= 0; --b) {
      if (digits[static_cast<size_t>(b)] == "1") sum = 1 / R[static_cast<size_t>(b)] + sum;
    }
    double resistance = 1 / sum;
    // The ratio below uses the total including the shunt: 80 ohms with a shunt of 20 gives 100 and
    // a ratio of 0.2.
    if (shuntFlag) resistance = resistance + shunt;
    C[static_cast<size_t>(k)] = resistance;
    Q[static_cast<size_t>(k)] = shunt / resistance;
  }
}

// The uniqueness analysis of one shunt value; leaves C sorted ascending and D overwritten.
void analyseUniqueness(std::vector<double>& C, std::vector<double>& D, ResultList& results,
                       const std::string& sep, const std::atomic<bool>& cancel) {
  const int32_t U = static_cast<int32_t>(C.size()) - 1;
  // Keeps the mask order that the sort destroys: element k belongs to mask k + 1, which is how the
  // two sets of the closest pair are found again below.
  std::vector<double> connectionCopy = C;
  lSort_Array(C, true, C, texts::kProgressSortConnections, true, false, 0, 0);
  results.append(std::string(texts::kMinMaxPrefix) + plainDecimalText(C[0], sep) + texts::kMinMaxMiddle +
                 plainDecimalText(C[static_cast<size_t>(U)], sep) + ".");
  if (U == 0) {  // one connection: no neighbour to compare with
    results.append(texts::kSingleValue);
    return;
  }

  double runningMinimum = kRunningMinimumStart;
  double minuendValue = 0, subtrahendValue = 0;
  for (int32_t k = 0; k <= U - 1; ++k) {
    pollCancel(cancel);
    D[static_cast<size_t>(k)] = C[static_cast<size_t>(k) + 1] - C[static_cast<size_t>(k)];
    // The strict comparison keeps the first of several equal minima, the pair with the smallest
    // resistances.
    if (runningMinimum > D[static_cast<size_t>(k)]) {
      runningMinimum = D[static_cast<size_t>(k)];
      minuendValue = C[static_cast<size_t>(k) + 1];
      subtrahendValue = C[static_cast<size_t>(k)];
    }
  }
  // Keeps each difference at the position of its pair in C; the percentages below need that
  // pairing after D itself is sorted.
  std::vector<double> differenceCopy = D;
  lSort_Array(D, true, D, texts::kProgressSortDiffs, true, false, 0, 0);

  double minuendMask = 0, subtrahendMask = 0;
  for (int32_t k = 0; k <= U; ++k) {
    // Exact equality is sound because minuendValue is a copy of one of these elements. The masks
    // are reported only when the smallest difference is not 0, and then all values are distinct
    // and the match is unique.
    if (connectionCopy[static_cast<size_t>(k)] == minuendValue) {
      minuendMask = static_cast<double>(k) + 1;
      break;
    }
  }
  for (int32_t k = 0; k <= U; ++k) {
    if (connectionCopy[static_cast<size_t>(k)] == subtrahendValue) {
      subtrahendMask = static_cast<double>(k) + 1;
      break;
    }
  }

  if (D[0] != 0) {
    results.append(std::string(texts::kMinDiffOhms) + plainDecimalText(D[0], sep) + ".");
    results.append(std::string(texts::kMinDiffSets) + sDec_To_Bin(minuendMask) + texts::kMinDiffSetsAnd +
                   sDec_To_Bin(subtrahendMask) + ".");
    for (int32_t k = 0; k <= U - 1; ++k) {
      pollCancel(cancel);
      // Each difference is taken relative to the larger value of its pair, so the smallest
      // percentage can belong to another pair than the smallest ohms: 10, 20, 31 has its least
      // difference, 10, in the first pair (50 %), but its least percentage, about 35.5, in the
      // second.
      D[static_cast<size_t>(k)] =
          differenceCopy[static_cast<size_t>(k)] / C[static_cast<size_t>(k) + 1] * 100;
    }
    lSort_Array(D, true, D, texts::kProgressSortPercent, true, false, 0, 0);
    results.append(std::string(texts::kMinDiffPercent) + plainDecimalText(D[0], sep) + ".");
  } else {
    results.append(texts::kZeroDifference);
  }
}

// The accuracy search of one row: what survives between the shunt steps and passes.
struct AccuracySearch {
  double measuringAccuracy = 0;
  double lastShunt = 0;
  double passMinimum = kRunningMinimumStart;
  int16_t tieCount = 0;
};

// One shunt value of the accuracy search; true when the sweep pass ends here.
bool shuntStep(std::vector<double>& C, std::vector<double>& Q, double s, AccuracySearch& search,
               const std::atomic<bool>& cancel) {
  const int32_t U = static_cast<int32_t>(C.size()) - 1;
  // Q must make the same moves as C, because the loop below multiplies the relative gap at k by
  // the ratio of that same connection.
  lSort_Array(C, true, Q, texts::kProgressSortConnections, true, true, 0, 0);
  search.passMinimum = kRunningMinimumStart;
  for (int32_t k = 1; k <= U; ++k) {
    pollCancel(cancel);
    // With totals 100 and 120 and a shunt of 20, r is 1/6 and the ratio is 1/6, so p is about
    // 0.028. The smallest p over all neighbours rates this shunt.
    const double r = 1 - C[static_cast<size_t>(k) - 1] / C[static_cast<size_t>(k)];
    const double p = r * Q[static_cast<size_t>(k)];
    if (p == search.passMinimum && search.tieCount < INT16_MAX) ++search.tieCount;
    if (p < search.passMinimum) {
      search.passMinimum = p;
      search.tieCount = 1;
    }
  }
  // Recorded before the decision, so when the pass ends this is the first shunt that did worse,
  // one step beyond the best, and the refinement counts back from it.
  search.lastShunt = s;
  // When several pairs share the minimum, the step neither ends the pass nor changes the best
  // accuracy, though lastShunt has already moved on.
  if (search.tieCount <= 1) {
    if (search.measuringAccuracy > search.passMinimum) return true;
    search.measuringAccuracy = search.passMinimum;
  }
  return false;
}

// An unbounded result (measuring accuracy or supply voltage 0) is written as the unreachable sign.
std::string resultText(double value, const std::string& sep) {
  if (std::isinf(value) && value > 0) return texts::kUnreachable;
  return numberText(value, sep);
}

void writeAccuracyResults(const AccuracySearch& search, const RunSettings& settings, ResultList& results) {
  const std::string& sep = settings.decimalSeparator;
  const double accuracy = search.measuringAccuracy;
  // An accuracy of 0.02 with analyserAccuracy 3 needs (1 / 0.02) / 1000 = 0.05 volts; at a supply
  // of 5 the analyser figure is log10(1 / 0.1) = 1. The verdict compares these rounded figures, so
  // a voltage of 5.0004 still passes a supply of 5.
  const double voltage = roundHalfEven((1 / accuracy) / std::pow(10.0, settings.analyserAccuracy), 3);
  const double analyser = roundHalfEven(std::log10(1 / (settings.supplyVoltage * accuracy)), 3);
  const int places = static_cast<int>(roundToWhole(settings.shuntAccuracy));
  results.append(std::string(texts::kAccuracyPrefix) + plainDecimalText(accuracy, sep) +
                 texts::kAccuracyShunt + numberText(roundHalfEven(search.lastShunt, places), sep) +
                 texts::kOhmEnd);
  results.append(std::string(texts::kVoltagePrefix) + resultText(voltage, sep) + texts::kVoltageUnit);
  results.append(std::string(texts::kAnalyserPrefix) + resultText(analyser, sep) + texts::kAnalyserUnit);
  if (voltage > settings.supplyVoltage || analyser > settings.analyserAccuracy) {
    if (settings.goodResultsOnly) {
      // Takes back the row line and the three result lines above. The removal after it drops the
      // row end of the preceding row, which referenceRun then appends again, so a hidden row
      // leaves no doubled separator.
      for (int i = 0; i < 4; ++i) results.removeLast();
      if (results.count() > 0) results.removeLast();
    } else {
      results.append(texts::kVerdictBad);
    }
  } else {
    results.append(texts::kVerdictGood);
  }
}

}  // namespace

RunOutcome referenceRun(const Workbook& book, const RunSettings& settings, ResultList& results,
                        const std::atomic<bool>& cancel) {
  RunOutcome outcome;
  const std::string& sep = settings.decimalSeparator;
  const bool checkRows = settings.mode == Mode::kCheckRows;
  int32_t rowIndex = 0;
  double shunt = 0;
  AccuracySearch search;  // its tie count is never reset, only overwritten before it is read
  try {
    while (rowPresent(book, rowIndex)) {
      RowReadResult read = readRow(book, rowIndex, sep);
      if (!read.row) {
        outcome.kind = RunOutcome::Kind::kBadCell;
        outcome.bad = read.bad;
        break;
      }
      const ResistorRow& row = *read.row;
      const int n = static_cast<int>(row.values.size());
      // Tested before the shift and the allocations, since the tables double with each resistor: 3
      // resistors need 7 connections and 6 differences.
      if (n >= kOverflowRowLength) {
        outcome.kind = RunOutcome::Kind::kFailed;
        outcome.failure = makeFailure(FailureKind::kOverflow);
        break;
      }
      const size_t count = (size_t{1} << n) - 1;
      std::vector<double> C(count), Q(count), D(count - 1);

      // These defaults give a run without a shunt exactly one round, at 0. With the flag, the
      // first pass goes from 0 to the row's maximum in tenths: 400 gives steps of 40.
      double sweepStart = 0, sweepEnd = 0, sweepStep = 1;
      if (settings.shuntFlag) {
        sweepEnd = row.maximum;
        sweepStep = row.maximum / 10;
      }

      std::string rowLine =
          std::string(texts::kRowLinePrefix) + std::to_string(rowIndex + 1) + ": " + trimBlanks(row.text);
      if (checkRows && settings.shuntFlag) {
        rowLine +=
            std::string(texts::kRowLineShunt) + numberText(roundHalfEven(shunt, 10), sep) + texts::kOhmEnd;
      } else {
        rowLine += ".";
      }
      results.append(rowLine);

      // A single resistor has no neighbouring pair to search. In the row check analyseUniqueness
      // handles this case itself, after its line with the smallest and largest value.
      if (!checkRows && n == 1) {
        results.append(texts::kSingleValue);
      } else {
        while (true) {
          if (!checkRows) {
            // Each pass starts afresh; the best value of a coarser pass would otherwise end the
            // finer one at its first step with a single smaller minimum.
            search.measuringAccuracy = 0;
            search.lastShunt = 0;
            search.passMinimum = kRunningMinimumStart;
          }
          const double end = sweepEnd, step = sweepStep;
          shunt = sweepStart;
          while (shunt <= end) {
            enumerate(row.values, settings.shuntFlag, shunt, C, Q, cancel);
            if (checkRows) {
              analyseUniqueness(C, D, results, sep, cancel);
            } else if (shuntStep(C, Q, shunt, search, cancel)) {
              break;
            }
            const double next = shunt + step;
            // Without a shunt, refinement narrows the sweep to 0..0 with step 0, and this exit is
            // what keeps that pass from looping forever.
            if (next == shunt) break;  // a step that no longer moves the shunt ends the pass
            shunt = next;
          }
          if (checkRows) break;

          const double finestStep = dE_Count(settings.shuntAccuracy, false);
          // Tested after the pass, so the last pass is the first one whose step lies below the
          // finest step.
          if (sweepStep >= finestStep) {
            // The best shunt lies about one step before lastShunt, so going back two steps covers
            // both sides of it. A pass with step 40 that ended at 200 is followed by 120 to 200 in
            // steps of 8.
            sweepStart = search.lastShunt - 2 * sweepStep;
            if (sweepStart < 0) sweepStart = 0;
            sweepEnd = search.lastShunt;
            sweepStep = (sweepEnd - sweepStart) / 10;
            continue;
          }
          writeAccuracyResults(search, settings, results);
          break;
        }
      }

      if (results.count() != 0 && !equalsNoCase(results.last(), texts::kRowEnd))
        results.append(texts::kRowEnd);
      ++rowIndex;
      // The row line prints shunt before the sweep sets it, so without this reset the next row
      // would show the value left by this one.
      shunt = 0;
    }
  } catch (const Cancelled&) {
    outcome.kind = RunOutcome::Kind::kCancelled;
  } catch (const FailureError& e) {
    outcome.kind = RunOutcome::Kind::kFailed;
    outcome.failure = e.failure();
  } catch (const std::bad_alloc&) {
    outcome.kind = RunOutcome::Kind::kFailed;
    outcome.failure = makeFailure(FailureKind::kMemory);
  }
  // Reached on every outcome. The index advances only after a finished row, so a bad cell, failure
  // or cancellation leaves the current row uncounted.
  outcome.rowsCompleted = rowIndex;
  return outcome;
}

std::vector<std::string> referenceLines(const std::vector<double>& row, const RunSettings& settings) {
  const MemoryWorkbook book = MemoryWorkbook::ofNumbers({row});
  LineList results;
  const std::atomic<bool> cancel{false};
  // The outcome is dropped, so a failed run shows only in the lines it managed to write.
  referenceRun(book, settings, results, cancel);
  return results.lines();
}

}  // namespace tarvelin::reference
