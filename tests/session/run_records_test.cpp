// Records as the engine delivers them: their line ranges in the list, the lookup of a selected line, the
// bound, and the outputs made from them.
#include "session/run_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "check/progress.h"
#include "run/line_list.h"
#include "session/json_record.h"
#include "session/output_rows.h"
#include "session/run_outputs.h"
#include "session/suggest_run.h"
#include "support/memory_workbook.h"
#include "support/random_rows.h"

namespace tarvelin {
namespace {

using reference::MemoryWorkbook;

// Rows of one value, short rows (in parallel) and rows with equal connections, for every mode.
MemoryWorkbook mixedRows() {
  return MemoryWorkbook::ofNumbers(testing::mixedRows({.seed = 5,
                                                       .rows = 120,
                                                       .maxValues = 7,
                                                       .singleEvery = 17,
                                                       .singleAt = 3,
                                                       .equalEvery = 13,
                                                       .equalAt = 4}));
}

TEST(RowRecords, EachRecordNamesTheLinesItWroteAndEveryLineFindsItsRow) {
  const MemoryWorkbook book = mixedRows();
  for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy, Mode::kTolerance})
    for (bool goodOnly : {false, true})
      for (int threads : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << " good only " << goodOnly
                                          << " threads " << threads);
        RunSettings settings;
        settings.mode = mode;
        settings.goodResultsOnly = goodOnly && mode != Mode::kCheckRows;
        settings.threads = threads;
        LineList list;
        list.append("вывод до прогона");
        RunRecords records(settings);
        SilentProgress progress;
        std::atomic<bool> cancel{false};
        const RunOutcome outcome =
            runCheck(book, settings, list, progress, cancel, RecordOutputs{{&records}});
        ASSERT_EQ(outcome.kind, RunOutcome::Kind::kFinished);
        ASSERT_FALSE(records.records().empty());
        const std::vector<std::string>& lines = list.lines();
        for (const RowRecord& r : records.records()) {
          const std::string prefix = "Строка №" + std::to_string(r.row) + ":";
          ASSERT_EQ(lines[r.firstLine].compare(0, prefix.size(), prefix), 0) << lines[r.firstLine];
          ASSERT_GE(r.lineCount, 2);
          ASSERT_EQ(lines[r.firstLine + r.lineCount], ".") << "the row end follows the record's lines";
          EXPECT_EQ(r.tolerance.has_value(), mode == Mode::kTolerance && r.values.size() > 1);
        }
        // Every line maps to the nearest row line at or above it: the row's own lines and its row end.
        // (A first row dropped by good-results-only takes the line before it along.)
        if (lines[0] == "вывод до прогона") {
          EXPECT_EQ(records.atLine(0), nullptr) << "above the first row";
        }
        for (int i = records.records().front().firstLine; i < static_cast<int>(lines.size()); ++i) {
          const RowRecord* r = records.atLine(i);
          ASSERT_NE(r, nullptr);
          EXPECT_LE(r->firstLine, i);
          EXPECT_LE(i, r->firstLine + r->lineCount);
          EXPECT_EQ(records.byRow(r->row), r);
        }
      }
}

TEST(RowRecords, BeyondTheBoundNoneIsKeptAndTheRunSaysSo) {
  RunRecords records(RunSettings{}, 30);
  RowRecord row;
  row.values = {1, 2};
  for (int i = 1; i <= 3; ++i) {
    row.row = i;
    records.record(row);
  }
  EXPECT_EQ(records.records().size(), 3u);
  row.row = 4;
  records.record(row);
  EXPECT_TRUE(records.overflowed());
  EXPECT_TRUE(records.records().empty());
  EXPECT_EQ(records.byRow(1), nullptr);
  EXPECT_FALSE(records.overflowMessage().empty());
}

TEST(RowRecords, OutputsOfARecord) {
  RowRecord row;
  row.row = 2;
  row.values = {1000, 2200};
  EXPECT_EQ(
      jsonRecord(row, Mode::kAccuracy),
      "{\"row\":2,\"values\":[1000,2200],\"mode\":\"accuracy\",\"measuring_accuracy\":null,"
      "\"shunt_ohm\":null,\"min_supply_voltage\":null,\"min_analyser_accuracy\":null,\"suitable\":null}");
  RunSettings settings;
  EXPECT_FALSE(thresholdRow(row, settings.tolerance));
  EXPECT_FALSE(chartInput(row, settings));
  row.tolerance = ToleranceResult{1500, 0.1, 0b10, 0b01, 0.05, 0.05, true};
  settings.decimalSeparator = ".";
  ASSERT_TRUE(thresholdRow(row, settings.tolerance));
  EXPECT_EQ(thresholdRow(row, settings.tolerance)->shunt, 1500);
  ASSERT_TRUE(chartInput(row, settings));
  EXPECT_EQ(chartInput(row, settings)->decimalSeparator, ".");
}

// The outputs of a run, built in one place: the JSON objects of every record in row order (made on the
// workers or here), the threshold rows of the tolerance records, the first row with a result and every
// record, the same for any thread count. With good results only a dropped row reaches none of them.
TEST(RunOutputs, EveryOutputGetsEachRecordInRowOrder) {
  const MemoryWorkbook book = mixedRows();
  for (bool goodOnly : {false, true}) {
    std::optional<std::string> oneThread;
    for (int threads : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << "good only " << goodOnly << " threads " << threads);
      RunSettings settings;
      settings.mode = Mode::kTolerance;
      settings.supplyVoltage = 5;
      settings.tolerance.supplyVoltage = 5;
      settings.goodResultsOnly = goodOnly;
      settings.threads = threads;
      std::string json;
      WantedOutputs wanted;
      wanted.json = [&json](std::string_view text) { json += text; };
      wanted.table = wanted.first = wanted.records = true;
      RunOutputs outputs(settings, std::move(wanted));
      LineList list;
      SilentProgress progress;
      const std::atomic<bool> cancel{false};
      const RunKept kept = outputs.kept(runCheck(book, settings, list, progress, cancel, outputs.sinks()));
      ASSERT_EQ(kept.outcome.kind, RunOutcome::Kind::kFinished);
      ASSERT_TRUE(kept.records);
      const std::vector<RowRecord>& records = kept.records->records();
      ASSERT_FALSE(records.empty());
      std::string expected;
      size_t tolerance = 0;
      for (const RowRecord& r : records) {
        expected += jsonRecord(r, settings) + "\n";
        if (r.tolerance) ++tolerance;
        if (goodOnly) {
          EXPECT_TRUE(!r.tolerance || r.tolerance->suitable) << r.row;
        }
      }
      EXPECT_EQ(json, expected);
      EXPECT_EQ(kept.table.size(), tolerance);
      const auto first = std::find_if(records.begin(), records.end(),
                                      [](const RowRecord& r) { return r.tolerance.has_value(); });
      ASSERT_NE(first, records.end());
      ASSERT_TRUE(kept.first);
      EXPECT_EQ(kept.first->row, first->row) << "the first record with a result";
      EXPECT_EQ(oneThread.value_or(json), json);
      oneThread = json;
    }
  }
}

TEST(SuggestionRecords, EachRankFindsTheLinesOfItsRow) {
  SuggestRequest request;
  request.series = ESeries::kE12;
  request.conductors = 3;
  request.count = 3;
  request.seconds = 5;
  std::atomic<bool> cancel{false};
  const SuggestOutcome outcome = runSuggestion(request, cancel);
  ASSERT_TRUE(outcome.problem.empty());
  ASSERT_EQ(outcome.rows.size(), 3u);
  const RunRecords records = suggestionRecords(outcome, RunSettings{}, 10);
  EXPECT_EQ(records.atLine(10), nullptr) << "the header line belongs to no row";
  for (const RowRecord& r : records.records()) {
    const std::string& first = outcome.lines[r.firstLine - 10];
    EXPECT_NE(first.find(std::to_string(r.row)), std::string::npos) << first;
    EXPECT_EQ(outcome.lines[r.firstLine - 10 + r.lineCount], ".");
    EXPECT_EQ(records.atLine(r.firstLine + r.lineCount), &r);
  }
  request.low = 1000;
  request.high = 100;
  EXPECT_FALSE(runSuggestion(request, cancel).problem.empty()) << "no search: nothing runs";
  cancel = true;
  request.high = 100000;
  EXPECT_TRUE(runSuggestion(request, cancel).cancelled);
}

}  // namespace
}  // namespace tarvelin
