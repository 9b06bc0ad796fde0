// What the checker writes of each record besides the result lines: JSON Lines on stdout and the rows of the
// threshold table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/standard_output.h"
#include "export/threshold_table.h"
#include "session/json_record.h"
#include "session/output_rows.h"

namespace tarvelin {

// Writes the records of a run as JSON lines to `json` as they come (none when null) and collects them as
// threshold-table rows (tolerance mode).
class RowOutput : public RecordSink {
 public:
  RowOutput(const RunSettings& settings, StandardOutput* json, bool table)
      : settings_(settings), json_(json), table_(table) {}
  void record(const RowRecord& record) override;
  // The JSON line of a record is made on the thread that computed its row.
  bool prepares() const override { return json_ != nullptr; }
  void prepare(const RowRecord& record, std::string& text) const override;
  void recordPrepared(const RowRecord& record, std::string_view text) override;

  const std::vector<ThresholdTableRow>& tableRows() const { return tableRows_; }

 private:
  void keepTableRow(const RowRecord& record);

  const RunSettings& settings_;
  StandardOutput* json_;
  bool table_;
  std::vector<ThresholdTableRow> tableRows_;
};

}  // namespace tarvelin
