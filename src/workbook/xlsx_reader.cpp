// Reader of zip-packaged XML workbooks (.xlsx, .xlsm, .xltx, .xltm) on orcus's SAX parser: the active sheet's
// cells with the values the spreadsheet application gives (cached formula results, shared and inline strings,
// dates by number format). The sheet is read as its rows are asked for: inflated and cut on a thread of its
// own, its pieces parsed on several, a bounded number of them ahead of the rows asked for.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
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

// The errors of parsing a part as the readers name them.
template <typename Parse>
void asPartErrors(const std::string& part, Parse&& parse) {
  try {
    parse();
  } catch (const std::bad_alloc&) {
    throw ReadError{ReadError::Kind::kMemory, {}};
  } catch (const std::exception&) {  // orcus's own errors, and std::stoi's on bad character references
    throw ReadError{ReadError::Kind::kDamagedPart, part};
  }
}

// Parses a part piece by piece, cut where `depth` elements are open; broken XML and a root element left open
// are the damaged part. The read errors of the part's stream and of the handler pass (no std::exception).
template <typename Handler>
void parsePart(const ZipPackage& package, const std::string& part, int depth, Handler& handler) {
  ZipPartStream stream = package.open(part);
  bool closed = false;
  asPartErrors(part, [&] { closed = parseXmlPieces(stream, depth, handler); });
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

class SheetHandler {
 public:
  SheetHandler(const SheetContext& context, SheetCells& out) : cx_(context), out_(out) {}

  // A handler of a piece that starts inside the sheet, after its root (and inside its sheetData when
  // `inSheetData`). Rows before the piece's first row reference are numbered from 0, relative to the row
  // after the last row of the piece before: relativeRows() of them were kept, and nextRow() stays relative
  // when no row of the piece has a reference.
  void continuePiece(bool inSheetData) {
    rootSeen_ = true;
    inSheetData_ = inSheetData;
    relative_ = true;
  }
  int relativeRows() const { return relativeRows_; }
  bool endsRelative() const { return relative_; }
  int nextRow() const { return nextRow_; }
  bool rowsOrdered() const { return rowsOrdered_; }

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

  void startRow() {
    int row = nextRow_;
    if (!pendingRef_.empty()) {
      if (!parseXmlInt(std::string_view(pendingRef_), row) || row < 1 || row > kMaxRows) damaged();
      --row;
      relative_ = false;
    } else if (relative_) {
      relativeRow_ = true;
    }
    if (row >= kMaxRows) damaged();
    if (!out_.rows.empty() && row <= out_.rows.back().row) rowsOrdered_ = false;
    current_ = {row, static_cast<uint32_t>(out_.cells.size()), 0};
    inRow_ = true;
    nextColumn_ = 0;
    cellsOrdered_ = true;
  }

  void finishRow() {
    inRow_ = false;
    nextRow_ = current_.row + 1;
    current_.count = static_cast<uint32_t>(out_.cells.size()) - current_.first;
    const bool relative = relativeRow_;
    relativeRow_ = false;
    if (current_.count == 0) return;
    auto begin = out_.cells.begin() + current_.first;
    if (!cellsOrdered_)
      std::stable_sort(begin, out_.cells.end(),
                       [](const StoredCell& a, const StoredCell& b) { return a.position < b.position; });
    out_.rows.push_back(current_);
    if (relative) ++relativeRows_;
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
  bool rootSeen_ = false;
  std::string rootName_;

  std::string pendingRef_, pendingType_, pendingStyle_;
  bool inSheetData_ = false, inRow_ = false, inCell_ = false;
  bool inValue_ = false, inInline_ = false, inInlineText_ = false, hasValue_ = false, hasInline_ = false;
  int phonetic_ = 0;
  int nextRow_ = 0, nextColumn_ = 0;
  bool rowsOrdered_ = true, cellsOrdered_ = true;
  bool relative_ = false, relativeRow_ = false;
  int relativeRows_ = 0;
  StoredRow current_{};
  int cellColumn_ = 0;
  int cellStyle_ = 0;
  std::string cellType_, value_, inline_;
};

// Sheets are cut into pieces between the rows of their sheetData.
constexpr int kSheetCutDepth = 2;

// A piece of the sheet parsed on its own: its rows with their cells, numbered in the sheet once the pieces
// before it are known.
struct SheetPiece {
  SheetCells cells;
  int relativeRows = 0;       // leading rows numbered from the row after the rows of the pieces before
  bool endsRelative = false;  // nextRow is relative too (no row of the piece has a reference)
  int nextRow = 0;            // the number a row without reference after the piece would take
  bool ordered = true;        // rows in ascending order within the piece
  bool closed = false;        // the sheet's root element ends in this piece
  std::string rootName;       // of the first piece
  uint64_t begin = 0, end = 0;
  std::exception_ptr error;  // thrown when the reading of rows reaches the piece
};

SheetPiece parseSheetPiece(XmlPiece& text, const SheetContext& cx, bool first) {
  SheetPiece piece;
  piece.begin = text.begin;
  piece.end = text.end;
  SheetHandler handler(cx, piece.cells);
  if (!first)
    handler.continuePiece(text.openAtStart.size() == 2 && localName(text.openAtStart[1]) == "sheetData");
  LocalNames<SheetHandler> adapter(handler);
  try {
    asPartErrors(*cx.part, [&] { parseXmlPiece(text, adapter); });
  } catch (...) {
    // The rows before the damage stay readable: the error is thrown when a row after them is asked for.
    piece.error = std::current_exception();
  }
  piece.closed = adapter.closed();
  piece.relativeRows = handler.relativeRows();
  piece.endsRelative = handler.endsRelative();
  piece.nextRow = handler.nextRow();
  piece.ordered = handler.rowsOrdered();
  if (first) piece.rootName = handler.rootName();
  text.text = std::string();
  return piece;
}

// The sheet part inflated and cut on a reading thread of its own and its pieces parsed on several threads,
// handed out in the part's order; a bounded number of pieces is read ahead of the one handed out last, so the
// memory does not grow with the sheet. Without threads the caller parses the whole part itself.
class SheetStream {
 public:
  // Throws ReadError for a missing part, std::system_error when no reading thread can be started.
  SheetStream(const ZipPackage& package, const SheetContext& context)
      : package_(package), cx_(context), stream_(package.open(*context.part)), size_(stream_.size()) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Half the cores: the rows read are computed on the others, and parsing is about as fast as they take
    // them; a few more threads than needed cost nothing but their stacks.
    const unsigned wanted = std::clamp(cores / 2, 1u, kMostParsers);
    try {
      for (unsigned i = 0; i < wanted; ++i) parsers_.emplace_back([this] { parse(); });
    } catch (const std::system_error&) {
      // Fewer parsing threads; with none the reading thread parses too.
    }
    parserCount_ = parsers_.size();
    ahead_ = 2 * parserCount_ + 2;
    try {
      reader_ = std::thread([this] { read(); });
    } catch (...) {
      stop();
      throw;
    }
  }
  ~SheetStream() { stop(); }
  SheetStream(const SheetStream&) = delete;
  SheetStream& operator=(const SheetStream&) = delete;

  uint64_t size() const { return size_; }

  // The next piece in the part's order; none at the part's end. Throws the error that ended the reading when
  // the pieces before it are taken, and ReadCancelled when the cancel flag is found set while it waits.
  std::optional<SheetPiece> next() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (auto found = parsed_.find(taken_); found != parsed_.end()) {
        SheetPiece piece = std::move(found->second);
        parsed_.erase(found);
        ++taken_;
        changed_.notify_all();
        return piece;
      }
      if (cutDone_ && taken_ == cutCount_) {
        if (cutError_) std::rethrow_exception(cutError_);
        return std::nullopt;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(kCancelLookMs));
      package_.poll().check();
    }
  }

 private:
  struct Stopped {};
  // Parsing threads at most: beyond this many the reading thread, which inflates and cuts, is the limit.
  static constexpr unsigned kMostParsers = 8;
  // How often a wait for the next piece looks at the cancel flag.
  static constexpr int kCancelLookMs = 20;

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable()) reader_.join();
    for (std::thread& t : parsers_) t.join();
    parsers_.clear();
  }

  void read() {
    try {
      asPartErrors(*cx_.part, [&] {
        cutXmlPieces(stream_, kSheetCutDepth, [&](XmlPiece&& piece) {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return stop_ || cutCount_ - taken_ < ahead_; });
          if (stop_) throw Stopped{};
          const uint64_t index = cutCount_++;
          if (parserCount_ == 0) {
            lock.unlock();
            SheetPiece parsed = parseSheetPiece(piece, cx_, index == 0);
            lock.lock();
            parsed_.emplace(index, std::move(parsed));
          } else {
            toParse_.emplace_back(index, std::move(piece));
          }
          changed_.notify_all();
        });
      });
      std::lock_guard lock(mutex_);
      cutDone_ = true;
    } catch (const Stopped&) {
      return;
    } catch (...) {
      std::lock_guard lock(mutex_);
      cutError_ = std::current_exception();
      cutDone_ = true;
    }
    changed_.notify_all();
  }

  void parse() {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !toParse_.empty(); });
      if (stop_) return;
      auto [index, text] = std::move(toParse_.front());
      toParse_.pop_front();
      lock.unlock();
      SheetPiece parsed = parseSheetPiece(text, cx_, index == 0);
      lock.lock();
      parsed_.emplace(index, std::move(parsed));
      changed_.notify_all();
    }
  }

  const ZipPackage& package_;
  const SheetContext cx_;
  ZipPartStream stream_;  // read by the reading thread only
  const uint64_t size_;
  size_t parserCount_ = 0;
  uint64_t ahead_ = 2;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<uint64_t, XmlPiece>> toParse_;
  std::map<uint64_t, SheetPiece> parsed_;
  uint64_t cutCount_ = 0, taken_ = 0;
  bool cutDone_ = false, stop_ = false;
  std::exception_ptr cutError_;
  std::thread reader_;
  std::vector<std::thread> parsers_;
};

// The rows of the active sheet. They are read as they are asked for, in order, from a SheetStream, and the
// rows the caller has released are dropped with their piece. A row missing in the order (where a table ends)
// has the rest of the sheet read, since a row out of order may still name it. A sheet whose rows are not in
// ascending order (the application writes them in order), a released row asked for again, or a machine that
// starts no thread make the sheet parsed whole, once, and kept.
class XlsxWorkbook : public Workbook {
 public:
  XlsxWorkbook(std::shared_ptr<const ZipPackage> package, std::string part, TextTable shared,
               std::vector<bool> dateStyles, bool date1904)
      : package_(std::move(package)),
        part_(std::move(part)),
        shared_(std::move(shared)),
        dateStyles_(std::move(dateStyles)),
        date1904_(date1904) {
    try {
      stream_ = std::make_unique<SheetStream>(*package_, context());
    } catch (const std::system_error&) {
      parseWhole();
      return;
    }
    size_ = stream_->size();
    // The first piece says what the part is, before any row is asked for.
    std::optional<SheetPiece> first = stream_->next();
    if (!first) throw ReadError{ReadError::Kind::kDamagedPart, part_};
    if (first->error && first->cells.rows.empty()) std::rethrow_exception(first->error);
    checkRoot(first->rootName);
    take(std::move(*first));
  }

  CellValue cell(int row, int column) const override {
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns) return CellValue::empty();
    if (!whole_) {
      if (row < droppedBelow_) {
        parseWhole();
      } else {
        while (row > lastRow_ && stream_) takeNext();
        // A row missing here may still come later, out of order: only the rest of the sheet tells.
        if (stream_ && !has(row))
          while (stream_ && !whole_) takeNext();
      }
    }
    if (whole_) return cellOf(cells_, row, column);
    const SheetPiece* piece = pieceOf(row);
    return piece ? cellOf(piece->cells, row, column) : CellValue::empty();
  }

  double shareBefore(int row) const override {
    if (whole_) {
      auto r = std::lower_bound(cells_.rows.begin(), cells_.rows.end(), row,
                                [](const StoredRow& a, int b) { return a.row < b; });
      return cells_.rows.empty() ? 1 : static_cast<double>(r - cells_.rows.begin()) / cells_.rows.size();
    }
    if (size_ == 0) return 1;
    if (const SheetPiece* piece = pieceOf(row)) {
      const std::vector<StoredRow>& rows = piece->cells.rows;
      const auto r = std::lower_bound(rows.begin(), rows.end(), row,
                                      [](const StoredRow& a, int b) { return a.row < b; });
      const double within = static_cast<double>(r - rows.begin()) / rows.size();
      return std::min(1.0, (piece->begin + within * (piece->end - piece->begin)) / size_);
    }
    return stream_ ? std::min(1.0, static_cast<double>(readTo_) / size_) : 1.0;
  }

  void releaseRowsBefore(int row) const override {
    if (whole_) return;
    while (!pieces_.empty() && pieces_.front().cells.rows.back().row < row) {
      droppedBelow_ = pieces_.front().cells.rows.back().row + 1;
      pieces_.pop_front();
    }
  }

 private:
  SheetContext context() const { return SheetContext{&part_, &shared_, &dateStyles_, date1904_}; }

  void checkRoot(std::string_view rootName) const {
    if (rootName != "worksheet" && rootName != "macrosheet") {
      if (rootName == "chartsheet" || rootName == "dialogsheet")
        throw ReadError{ReadError::Kind::kNoCells, {}};
      throw ReadError{ReadError::Kind::kDamagedPart, part_};
    }
  }

  bool has(int row) const {
    const SheetPiece* piece = pieceOf(row);
    if (!piece) return false;
    const std::vector<StoredRow>& rows = piece->cells.rows;
    const auto r =
        std::lower_bound(rows.begin(), rows.end(), row, [](const StoredRow& a, int b) { return a.row < b; });
    return r != rows.end() && r->row == row;
  }

  // The kept piece whose rows reach `row` first, or none.
  const SheetPiece* pieceOf(int row) const {
    const auto p = std::lower_bound(pieces_.begin(), pieces_.end(), row,
                                    [](const SheetPiece& a, int b) { return a.cells.rows.back().row < b; });
    return p == pieces_.end() ? nullptr : &*p;
  }

  CellValue cellOf(const SheetCells& cells, int row, int column) const {
    auto r = std::lower_bound(cells.rows.begin(), cells.rows.end(), row,
                              [](const StoredRow& a, int b) { return a.row < b; });
    if (r == cells.rows.end() || r->row != row) return CellValue::empty();
    auto first = cells.cells.begin() + r->first, last = first + r->count;
    auto c = std::lower_bound(first, last, static_cast<uint32_t>(column),
                              [](const StoredCell& a, uint32_t b) { return a.position < b; });
    if (c == last || c->position != static_cast<uint32_t>(column)) return CellValue::empty();
    return storedValue(*c, cells.texts, shared_);
  }

  // Takes the next piece of the stream, or ends the stream at the part's end.
  void takeNext() const {
    if (error_) std::rethrow_exception(error_);
    std::optional<SheetPiece> piece = stream_->next();
    if (!piece) {
      stream_.reset();
      if (!closed_) throw ReadError{ReadError::Kind::kDamagedPart, part_};
      return;
    }
    take(std::move(*piece));
  }

  // Numbers the piece's rows in the sheet and keeps it; a piece that ended in an error ends the stream there.
  void take(SheetPiece&& piece) const {
    if (piece.error) error_ = piece.error;
    std::vector<StoredRow>& rows = piece.cells.rows;
    for (int i = 0; i < piece.relativeRows; ++i) {
      rows[i].row += nextRow_;
      if (rows[i].row >= kMaxRows) throw ReadError{ReadError::Kind::kDamagedPart, part_};
    }
    nextRow_ = piece.endsRelative ? nextRow_ + piece.nextRow : piece.nextRow;
    closed_ = closed_ || piece.closed;
    readTo_ = piece.end;
    if (rows.empty()) return;
    const int relative = piece.relativeRows;
    if (!piece.ordered || rows.front().row <= lastRow_ ||
        (relative > 0 && static_cast<size_t>(relative) < rows.size() &&
         rows[relative].row <= rows[relative - 1].row)) {
      parseWhole();
      return;
    }
    lastRow_ = rows.back().row;
    pieces_.push_back(std::move(piece));
  }

  // Parses the sheet whole, once, and keeps it.
  void parseWhole() const {
    stream_.reset();
    pieces_.clear();
    whole_ = true;
    cells_ = SheetCells();
    SheetContext cx = context();
    SheetHandler handler(cx, cells_);
    parsePart(*package_, part_, kSheetCutDepth, handler);
    handler.finish();
    checkRoot(handler.rootName());
  }

  std::shared_ptr<const ZipPackage> package_;
  std::string part_;
  TextTable shared_;
  std::vector<bool> dateStyles_;
  bool date1904_;

  mutable std::unique_ptr<SheetStream> stream_;  // none once the part is read to its end, or parsed whole
  mutable std::deque<SheetPiece> pieces_;        // kept pieces with rows, in order, rows numbered
  mutable int lastRow_ = -1;                     // the last row taken from the stream
  mutable int nextRow_ = 0;                      // the number of a row without reference after it
  mutable int droppedBelow_ = 0;                 // rows below were dropped with their pieces
  mutable bool closed_ = false;
  mutable std::exception_ptr error_;  // where the stream ended: thrown for the rows after the last kept one
  mutable uint64_t readTo_ = 0;
  uint64_t size_ = 0;

  mutable bool whole_ = false;
  mutable SheetCells cells_;  // the whole sheet, once parsed whole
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
