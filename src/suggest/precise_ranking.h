// The suggestion with a precise class: the rows found ranked by the fewest conductors whose resistors must be
// of that class, each row's figures at its choice.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "check/work_poll.h"
#include "suggest/series_search.h"

namespace tarvelin {

// Rows the search keeps for each row shown when they are ranked by the precise class: the search ranks by
// the largest tolerance, which the rows needing the fewest precise conductors mostly have, so a few times
// the rows shown leaves room for those that rank higher by the class.
inline constexpr int kPreciseRankingPool = 4;

// Finds each row's fewest precise conductors under `tolerance` (whose preciseTolerance is set) and, with
// `adc`, the ADC's model; puts its figures (its ADC result, its margin with exact resistors) at that choice;
// and orders the rows by the count (rows that suit with none of the class first, rows that do not suit even
// with all of it last), then as ranksBefore does, keeping the first `count`. Throws RunCancelled from a poll
// with the rows as they were.
void rankByPreciseConductors(std::vector<SuggestedRow>& rows, const ToleranceSettings& tolerance,
                             const std::optional<AdcSettings>& adc, size_t count, WorkPoll& poll);

}  // namespace tarvelin
