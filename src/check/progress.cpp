// The progress caption, built only when a front end shows it.
#include "check/progress.h"

#include "common/number_text.h"
#include "common/texts.h"

namespace tarvelin {

// Builds the caption of one stage: its fixed text, then the counter "k / total", and for
// kEnumerate, kAccuracy and kTolerance the shunt between them. The separator reaches only
// numberText, for the shunt and the step; the counter goes through std::to_string and ignores it.
std::string Progress::caption(const std::string& separator) const {
  const std::string counter = std::to_string(k) + texts::kProgressCounter + std::to_string(total);
  switch (stage) {
    case Stage::kEnumerate:
      // The shunt passes through roundHalfEven first, while the step is handed to numberText as it
      // stands.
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
  }
  // Reached only when stage holds a value outside the enumerators, since each case returns.
  return counter;
}

}  // namespace tarvelin
