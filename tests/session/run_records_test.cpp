// Records as the engine delivers them: their line ranges in the list, the lookup of a selected line, the
// bound, and the outputs made from them.
#include "session/run_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "check/progress.h"
#include "run/line_list.h"
#include "run/run_engine.h"
#include "session/json_record.h"
#include "session/output_rows.h"
#include "session/rows_workbook.h"
#include "session/run_outputs.h"
#include "session/suggest_run.h"
#include "suggest/e_series.h"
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

// A record of chosen precise conductors gives its table, chart and header at those classes; the run's
// settings keep no mask of their own.
TEST(RowRecords, OutputsAtTheChosenClasses) {
  RunSettings settings;
  settings.mode = Mode::kTolerance;
  settings.tolerance.preciseTolerance = 0.001;
  RowRecord row;
  row.values = {1000, 2200, 4700};
  row.tolerance = ToleranceResult{1500, 0.1, {0b10, 0b01}, 0.05, 0.05, true};
  row.precise = PreciseChoice{PreciseChoice::Outcome::kNeeded, 0b101, true};
  EXPECT_EQ(thresholdRow(row, settings)->settings.preciseConductors, 0b101u);
  EXPECT_EQ(chartInput(row, settings)->tolerances.preciseConductors, 0b101u);
  settings.adc = AdcSettings{};
  row.adc = AdcResult{};
  row.adc->suitable = true;
  EXPECT_EQ(thresholdRow(row, settings)->settings.preciseConductors, 0b101u);
  EXPECT_EQ(chartInput(row, settings)->tolerances.preciseConductors, 0b101u);
  EXPECT_EQ(firmwareRow(row, settings)->tolerance.preciseConductors, 0b101u);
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

void expectSameResult(const AdcResult& kept, const AdcResult& own) {
  EXPECT_EQ(kept.shunt, own.shunt);
  EXPECT_EQ(kept.standardShunt, own.standardShunt);
  EXPECT_EQ(kept.minMarginLsb, own.minMarginLsb);
  EXPECT_EQ(kept.tightest.larger, own.tightest.larger);
  EXPECT_EQ(kept.tightest.smaller, own.tightest.smaller);
  EXPECT_EQ(kept.suitable, own.suitable);
  EXPECT_EQ(kept.overlap.has_value(), own.overlap.has_value());
  if (kept.overlap && own.overlap) {
    EXPECT_EQ(kept.overlap->larger, own.overlap->larger);
    EXPECT_EQ(kept.overlap->smaller, own.overlap->smaller);
  }
  EXPECT_EQ(kept.maxResistorTolerance, own.maxResistorTolerance);
  EXPECT_EQ(kept.toleranceShunt, own.toleranceShunt);
  EXPECT_EQ(kept.minAdcBits, own.minAdcBits);
}

// In the ADC's codes every row found keeps the result it was ranked by, completed with its fewest bits: the
// result, and the lines, a tolerance run with the ADC makes of that row; the analysis of a record in codes
// gives it too. Suitable rows at a free shunt, and unsuitable ones at a standard shunt.
TEST(SuggestionRecords, RowsKeepTheirOwnAnalysisInCodes) {
  for (const bool standard : {false, true}) {
    SCOPED_TRACE(standard ? "standard shunts" : "free shunt");
    SuggestRequest request;
    request.series = ESeries::kE12;
    request.conductors = standard ? 4 : 3;
    request.count = 4;
    request.seconds = 5;
    request.tolerance.resistorTolerance = 0.01;
    AdcSettings adc;
    adc.bits = standard ? 5 : 10;
    if (standard) {
      adc.standardShunts = seriesValues(ESeries::kE24, 1e-3, 1e9);
      request.shuntSeries = "E24";
    }
    request.adc = adc;
    const std::atomic<bool> never{false};
    const SuggestOutcome outcome = runSuggestion(request, never);
    ASSERT_EQ(outcome.rows.size(), 4u);
    const RunSettings settings = suggestionSettings(request);
    const RunRecords records = suggestionRecords(outcome, settings, 0);
    int unsuitable = 0;
    for (const RowRecord& record : records.records()) {
      SCOPED_TRACE(record.row);
      ASSERT_TRUE(record.adc);
      RunRecords run(settings);
      LineList lines;
      SilentProgress progress;
      ASSERT_EQ(
          runCheck(RowsWorkbook({record.values}), settings, lines, progress, never, RecordOutputs{{&run}})
              .kind,
          RunOutcome::Kind::kFinished);
      ASSERT_EQ(run.records().size(), 1u);
      ASSERT_TRUE(run.records().front().adc);
      expectSameResult(*record.adc, *run.records().front().adc);
      // The row line differs; the five lines of the ADC's figures follow it in both.
      for (int k = 1; k <= 5; ++k) EXPECT_EQ(outcome.lines[record.firstLine + k], lines.lines()[k]);
      const AdcAnalysis analysed = adcAnalysis(record, settings);
      ASSERT_TRUE(std::holds_alternative<RowRecord>(analysed));
      expectSameResult(*record.adc, *std::get<RowRecord>(analysed).adc);
      EXPECT_EQ(std::get<RowRecord>(analysed).row, record.row);
      unsuitable += !record.adc->suitable;
    }
    if (standard) {
      EXPECT_GT(unsuitable, 0) << "the unsuitable rows' overlaps and fewest bits";
    }
  }
}

}  // namespace
}  // namespace tarvelin
