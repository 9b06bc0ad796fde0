// The progress caption, built only when a front end shows it.
#include "check/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "common/texts.h"

namespace tarvelin {

// Turns a Progress snapshot into one line of text: the stage selects the wording, and each wording
// carries the counter of k and total. Stages that name a shunt pass it through roundHalfEven and
// then numberText with the caller's separator. The yield stage also uses the two helpers below,
// percentDone for the share and timeLeftText for the remaining time.
std::string Progress::caption(const std::string& separator) const {
  const std::string counter = std::to_string(k) + texts::kProgressCounter + std::to_string(total);
  switch (stage) {
    case Stage::kEnumerate:
      return std::string(texts::kProgressEnumerate) + numberText(roundHalfEven(shunt, 10), separator) +
             texts::kProgressEnumerateStep + numberText(step, separator) + texts::kProgressEnumerateEnd +
             counter;
    case Stage::kSortConnections:
      return texts::kProgressSortConnections + counter;
    case Stage::kDiffOhms:
      return texts::kProgressDiffOhms + counter;
    case Stage::kMinuend:
      return texts::kProgressMinuend + counter;
    case Stage::kDiffPercent:
      return texts::kProgressDiffPercent + counter;
    case Stage::kAccuracy:
      return std::string(texts::kProgressAccuracy) + numberText(roundHalfEven(shunt, 10), separator) +
             texts::kProgressAccuracyEnd + counter;
    case Stage::kTolerance:
      return std::string(texts::kProgressTolerance) + numberText(roundHalfEven(shunt, 10), separator) +
             texts::kProgressToleranceEnd + counter;
    case Stage::kToleranceRow:
      return texts::kProgressToleranceRow + counter;
    case Stage::kYield: {
      // A total of zero or less counts as share 0, which avoids dividing by zero.
      std::string text =
          std::string(texts::kProgressYield) + numberText(roundHalfEven(shunt, 10), separator) +
          texts::kProgressYieldEnd + counter + texts::kProgressShareGap +
          std::to_string(percentDone(total > 0 ? static_cast<double>(k) / static_cast<double>(total) : 0)) +
          texts::kProgressPercent;
      // Zero seconds still prints, as 0:00; only a negative value drops this part.
      if (secondsLeft >= 0) text += texts::kProgressTimeLeft + timeLeftText(secondsLeft);
      return text;
    }
  }
  // Reached only when stage holds a value outside the enumerators, since each case returns.
  return counter;
}

int percentDone(double share) {
  // Written as a negation so that NaN also gives 0.
  if (!(share > 0)) return 0;
  if (share >= 1) return 100;
  // The cap keeps 100 for shares of 1 or more.
  return std::min(99, static_cast<int>(share * 100));
}

std::string timeLeftText(double seconds) {
  // Rounding comes before the split, so 59.6 becomes 60 and prints 1:00, not 0:60. The 1e12 limit
  // keeps infinity within llround's range; negatives and NaN give 0.
  const int64_t whole = seconds > 0 ? static_cast<int64_t>(std::llround(std::min(seconds, 1e12))) : 0;
  const int64_t hours = whole / 3600;
  const int64_t minutes = whole / 60 % 60;
  const int64_t rest = whole % 60;
  char text[48];
  // For example, 3725 seconds gives 1:02:05, and 125 gives 2:05.
  if (hours > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(rest));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(rest));
  return text;
}

}  // namespace tarvelin
