// The workbook layer: one read-only view of the active sheet of a table file, whatever its format.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace tarvelin {

// A cell's value as the spreadsheet application gives it.
struct CellValue {
  enum class Type { kEmpty, kNumber, kText, kDate, kBool, kError };
  Type type = Type::kEmpty;
  double number = 0;  // kNumber, kDate (serial day number), kBool (1 or 0)
  std::string text;   // kText (UTF-8), kError ("#DIV/0!" and the like)

  static CellValue empty() { return {}; }
  static CellValue ofNumber(double v) { return {Type::kNumber, v, {}}; }
  static CellValue ofText(std::string t) { return {Type::kText, 0, std::move(t)}; }
  static CellValue ofDate(double serial) { return {Type::kDate, serial, {}}; }
  static CellValue ofBool(bool b) { return {Type::kBool, b ? 1.0 : 0.0, {}}; }
  static CellValue ofError(std::string t) { return {Type::kError, 0, std::move(t)}; }
  // A stored value of any type: `number` serves numbers, dates and truth values, `t` texts and errors.
  static CellValue of(Type type, double number, std::string t) {
    switch (type) {
      case Type::kNumber:
        return ofNumber(number);
      case Type::kDate:
        return ofDate(number);
      case Type::kBool:
        return ofBool(number != 0);
      case Type::kText:
        return ofText(std::move(t));
      case Type::kError:
        return ofError(std::move(t));
      case Type::kEmpty:
        break;
    }
    return empty();
  }
};

// Thrown by openWorkbook() and by a workbook's cell() when they find the cancel flag set while they read.
struct ReadCancelled {};

// The active sheet of an opened workbook. Rows and columns count from 0. A reader may read lazily, so the
// cell() of a workbook from openWorkbook() may throw FailureError (kind kFile, naming the file, or kMemory)
// when the rest of the file turns out to be damaged, or ReadCancelled.
class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual CellValue cell(int row, int column) const = 0;
  // A cheap estimate of the share of the sheet (0 to 1) that lies before `row`, for a progress display;
  // negative when the reader cannot tell.
  virtual double shareBefore(int row) const {
    (void)row;
    return -1;
  }
  // The caller will not ask for the rows before `row` again, or hardly ever: a reader may drop what it keeps
  // of them, so that its memory does not grow with the table. Such a row, if asked for after all, still gives
  // its cells (read again, maybe slowly).
  virtual void releaseRowsBefore(int row) const { (void)row; }
};

// Opens a table file read-only and takes its active sheet. The reader is chosen by the file's content (a zip
// package, an OLE2 compound file, else text read as .csv), not by its name. Throws FailureError with kind
// kFile and a Russian description naming the file when it cannot be read, and kind kMemory when it needs more
// memory than the system gives. A given cancel flag, which must outlive the workbook, is polled every
// millisecond or so of reading, now and in later cell() calls.
std::unique_ptr<Workbook> openWorkbook(const std::string& path, const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
