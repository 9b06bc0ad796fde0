// Accuracy mode: per shunt value one scan of the ordered connections; passes and refinements around it.
#include "analysis/accuracy.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "check/parallel.h"
#include "common/number_text.h"

namespace tarvelin {

namespace {

constexpr int kTieCountCap = 32767;  // the tie counter is a 16-bit integer that stops at its largest value

// Neighbours per chunk of a shunt step: a few milliseconds of work.
constexpr int64_t kStepChunk = int64_t{1} << 18;

// Step products are computed per block into a small buffer, so the compiler can vectorise the divisions; the
// minimum and the number of products equal to it do not depend on the order the products are visited in.
constexpr int64_t kProductBlock = 2048;

// One chunk of neighbours k = begin .. end - 1 (begin >= 1).
ShuntStep stepRange(const ConnectionValues& values, bool shuntFlag, double shunt, int64_t begin,
                    int64_t end) {
  ShuntStep step;
  const double s = shuntFlag ? shunt : 0.0;
  // Ascending value t stands at descending[size - t].
  const double* descending = values.descending();
  const int64_t size = values.size();
  double products[kProductBlock];
  for (int64_t blockEnd = size - begin + 1, first = size - end + 1; blockEnd > first;) {
    const int64_t blockBegin = blockEnd - kProductBlock > first ? blockEnd - kProductBlock : first;
    const int64_t length = blockEnd - blockBegin;
    const double* current = descending + blockBegin;
    for (int64_t i = 0; i < length; ++i) {
      const double value = current[i] + s;
      products[i] = (1 - (current[i + 1] + s) / value) * (shunt / value);
    }
    // Both branches are rare once the minimum has settled, so they cost almost nothing.
    for (int64_t i = 0; i < length; ++i) {
      if (products[i] < step.passMinimum) {
        step.passMinimum = products[i];
        step.tieCount = 1;
      } else if (products[i] == step.passMinimum && step.tieCount < kTieCountCap) {
        ++step.tieCount;
      }
    }
    blockEnd = blockBegin;
  }
  return step;
}

}  // namespace

double dE_Count(double dValue, bool bFrom_Step, const std::string& separator) {
  if (!bFrom_Step) {
    if (dValue == 0) return 1;
    std::string text = "0.";
    // The settings stop far below 400 places (run/run_settings.h); a longer text would only underflow.
    for (double i = 1; i <= dValue - 1 && i <= 400; ++i) text.push_back('0');
    text.push_back('1');
    double step = 0;
    std::from_chars(text.data(), text.data() + text.size(), step);
    return step;
  }
  std::string text = plainDecimalText(dValue, separator);
  int count = 0;
  for (char c : text) {
    if (c != '0' && c != ',') break;
    ++count;
  }
  return count - 1;
}

ShuntStep accuracyShuntStep(const ConnectionValues& values, bool shuntFlag, double shunt, WorkPoll& poll) {
  const int64_t upper = values.size() - 1;
  if (upper <= kStepChunk) {
    // One chunk, as chunkParts would run it, without its vector: short rows take a hundred steps each.
    poll(Progress{Progress::Stage::kAccuracy, shunt, 0, std::min<int64_t>(1, upper), upper + 1});
    return stepRange(values, shuntFlag, shunt, 1, upper + 1);
  }
  const std::vector<ShuntStep> parts = chunkParts<ShuntStep>(
      1, upper + 1, kStepChunk, poll.threads(),
      [&](int64_t begin, int64_t end) { return stepRange(values, shuntFlag, shunt, begin, end); },
      [&](int64_t done) {
        poll(Progress{Progress::Stage::kAccuracy, shunt, 0, std::min(1 + done * kStepChunk, upper),
                      upper + 1});
      });
  // Chunks combine in order into the minimum over all neighbours and the number of products equal to it.
  ShuntStep step;
  for (const ShuntStep& part : parts) {
    if (part.passMinimum < step.passMinimum) {
      step = part;
    } else if (part.passMinimum == step.passMinimum) {
      step.tieCount = std::min(step.tieCount + part.tieCount, kTieCountCap);
    }
  }
  return step;
}

AccuracyResult searchBestShunt(const ConnectionValues& values, const AccuracySettings& settings,
                               WorkPoll& poll) {
  double start = 0;
  double end = settings.shuntFlag ? settings.rowMaximum : 0;
  double step = settings.shuntFlag ? settings.rowMaximum / 10 : 1;
  const double tolerance = dE_Count(settings.shuntAccuracy, false);
  AccuracyResult result;
  for (;;) {
    result = AccuracyResult{};
    for (double shunt = start; shunt <= end;) {
      poll(Progress{Progress::Stage::kEnumerate, shunt, step, 0, values.size()});
      // A shunt whose sum with a connection value does not fit is a failed computation: passed over.
      if (std::isfinite(values[values.size() - 1] + shunt)) {
        const ShuntStep found = accuracyShuntStep(values, settings.shuntFlag, shunt, poll);
        result.lastShunt = shunt;
        if (found.tieCount <= 1) {
          if (result.measuringAccuracy > found.passMinimum) break;
          result.measuringAccuracy = found.passMinimum;
        }
      }
      const double next = shunt + step;
      if (next == shunt) break;  // a step too small to move the shunt ends the pass
      shunt = next;
    }
    // A step of 0 cannot get finer; only a tolerance that underflows to 0 would keep refining it.
    if (!(step >= tolerance) || step == 0) return result;
    start = result.lastShunt - 2 * step;
    if (start < 0) start = 0;
    end = result.lastShunt;
    step = (end - start) / 10;
  }
}

AccuracyFigures accuracyFigures(const AccuracyResult& result, const AccuracySettings& settings) {
  AccuracyFigures figures;
  const double accuracy = result.measuringAccuracy;
  figures.measuringAccuracy = accuracy;
  figures.minSupplyVoltage = roundHalfEven((1 / accuracy) / std::pow(10.0, settings.analyserAccuracy), 3);
  const double product = settings.supplyVoltage * accuracy;
  // A product beyond the range still needs a finite accuracy: the same logarithm taken in parts.
  figures.minAnalyserAccuracy =
      roundHalfEven(std::isinf(product) ? -(std::log10(settings.supplyVoltage) + std::log10(accuracy))
                                        : std::log10(1 / product),
                    3);
  figures.shunt = roundHalfEven(result.lastShunt, static_cast<int>(roundToWhole(settings.shuntAccuracy)));
  figures.suitable = !(figures.minSupplyVoltage > settings.supplyVoltage ||
                       figures.minAnalyserAccuracy > settings.analyserAccuracy);
  return figures;
}

}  // namespace tarvelin
