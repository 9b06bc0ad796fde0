// The checker's records as JSON lines and threshold-table rows.
#include "cli/row_output.h"

namespace tarvelin {

// Sends each record out as one JSON line, built either in record or by prepare into a caller's
// buffer for recordPrepared; both paths end in keepTableRow, which collects threshold rows.
void RowOutput::record(const RowRecord& record) {
  if (json_) json_->write(jsonRecord(record, settings_) + "\n");
  keepTableRow(record);
}

void RowOutput::prepare(const RowRecord& record, std::string& text) const {
  text += jsonRecord(record, settings_);
  text += '\n';
}

void RowOutput::recordPrepared(const RowRecord& record, std::string_view text) {
  // Needs a non-null json_, the condition prepares() reports.
  json_->write(text);
  keepTableRow(record);
}

void RowOutput::keepTableRow(const RowRecord& record) {
  if (table_)
    if (std::optional<ThresholdTableRow> row = thresholdRow(record, settings_))
      tableRows_.push_back(std::move(*row));
}

}  // namespace tarvelin
