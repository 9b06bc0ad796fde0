// The design report of a tolerance row: one A4 PDF in Russian with searchable text in embedded fonts, the
// title block, the settings, the row's lines, the tightest pairs, both views of the chart as vector drawings,
// the threshold table and, with the ADC, the firmware header's size and CRC-32.
#pragma once

#include <QByteArray>
#include <string>

#include "report/report_content.h"
#include "run/record_sink.h"
#include "session/settings.h"

namespace tarvelin {

// Whether `path` names a file the report can be written as (.pdf, any letter case).
bool isReportPath(const std::string& path);

// The date and time of now as the report's title block says it: "03.01.2027 06:40".
std::string reportDate();

// The report laid out on A4 pages with «Страница N из M» at the foot of each. Needs a QGuiApplication (its
// fonts). Throws FailureError (kind kFile) when it cannot be drawn.
QByteArray designReportPdf(const ReportContent& content);

// Writes the report of `record` (hasRowResult) to `path`, whole or not at all through the one file writer;
// `header` as for reportContent. Throws FailureError of kind kFile naming the file and the cause when it
// cannot be written, and of kinds kMemory or kOverflow when the row's bands cannot be computed.
void writeDesignReport(const std::string& path, const RowRecord& record, const RunSettings& settings,
                       const ReportSource& source, const FirmwareTables* header = nullptr);

}  // namespace tarvelin
