// A streamed .xlsx workbook of plain sheets, written into an OutputFile: numbers as the shortest digits that
// read back to the same double ("." whatever the locale), texts inline. Nothing here asks the C library to
// format a number, so the process locale never reaches the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarvelin {

class OutputFile;

class XlsxWriter {
 public:
  // Lines of one sheet: the format's limit.
  static constexpr int64_t kSheetLines = 1048576;

  explicit XlsxWriter(OutputFile& file);
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Ends the sheet being written, if any, and starts the next one, named `name` (UTF-8, at most 31
  // characters, none of []:*?/\).
  void addSheet(const std::string& name);
  // Starts the next line of the sheet (the first call starts line 1); cells follow from column A.
  void newLine();
  // The next cell of the line. A value that is not finite leaves its cell empty, as skipCell does.
  void number(double value);
  void text(std::string_view value);
  void skipCell();
  // Lines started in the current sheet.
  int64_t lines() const;

  // Writes the remaining parts and the zip directory; false when anything failed (the file says why).
  bool finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvelin
