// What the window's buttons do with a run's records, the same from the tolerance and ADC frames and the
// suggestion dialog: ask for the file, write it under the wait cursor, and say a failure the window's one
// way, the standard failure message naming the button's procedure and the step that failed.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "export/firmware_header.h"
#include "export/threshold_table.h"
#include "run/record_sink.h"
#include "session/settings.h"

class QWidget;

namespace tarvelin {

// Where an action asks and speaks.
struct RecordAction {
  QWidget* parent;
  QString folder;         // where the save dialog opens
  const char* procedure;  // the button's procedure, named by a failure
  QString title;          // of the other messages (empty: the product's name)
};

// The threshold table of `rows`, as .csv or .xlsx.
void saveThresholdTable(const RecordAction& action, const std::vector<ThresholdTableRow>& rows);
// The firmware header of `row`; tables above 64 KiB are said once it is written.
void saveFirmwareHeader(const RecordAction& action, const FirmwareHeaderRow& row);
// The design report of the record `record()` gives (hasRowResult) analysed under `settings`, its rows from
// table `file` (empty for rows of no file). `record` is called once the file is chosen, under the wait
// cursor; its FailureError (the analysis of a suggested row with the ADC) is said as the write's.
void saveDesignReport(const RecordAction& action, const std::function<RowRecord()>& record,
                      const RunSettings& settings, const QString& file);

}  // namespace tarvelin
