// What the design report of a tolerance row says, before it is laid out on pages: the title block, the
// settings, the row's result lines, the tightest pairs, the threshold table, the firmware header's tables and
// the yield, all as text, and the chart its two views are drawn from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart/level_chart.h"
#include "export/firmware_header.h"
#include "run/record_sink.h"
#include "session/settings.h"

namespace tarvelin {

// Where the row came from and when the report was made.
struct ReportSource {
  std::string tableFile;  // the resistor table's file, as the user named it (UTF-8)
  std::string date;       // as the report shows it, "03.01.2027 06:40"
};

// A caption and its value, one line of a block of settings.
using ReportField = std::pair<std::string, std::string>;

struct ReportTable {
  std::vector<std::string> header;
  std::vector<double> widths;  // shares of the text width, one per column
  std::vector<std::vector<std::string>> rows;
};

// Rows of up to this many states get the whole threshold table; longer ones the kReportCutStates states
// around the tightest pair.
inline constexpr int64_t kReportWholeStates = 256;
inline constexpr int64_t kReportCutStates = 64;
// The tightest neighbouring pairs listed.
inline constexpr size_t kReportPairs = 10;

struct ReportContent {
  std::string title;  // "Отчёт о ряде резисторов: строка №3"
  std::vector<ReportField> about;
  ReportTable conductors;
  std::vector<ReportField> settings;
  std::vector<std::string> lines;     // the row's result lines, word for word
  std::vector<ReportField> firmware;  // with the ADC: the header's table size and CRC-32
  std::vector<ReportField> yield;     // when computed
  ReportTable pairs;
  ReportTable table;
  std::optional<std::string> tableCut;  // the line saying which part of a long table is shown
  LevelChart chart;
};

// The content of the report of `record` (hasRowResult: what a report is made of) analysed under `settings`;
// `header`, when given, holds the tables of the row's firmware header made already (the codes are not
// computed again). Throws FailureError (kMemory, kOverflow) when the row's bands cannot be computed.
ReportContent reportContent(const RowRecord& record, const RunSettings& settings, const ReportSource& source,
                            const FirmwareTables* header = nullptr);

}  // namespace tarvelin
