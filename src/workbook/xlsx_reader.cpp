// Reader of zip-packaged XML workbooks (.xlsx, .xlsm, .xltx, .xltm) on orcus's SAX parser: the active sheet's
// cells with the values the spreadsheet application gives (cached formula results, shared and inline strings,
// dates by number format). The sheet is parsed up to the end of the table; the rest only when asked for.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "common/ascii_case.h"
#include "common/utf.h"
#include "workbook/calendar.h"
#include "workbook/date_format.h"
#include "workbook/reader_failure.h"
#include "workbook/readers.h"
#include "workbook/stored_cell.h"
#include "workbook/xml_part.h"
#include "workbook/zip_package.h"
#include "workbook/zip_relationships.h"

namespace tarvelin {

namespace {

// Sheet limits of the application; a reference beyond them is a damaged file.
constexpr int kMaxRows = 1048576;
// Equals column XFD, 24 * 676 + 6 * 26 + 4 = 16384, so no valid column needs more than the three
// letters that startCell reads.
constexpr int kMaxColumns = 16384;
// Texts in the XML carry characters XML cannot hold as _xHHHH_ (UTF-16 code units); "_x005F_" escapes "_".
std::string decodeEscapes(std::string s) {
  if (s.find("_x") == std::string::npos) return s;
  auto hexValue = [](std::string_view h, uint32_t& v) {
    v = 0;
    for (char c : h) {
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  };
  std::string out;
  out.reserve(s.size());
  // Units go through a decoder because a character beyond U+FFFF takes two escapes, such as
  // _xD83D__xDE00_, which together make one code point.
  Utf16Decoder decoder(out);
  for (size_t i = 0; i < s.size();) {
    uint32_t unit = 0;
    if (s[i] == '_' && i + 7 <= s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
        hexValue(std::string_view(s).substr(i + 2, 4), unit)) {
      // The whole escape is passed over, so its closing underscore cannot open another one:
      // "_x005F_x0041_" gives "_" and the scan resumes at "x0041_", leaving the literal text
      // "_x0041_".
      i += 7;
      decoder.unit(unit);
    } else {
      // Whatever the decoder still holds has to reach the output ahead of the plain byte that
      // follows it.
      decoder.flush();
      out.push_back(s[i++]);
    }
  }
  decoder.flush();
  return out;
}

// An ISO 8601 value of a "d" cell: yyyy-mm-dd, optionally Thh:mm[:ss[.fff]] and a zone (ignored).
std::optional<double> isoDateSerial(std::string_view s) {
  s = trimXmlSpace(s);
  int year = 0, month = 0, day = 0;
  // The length test comes first, since the fixed positions read after it exist only in a text of
  // at least 10 characters.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !parseXmlInt(s.substr(0, 4), year) ||
      !parseXmlInt(s.substr(5, 2), month) || !parseXmlInt(s.substr(8, 2), day))
    return std::nullopt;
  auto date = dateSerial(year, month, day);
  if (!date) return std::nullopt;
  double fraction = 0;
  if (s.size() > 10) {
    // Hours and minutes are both required after the T, which makes 16 characters the shortest text
    // with a time.
    if (s[10] != 'T' || s.size() < 16 || s[13] != ':') return std::nullopt;
    int hour = 0, minute = 0;
    double second = 0;
    if (!parseXmlInt(s.substr(11, 2), hour) || !parseXmlInt(s.substr(14, 2), minute) || hour > 24 ||
        minute > 59)
      return std::nullopt;
    // Marks where the time stops and the zone begins; it stays at 16 when there are no seconds.
    size_t end = 16;
    if (s.size() > 16 && s[16] == ':') {
      end = 17;
      while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end;
      // A second of 60 is accepted, as in a leap second; the scan above lets through digits and
      // dots alone, so no sign can get here.
      if (!parseXmlDouble(s.substr(17, end - 17), second) || second >= 61) return std::nullopt;
    }
    std::string_view zone = s.substr(end);
    if (!zone.empty() && zone != "Z" && zone.front() != '+' && zone.front() != '-') return std::nullopt;
    // Serials count days, so the time becomes a part of one: T18:30 gives (64800 + 1800) / 86400,
    // about 0.77.
    fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  }
  return *date + fraction;
}

// Thrown by the sheet handler where the table ends: rows below it are not needed for now.
struct TableEnd {};

// Parses a part piece by piece, cut where `depth` elements are open; broken XML and a root element left open
// are the damaged part. The read errors of the part's stream and of the handler pass (no std::exception).
template <typename Handler>
void parsePart(const ZipPackage& package, const std::string& part, int depth, Handler& handler) {
  ZipPartStream stream = package.open(part);
  bool closed = false;
  try {
    closed = parseXmlPieces(stream, depth, handler);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it has to be caught first; otherwise running out
    // of memory would be reported as a damaged part.
    throw ReadError{ReadError::Kind::kMemory, {}};
  } catch (const std::exception&) {  // orcus's own errors, and std::stoi's on bad character references
    throw ReadError{ReadError::Kind::kDamagedPart, part};
  }
  if (!closed) throw ReadError{ReadError::Kind::kDamagedPart, part};
}

struct SheetEntry {
  std::string name;
  std::string relId;
};

// Collects the sheet list, the active tab and the date system. The attributes of an element must
// arrive before its start call: they wait in the pending members until start uses them and clears
// them.
class WorkbookPartHandler {
 public:
  std::vector<SheetEntry> sheets;
  int activeTab = 0;
  bool date1904 = false;

  // The prefix separates the relationship id of a sheet (r:id) from a plain id attribute, and a
  // plain name from a prefixed one.
  void attribute(std::string_view name, bool prefixed, std::string_view value) {
    if (name == "name" && !prefixed)
      pendingName_ = value;
    else if (name == "id" && prefixed)
      pendingId_ = value;
    else if (name == "activeTab")
      pendingActive_ = value;
    else if (name == "date1904")
      pendingDate1904_ = value == "1" || value == "true";
  }
  void start(std::string_view name) {
    if (name == "sheets")
      inSheets_ = true;
    else if (name == "sheet" && inSheets_)
      sheets.push_back({pendingName_, pendingId_});
    else if (name == "workbookView" && !seenView_) {
      seenView_ = true;
      // A failed parse may leave any value behind, so the tab is set back to 0 explicitly. A tab
      // past the end of the list is dealt with in openXlsxWorkbook, once the number of sheets is
      // known.
      if (!parseXmlInt(pendingActive_, activeTab) || activeTab < 0) activeTab = 0;
    } else if (name == "workbookPr")
      date1904 = pendingDate1904_;
    // Cleared for each element, used or not, so that the name of, say, a defined name cannot pass
    // to a later sheet that lacks one.
    pendingName_.clear();
    pendingId_.clear();
    pendingActive_.clear();
    pendingDate1904_ = false;
  }
  void end(std::string_view name) {
    if (name == "sheets") inSheets_ = false;
  }
  void text(std::string_view) {}

 private:
  std::string pendingName_, pendingId_, pendingActive_;
  bool pendingDate1904_ = false;
  bool inSheets_ = false;
  bool seenView_ = false;
};

// Shared strings: the text runs of each item joined; phonetic runs (rPh) are not part of the value.
class SharedStringsHandler {
 public:
  // Cells refer to these strings by position, so the order of the items in the part must be kept.
  TextTable strings;

  void attribute(std::string_view, bool, std::string_view) {}
  void start(std::string_view name) {
    if (name == "si") {
      inItem_ = true;
      current_.clear();
    } else if (name == "rPh") {
      // A depth rather than a flag: t elements count as text again only when all open phonetic
      // runs have ended.
      ++phonetic_;
    } else if (name == "t" && inItem_ && phonetic_ == 0) {
      inText_ = true;
    }
  }
  void end(std::string_view name) {
    if (name == "si" && inItem_) {
      // An empty item is added too; leaving it out would shift the index of all strings after it.
      strings.add(decodeEscapes(std::move(current_)));
      current_ = std::string();
      inItem_ = false;
    } else if (name == "rPh") {
      if (phonetic_ > 0) --phonetic_;
    } else if (name == "t") {
      inText_ = false;
    }
  }
  void text(std::string_view v) {
    // Appends, because an item may have several runs and its text may come in several calls.
    // Characters between the elements are dropped here.
    if (inText_) current_.append(v);
  }

 private:
  std::string current_;
  bool inItem_ = false;
  bool inText_ = false;
  int phonetic_ = 0;
};

// Which cell formats (cellXfs, in order) show dates.
class StylesHandler {
 public:
  std::vector<std::pair<int, bool>> formats;  // numFmtId -> whether its formatCode shows dates
  // The position in this list is the style index that the s attribute of a cell gives.
  std::vector<int> cellFormatIds;

  void attribute(std::string_view name, bool, std::string_view value) {
    if (name == "numFmtId")
      pendingId_ = value;
    else if (name == "formatCode")
      pendingCode_ = value;
  }
  void start(std::string_view name) {
    int id = 0;
    bool hasId = parseXmlInt(pendingId_, id);
    if (name == "numFmt" && hasId)
      formats.emplace_back(id, isDateFormatCode(pendingCode_));
    else if (name == "cellXfs")
      inCellXfs_ = true;
    else if (name == "xf" && inCellXfs_)
      cellFormatIds.push_back(hasId ? id : 0);
    pendingId_.clear();
    pendingCode_.clear();
  }
  void end(std::string_view name) {
    if (name == "cellXfs") inCellXfs_ = false;
  }
  void text(std::string_view) {}

 private:
  std::string pendingId_, pendingCode_;
  bool inCellXfs_ = false;
};

// One row with at least one stored cell: its zero-based number and its slice of SheetCells::cells,
// from first over count entries.
struct StoredRow {
  int32_t row;
  uint32_t first;
  uint32_t count;
};

// Borrowed pointers to what a sheet needs from the rest of the workbook; the owner must keep them
// valid as long as the handler runs.
struct SheetContext {
  const std::string* part;
  const TextTable* shared;
  const std::vector<bool>* dateStyles;
  bool date1904;
};

struct SheetCells {
  std::vector<StoredRow> rows;
  std::vector<StoredCell> cells;
  TextTable texts;  // texts of this sheet's own cells; shared strings stay in the string table
};

// Turns the events of a sheet part into rows and cells. Flags record which of sheetData, row, c, v
// and is are open, so elements of the same name elsewhere are ignored. When asked to stop, it
// throws TableEnd out of a callback at the first row that cannot continue a table starting in row
// 0, column 0. Call finish() afterwards in either case, before searching the rows.
class SheetHandler {
 public:
  SheetHandler(const SheetContext& context, SheetCells& out, bool stopAtTableEnd)
      : cx_(context), out_(out), stopAtTableEnd_(stopAtTableEnd) {}

  int tableEndRow() const { return tableEnd_; }
  bool rootSeen() const { return rootSeen_; }
  std::string_view rootName() const { return rootName_; }

  void attribute(std::string_view name, bool prefixed, std::string_view value) {
    // Extension attributes with a prefix must not be taken for r, t or s.
    if (prefixed) return;
    if (name == "r")
      pendingRef_ = value;
    else if (name == "t")
      pendingType_ = value;
    else if (name == "s")
      pendingStyle_ = value;
  }

  void start(std::string_view name) {
    if (!rootSeen_) {
      rootSeen_ = true;
      rootName_ = name;
    }
    if (name == "c" && inRow_) {
      // Must run before clearPending below, as startRow must, since both read the pending
      // attributes.
      startCell();
    } else if (inCell_) {
      if (name == "v") {
        inValue_ = true;
        hasValue_ = true;
      } else if (name == "is") {
        inInline_ = true;
        hasInline_ = true;
      } else if (name == "rPh") {
        ++phonetic_;
      } else if (name == "t" && inInline_ && phonetic_ == 0) {
        inInlineText_ = true;
      }
    } else if (name == "row" && inSheetData_) {
      startRow();
    } else if (name == "sheetData") {
      inSheetData_ = true;
    }
    clearPending();
  }

  void end(std::string_view name) {
    if (inCell_) {
      if (name == "c")
        finishCell();
      else if (name == "v")
        inValue_ = false;
      else if (name == "is")
        inInline_ = false;
      else if (name == "rPh" && phonetic_ > 0)
        --phonetic_;
      else if (name == "t")
        inInlineText_ = false;
    } else if (name == "row" && inRow_) {
      finishRow();
    } else if (name == "sheetData") {
      inSheetData_ = false;
    }
  }

  void text(std::string_view v) {
    // Formula text arrives with neither flag set and is dropped; the cached result in v is what
    // counts.
    if (inValue_)
      value_.append(v);
    else if (inInlineText_)
      inline_.append(v);
  }

  // Orders rows and cells when the file did not (the application writes them in order).
  void finish() {
    if (!rowsOrdered_)
      std::stable_sort(out_.rows.begin(), out_.rows.end(),
                       [](const StoredRow& a, const StoredRow& b) { return a.row < b.row; });
  }

 private:
  [[noreturn]] void damaged() const { throw ReadError{ReadError::Kind::kDamagedPart, *cx_.part}; }

  void clearPending() {
    pendingRef_.clear();
    pendingType_.clear();
    pendingStyle_.clear();
  }

  // A row without r follows the previous one. With r="5" the one-based number becomes row 4.
  void startRow() {
    int row = nextRow_;
    if (!pendingRef_.empty()) {
      if (!parseXmlInt(std::string_view(pendingRef_), row) || row < 1 || row > kMaxRows) damaged();
      --row;
    }
    if (row >= kMaxRows) damaged();
    // A jump over the expected row means that row is blank, so the table ends there: after rows 0
    // to 2, a row with r="5" stops at 3. Once rows have come out of order this proves nothing, as
    // the skipped row may still follow, hence the rowsOrdered_ test.
    if (stopAtTableEnd_ && rowsOrdered_ && row > expectedRow_) stopAt(expectedRow_);
    if (!out_.rows.empty() && row <= out_.rows.back().row) rowsOrdered_ = false;
    current_ = {row, static_cast<uint32_t>(out_.cells.size()), 0};
    inRow_ = true;
    nextColumn_ = 0;
    cellsOrdered_ = true;
  }

  void finishRow() {
    inRow_ = false;
    nextRow_ = current_.row + 1;
    // startRow noted where the cells begin; what was added since then belongs to this row.
    current_.count = static_cast<uint32_t>(out_.cells.size()) - current_.first;
    if (current_.count == 0) {
      // A row that is written but holds no stored cell is as blank as a missing one.
      if (stopAtTableEnd_ && rowsOrdered_ && current_.row == expectedRow_) stopAt(current_.row);
      return;
    }
    auto begin = out_.cells.begin() + current_.first;
    if (!cellsOrdered_)
      std::stable_sort(begin, out_.cells.end(),
                       [](const StoredCell& a, const StoredCell& b) { return a.position < b.position; });
    out_.rows.push_back(current_);
    if (stopAtTableEnd_ && rowsOrdered_) {
      // After the sort above, begin is the leftmost cell. If it is not in column 0, the first
      // column is empty and the table ends at this row, although its cells have already been
      // stored.
      if (current_.row == expectedRow_ && begin->position != 0) stopAt(current_.row);
      expectedRow_ = current_.row + 1;
    }
  }

  void stopAt(int row) {
    tableEnd_ = row;
    // TableEnd is no std::exception, so it passes through parsePart and reaches
    // XlsxWorkbook::parse.
    throw TableEnd();
  }

  void startCell() {
    int column = nextColumn_;
    if (!pendingRef_.empty()) {
      column = 0;
      size_t i = 0;
      for (; i < pendingRef_.size() && i < 3; ++i) {
        const char letter = lowerAscii(pendingRef_[i]);
        if (letter < 'a' || letter > 'z') break;
        // Letters are digits 1 to 26 in base 26: "AB12" gives 1 * 26 + 2 = 28, which becomes
        // column 27 once made zero-based.
        column = column * 26 + (letter - 'a' + 1);
      }
      int refRow = 0;
      // The row in the reference is checked for its range only; the cell is stored under the row
      // element around it. A fourth letter fails here too, as it is not part of a number.
      if (i == 0 || column > kMaxColumns || !parseXmlInt(std::string_view(pendingRef_).substr(i), refRow) ||
          refRow < 1 || refRow > kMaxRows)
        damaged();
      --column;
    }
    // Catches a cell without a reference that follows one in the last column.
    if (column >= kMaxColumns) damaged();
    if (column < nextColumn_) cellsOrdered_ = false;
    nextColumn_ = column + 1;
    cellColumn_ = column;
    // Copied, because the pending values are cleared after this start tag and a formula element
    // inside the cell may bring a t attribute of its own.
    cellType_ = pendingType_;
    cellStyle_ = 0;
    if (!pendingStyle_.empty() && !parseXmlInt(std::string_view(pendingStyle_), cellStyle_)) damaged();
    inCell_ = true;
    inValue_ = inInline_ = inInlineText_ = hasValue_ = hasInline_ = false;
    phonetic_ = 0;
    value_.clear();
    inline_.clear();
  }

  void storeText(std::string text) {
    if (text.empty()) return;  // an empty text is an empty cell
    // The last field is the index of the text in this sheet's own table.
    out_.cells.push_back({column(), CellValue::Type::kText, 0, out_.texts.add(text)});
  }

  void storeNumber(double v) {
    CellValue value = styledNumber(v, dateStyle(), cx_.date1904);
    out_.cells.push_back({column(), value.type, value.number, 0});
  }

  uint32_t column() const { return static_cast<uint32_t>(cellColumn_); }
  bool dateStyle() const {
    // A style outside the table, or a workbook without styles, counts as no date.
    return cellStyle_ >= 0 && static_cast<size_t>(cellStyle_) < cx_.dateStyles->size() &&
           (*cx_.dateStyles)[cellStyle_];
  }

  void finishCell() {
    // Reset first, so that each early return below leaves the handler outside the cell.
    inCell_ = false;
    const std::string& t = cellType_;
    if (t == "inlineStr") {
      if (hasInline_)
        storeText(decodeEscapes(std::move(inline_)));
      else if (hasValue_)
        storeText(decodeEscapes(std::move(value_)));
      return;
    }
    if (!hasValue_) return;  // no value: a blank cell, or a formula never calculated
    if (t.empty() || t == "n") {
      if (trimXmlSpace(value_).empty()) return;
      double v = 0;
      if (!parseXmlDouble(value_, v)) damaged();
      storeNumber(v);
    } else if (t == "s") {
      uint32_t index = 0;
      if (!parseXmlInt(std::string_view(value_), index) || index >= cx_.shared->size()) damaged();
      // Skipped as in storeText, so that an empty shared string also reads as an empty cell.
      if (cx_.shared->at(index).empty()) return;
      // The kShared bit tells this index into the shared table from one into the sheet's own
      // texts.
      out_.cells.push_back({column(), CellValue::Type::kText, 0, index | StoredCell::kShared});
    } else if (t == "str") {
      storeText(decodeEscapes(std::move(value_)));
    } else if (t == "b") {
      std::string_view v = trimXmlSpace(value_);
      if (v.empty()) return;
      out_.cells.push_back({column(), CellValue::Type::kBool, v == "0" || v == "false" ? 0.0 : 1.0, 0});
    } else if (t == "e") {
      std::string v(trimXmlSpace(value_));
      if (v.empty()) return;
      out_.cells.push_back({column(), CellValue::Type::kError, 0, out_.texts.add(v)});
    } else if (t == "d") {
      if (trimXmlSpace(value_).empty()) return;
      auto serial = isoDateSerial(value_);
      if (!serial) damaged();
      // The value is a point in time; a cell not formatted as a date shows it in the book's own date system.
      if (dateStyle())
        out_.cells.push_back({column(), CellValue::Type::kDate, *serial, 0});
      else
        out_.cells.push_back(
            {column(), CellValue::Type::kNumber, *serial - (cx_.date1904 ? kDate1904Offset : 0), 0});
    } else {
      // An unknown cell type is refused rather than guessed at.
      damaged();
    }
  }

  const SheetContext& cx_;
  SheetCells& out_;
  bool stopAtTableEnd_;
  // Stays -1 when the sheet was read to its end.
  int tableEnd_ = -1;
  bool rootSeen_ = false;
  std::string rootName_;

  std::string pendingRef_, pendingType_, pendingStyle_;
  bool inSheetData_ = false, inRow_ = false, inCell_ = false;
  bool inValue_ = false, inInline_ = false, inInlineText_ = false, hasValue_ = false, hasInline_ = false;
  int phonetic_ = 0;
  // nextRow_ is the number for a row without r and moves on after blank rows too; expectedRow_ is
  // the row that would continue the table.
  int nextRow_ = 0, expectedRow_ = 0, nextColumn_ = 0;
  bool rowsOrdered_ = true, cellsOrdered_ = true;
  StoredRow current_{};
  int cellColumn_ = 0;
  int cellStyle_ = 0;
  std::string cellType_, value_, inline_;
};

// Serves the cells of the active sheet from memory. Opening reads just the table at the top; the
// first request at or below its end parses the sheet again, whole, and replaces what was stored.
class XlsxWorkbook : public Workbook {
 public:
  XlsxWorkbook(std::shared_ptr<const ZipPackage> package, std::string part, TextTable shared,
               std::vector<bool> dateStyles, bool date1904)
      : package_(std::move(package)),
        part_(std::move(part)),
        shared_(std::move(shared)),
        dateStyles_(std::move(dateStyles)),
        date1904_(date1904) {
    parse(true);
  }

  CellValue cell(int row, int column) const override {
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns) return CellValue::empty();
    // The full parse sets tableEnd_ back to -1, so this happens once. Damage further down the
    // sheet therefore shows here and not at opening.
    if (tableEnd_ >= 0 && row >= tableEnd_) parse(false);
    auto r = std::lower_bound(cells_.rows.begin(), cells_.rows.end(), row,
                              [](const StoredRow& a, int b) { return a.row < b; });
    if (r == cells_.rows.end() || r->row != row) return CellValue::empty();
    auto first = cells_.cells.begin() + r->first, last = first + r->count;
    auto c = std::lower_bound(first, last, static_cast<uint32_t>(column),
                              [](const StoredCell& a, uint32_t b) { return a.position < b; });
    if (c == last || c->position != static_cast<uint32_t>(column)) return CellValue::empty();
    return storedValue(*c, cells_.texts, shared_);
  }

  double shareBefore(int row) const override {
    auto r = std::lower_bound(cells_.rows.begin(), cells_.rows.end(), row,
                              [](const StoredRow& a, int b) { return a.row < b; });
    // Counts stored rows, not row numbers: with rows 0, 10, 20 and 30 stored, row 20 gives 2 / 4 =
    // 0.5. The test for no rows avoids dividing by zero.
    return cells_.rows.empty() ? 1 : static_cast<double>(r - cells_.rows.begin()) / cells_.rows.size();
  }

  // Parses the sheet, up to the table's end when `stop` (so that the rest is never inflated); otherwise
  // whole, once.
  void parse(bool stop) const {
    // Starts from nothing, as a second parse reads the top rows again and would otherwise store
    // them twice.
    cells_ = SheetCells();
    SheetContext context{&part_, &shared_, &dateStyles_, date1904_};
    SheetHandler handler(context, cells_, stop);
    tableEnd_ = -1;
    try {
      parsePart(*package_, part_, kSheetCutDepth, handler);
    } catch (const TableEnd&) {
      tableEnd_ = handler.tableEndRow();
    }
    handler.finish();
    // Checked after the parse, when the root name is known, and also after an early stop.
    if (handler.rootName() != "worksheet" && handler.rootName() != "macrosheet") {
      if (handler.rootName() == "chartsheet" || handler.rootName() == "dialogsheet")
        throw ReadError{ReadError::Kind::kNoCells, {}};
      throw ReadError{ReadError::Kind::kDamagedPart, part_};
    }
  }

 private:
  // Sheets are cut into pieces between the rows of their sheetData.
  static constexpr int kSheetCutDepth = 2;

  // Shared ownership keeps the package open, since cell() may have to read the part again long
  // after opening.
  std::shared_ptr<const ZipPackage> package_;
  std::string part_;
  TextTable shared_;
  std::vector<bool> dateStyles_;
  bool date1904_;
  // Mutable because cell() is const yet may trigger the full parse.
  mutable SheetCells cells_;
  mutable int tableEnd_ = -1;
};

}  // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(std::shared_ptr<const ZipPackage> packageRef,
                                           const std::string& document) {
  // Refers to the package itself, not to the pointer, so moving packageRef into the workbook at
  // the end does not affect it.
  const ZipPackage& package = *packageRef;
  // The workbook and style parts are cut between the items of their lists, shared strings between items.
  WorkbookPartHandler book;
  parsePart(package, document, 2, book);
  if (book.sheets.empty()) throw ReadError{ReadError::Kind::kNoSheets, {}};
  // The handler leaves no negative tab, so the cast keeps the value; with 3 sheets, tab 7 falls
  // back to the first.
  const SheetEntry& active =
      book.sheets[static_cast<size_t>(book.activeTab) < book.sheets.size() ? book.activeTab : 0];

  const WorkbookParts parts = workbookParts(package, document, active.relId, active.name);
  const std::string& sheetPart = parts.sheet;
  const std::string& sharedPart = parts.sharedStrings;
  const std::string& stylesPart = parts.styles;

  SharedStringsHandler strings;
  // Without this part the table stays empty, and a cell that refers to a shared string is then
  // reported as damage.
  if (!sharedPart.empty() && package.has(sharedPart)) parsePart(package, sharedPart, 1, strings);

  std::vector<bool> dateStyles;
  if (!stylesPart.empty() && package.has(stylesPart)) {
    StylesHandler styles;
    parsePart(package, stylesPart, 2, styles);
    dateStyles = dateStyleTable(styles.formats, styles.cellFormatIds);
  }

  return std::make_unique<XlsxWorkbook>(std::move(packageRef), sheetPart, std::move(strings.strings),
                                        std::move(dateStyles), book.date1904);
}

}  // namespace tarvelin
