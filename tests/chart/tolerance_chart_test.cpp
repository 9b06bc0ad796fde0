// The level chart of a tolerance row: its captions say the row's shunt as its lines do, and it marks the
// tightest pair of the analysis.
#include "chart/tolerance_chart.h"

#include <gtest/gtest.h>

#include <atomic>

#include "analysis/result_lines.h"
#include "check/progress.h"
#include "common/number_text.h"
#include "common/texts.h"

namespace tarvelin {
namespace {

// The text between `prefix` and the next `end` in `text`; "" when either is missing.
std::string between(const std::string& text, const std::string& prefix, const std::string& end) {
  const size_t from = text.find(prefix);
  if (from == std::string::npos) return {};
  const size_t to = text.find(end, from + prefix.size());
  if (to == std::string::npos) return {};
  return text.substr(from + prefix.size(), to - from - prefix.size());
}

TEST(ToleranceChart, SaysTheShuntAsTheLinesDoAndMarksTheTightestPair) {
  struct Case {
    std::vector<double> row;
    double fixedShunt;
    std::string separator;
    std::string shunt;  // as the line and the caption both say it; "" where a search finds it
  };
  const Case cases[] = {
      {{1000, 2200, 4700, 10000}, 0, ",", ""},
      {{1000, 2200, 4700, 10000}, 0, ".", ""},
      {{1000, 2000, 3900}, 1234.56789012345, ",", "1234,56789012345"},
      {{1000, 2000, 3900}, 1500, ".", "1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.size() * 10 + (c.fixedShunt > 0));
    ToleranceSettings settings;
    if (c.fixedShunt > 0) settings.fixedShunt = c.fixedShunt;
    SilentProgress progress;
    std::atomic<bool> cancel{false};
    WorkPoll poll(progress, cancel);
    const ConnectionValues values(c.row, poll);
    const ToleranceResult result = analyseTolerance(values, c.row, settings, poll);
    Lines lines;
    appendToleranceLines(result, c.fixedShunt > 0, c.separator, lines);
    const LevelChart chart = toleranceChart(3, c.row, settings, result, c.separator);

    const std::string lineShunt =
        between(lines[0], c.fixedShunt > 0 ? texts::kToleranceFixedShunt : texts::kToleranceBestShunt,
                texts::kToleranceOhmEnd);
    ASSERT_FALSE(lineShunt.empty()) << lines[0];
    EXPECT_EQ(between(chart.subtitle, "Шунт ", " Ом;"), lineShunt) << chart.subtitle;
    if (!c.shunt.empty()) {
      EXPECT_EQ(lineShunt, c.shunt);
    } else {
      // A found shunt: 6 significant digits at most, though the search's figure has more.
      size_t digits = 0;
      for (char ch : lineShunt) digits += ch >= '0' && ch <= '9';
      EXPECT_LE(digits, 6u) << lineShunt;
      EXPECT_NE(lineShunt, numberText(result.shunt, c.separator));
    }

    ASSERT_GE(chart.tightest, 0);
    EXPECT_EQ(chart.mask(chart.tightest), result.tightest.larger);
    EXPECT_EQ(chart.mask(chart.tightest + 1), result.tightest.smaller);
  }
}

}  // namespace
}  // namespace tarvelin
