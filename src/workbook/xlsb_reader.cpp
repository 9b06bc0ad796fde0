// Reader of binary workbooks (.xlsb): the record streams of the workbook, shared-string, style and sheet
// parts of a zip package. Every record length and count is checked against the bytes that are really there.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "workbook/binary_values.h"
#include "workbook/date_format.h"
#include "workbook/read_poll.h"
#include "workbook/reader_failure.h"
#include "workbook/readers.h"
#include "workbook/zip_package.h"
#include "workbook/zip_relationships.h"

namespace tarvelin {

namespace {

// Sheet limits of the application; a cell beyond them is a damaged file.
constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxColumns = 16384;

// Byte offsets into a part are kept in 32 bits.
static_assert(ZipPackage::kMaxPartBytes <= std::numeric_limits<uint32_t>::max());

// Record types of the binary workbook format.
enum RecordType : uint32_t {
  kRowHdr = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellSt = 6,
  kCellIsst = 7,
  kFmlaString = 8,
  kFmlaNum = 9,
  kFmlaBool = 10,
  kFmlaError = 11,
  // Compact cell records without a column: each stands in the column after the previous cell of its row.
  kShortBlank = 12,
  kShortRk = 13,
  kShortError = 14,
  kShortBool = 15,
  kShortReal = 16,
  kShortSt = 17,
  kShortIsst = 18,
  kSstItem = 19,
  kFmt = 44,
  kXf = 47,
  kCellRString = 62,
  kBeginSheetData = 145,
  kEndSheetData = 146,
  kWbProp = 153,
  kBundleSh = 156,
  kBookView = 158,
  kBeginCellXfs = 617,
  kEndCellXfs = 618,
};

// A structural fault of the current part; turned into the read error naming the part.
struct Damaged {};

struct Record {
  uint32_t type = 0;
  std::string_view body;
  size_t offset = 0;  // of the record header in its part
};

// Walks the records of one part. A record type takes one or two bytes and a length one to four, seven bits
// each, the high bit telling that another byte follows.
class RecordStream {
 public:
  explicit RecordStream(std::string_view data, size_t begin = 0, size_t end = std::string_view::npos,
                        ReadPoll* poll = nullptr)
      : data_(data.substr(0, std::min(end, data.size()))), pos_(begin), poll_(poll) {}
  RecordStream(std::string_view data, ReadPoll& poll)
      : RecordStream(data, 0, std::string_view::npos, &poll) {}

  bool next(Record& r) {
    if (pos_ >= data_.size()) return false;
    r.offset = pos_;
    r.type = varint(2);
    uint32_t length = varint(4);
    if (length > data_.size() - pos_) throw Damaged{};
    r.body = data_.substr(pos_, length);
    pos_ += length;
    if (poll_) poll_->work(length + 2);
    return true;
  }
  size_t position() const { return pos_; }

 private:
  uint32_t varint(int maxBytes) {
    uint32_t value = 0;
    for (int i = 0; i < maxBytes; ++i) {
      if (pos_ >= data_.size()) throw Damaged{};
      auto byte = static_cast<unsigned char>(data_[pos_++]);
      value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) return value;
    }
    throw Damaged{};
  }

  std::string_view data_;
  size_t pos_;
  ReadPoll* poll_;
};

// Reads the fields of one record body; reading past its end is a damaged record.
class Fields {
 public:
  explicit Fields(std::string_view body) : body_(body) {}

  void skip(size_t n) { take(n); }
  uint8_t u8() { return static_cast<uint8_t>(*take(1)); }
  uint16_t u16() { return le16(reinterpret_cast<const unsigned char*>(take(2))); }
  uint32_t u32() { return le32(reinterpret_cast<const unsigned char*>(take(4))); }
  double f64() { return leDouble(reinterpret_cast<const unsigned char*>(take(8))); }
  // XLWideString: a 32-bit count of UTF-16 code units, then the units. Returns the text in UTF-8.
  std::string wideString() {
    uint32_t count = u32();
    return utf8(count);
  }
  // XLNullableWideString: as above, with the count 0xFFFFFFFF meaning no string.
  std::string nullableWideString() {
    uint32_t count = u32();
    return count == 0xFFFFFFFFu ? std::string() : utf8(count);
  }

 private:
  const char* take(size_t n) {
    if (n > body_.size() - pos_) throw Damaged{};
    const char* p = body_.data() + pos_;
    pos_ += n;
    return p;
  }

  std::string utf8(uint32_t count) {
    // The count is checked against the record before anything is allocated.
    if (count > (body_.size() - pos_) / 2) throw Damaged{};
    return utf16leToUtf8(reinterpret_cast<const unsigned char*>(take(size_t{count} * 2)), count);
  }

  std::string_view body_;
  size_t pos_ = 0;
};

// RichStr (BrtSSTItem, BrtCellRString): a flags byte, then the whole text; formatting runs and phonetic text
// follow it and are not needed, since the text already holds every run.
std::string richText(Fields& f) {
  f.skip(1);
  return f.wideString();
}

struct SheetEntry {
  std::string relId;
  std::string name;
};

// What the workbook part tells: the active sheet (the sheet list itself is only checked, not kept, so that a
// long list costs no memory), and the date system.
struct BookInfo {
  size_t sheetCount = 0;
  SheetEntry active;
  bool date1904 = false;
};

SheetEntry readSheetEntry(std::string_view body) {
  Fields f(body);
  f.skip(8);  // visibility, tab id
  SheetEntry sheet;
  sheet.relId = f.nullableWideString();
  sheet.name = f.wideString();
  return sheet;
}

BookInfo parseBook(std::string_view data, ReadPoll& poll) {
  BookInfo book;
  uint32_t activeTab = 0;
  bool viewSeen = false;
  RecordStream records(data, poll);
  Record r;
  while (records.next(r)) {
    Fields f(r.body);
    if (r.type == kBundleSh) {
      readSheetEntry(r.body);
      ++book.sheetCount;
    } else if (r.type == kBookView && !viewSeen) {
      // The first window's active tab is the sheet the workbook opens on.
      f.skip(24);  // position and size of the window, tab ratio, first visible tab
      activeTab = f.u32();
      viewSeen = true;
    } else if (r.type == kWbProp) {
      book.date1904 = f.u32() & 1;
    }
  }
  // A tab beyond the sheet list falls back to the first sheet.
  if (activeTab >= book.sheetCount) activeTab = 0;
  size_t index = 0;
  RecordStream again(data, poll);
  while (again.next(r)) {
    if (r.type == kBundleSh && index++ == activeTab) {
      book.active = readSheetEntry(r.body);
      break;
    }
  }
  return book;
}

// Whether each cell style (BrtXF of the cellXfs list) shows numbers as dates.
std::vector<bool> parseDateStyles(std::string_view data, ReadPoll& poll) {
  std::vector<std::pair<int, bool>> formats;
  std::vector<int> formatIds;
  bool inCellXfs = false;
  RecordStream records(data, poll);
  Record r;
  while (records.next(r)) {
    Fields f(r.body);
    if (r.type == kFmt) {
      uint16_t id = f.u16();
      formats.emplace_back(id, isDateFormatCode(f.wideString()));
    } else if (r.type == kBeginCellXfs) {
      inCellXfs = true;
    } else if (r.type == kEndCellXfs) {
      inCellXfs = false;
    } else if (r.type == kXf && inCellXfs) {
      f.skip(2);  // parent style
      formatIds.push_back(f.u16());
    }
  }
  return dateStyleTable(formats, formatIds);
}

// The shared-string table, decoded on demand from the part's bytes.
class SharedStrings {
 public:
  SharedStrings() = default;
  SharedStrings(std::string data, ReadPoll& poll) : data_(std::move(data)) {
    RecordStream records(data_, poll);
    Record r;
    while (records.next(r)) {
      if (r.type != kSstItem) continue;
      Fields f(r.body);
      richText(f);  // proves the item readable, so that text() cannot fail later
      bodies_.push_back(
          {static_cast<uint32_t>(r.body.data() - data_.data()), static_cast<uint32_t>(r.body.size())});
    }
  }
  size_t size() const { return bodies_.size(); }
  std::string text(size_t index) const {
    Fields f(std::string_view(data_).substr(bodies_[index].offset, bodies_[index].length));
    return richText(f);
  }

 private:
  struct Span {
    uint32_t offset, length;
  };
  std::string data_;
  std::vector<Span> bodies_;
};

// The active sheet. Opening checks every record of its sheet data and indexes where each row's records lie;
// a row's cell records are located when the row is first asked for (the last such row is kept), and a cell's
// value is decoded from its record on each call, so no text is held twice.
class XlsbWorkbook : public Workbook {
 public:
  XlsbWorkbook(std::string data, SharedStrings strings, std::vector<bool> dateStyles, bool date1904,
               ReadPoll& poll)
      : data_(std::move(data)),
        strings_(std::move(strings)),
        dateStyles_(std::move(dateStyles)),
        date1904_(date1904) {
    indexRows(poll);
  }

  CellValue cell(int row, int column) const override {
    if (row < 0 || column < 0 || static_cast<uint32_t>(row) >= kMaxRows ||
        static_cast<uint32_t>(column) >= kMaxColumns)
      return CellValue::empty();
    if (cachedRow_ != row) {
      cachedCells_.clear();
      auto [first, last] =
          std::equal_range(rows_.begin(), rows_.end(), RowSpan{static_cast<uint32_t>(row), 0, 0},
                           [](const RowSpan& a, const RowSpan& b) { return a.row < b.row; });
      for (auto span = first; span != last; ++span) readRow(*span, &cachedCells_);
      compact(cachedCells_);
      cachedRow_ = row;
    }
    auto it = std::lower_bound(cachedCells_.begin(), cachedCells_.end(), static_cast<uint32_t>(column),
                               [](const CellRef& ref, uint32_t c) { return ref.column < c; });
    if (it == cachedCells_.end() || it->column != static_cast<uint32_t>(column)) return CellValue::empty();
    // Every record was checked when the sheet was opened, so decoding it again cannot fail.
    RecordStream records(data_, it->offset);
    Record r;
    records.next(r);
    Fields f(r.body);
    if (!isShortCell(r.type)) f.skip(4);
    uint32_t style = f.u32() & 0xFFFFFF;
    return value(r.type, f, style, true);
  }

 private:
  struct RowSpan {
    uint32_t row;
    uint32_t begin, end;  // the records after the row's BrtRowHdr, up to the next one
  };
  struct CellRef {
    uint32_t column;
    uint32_t offset;  // of the cell's record
  };

  static bool isCellRecord(uint32_t type) {
    return (type >= kCellBlank && type <= kShortIsst) || type == kCellRString;
  }
  static bool isShortCell(uint32_t type) { return type >= kShortBlank && type <= kShortIsst; }

  // Sorts a row's cells by column and keeps, of several records for one cell, the last.
  static void compact(std::vector<CellRef>& cells) {
    std::stable_sort(cells.begin(), cells.end(),
                     [](const CellRef& a, const CellRef& b) { return a.column < b.column; });
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i + 1 < cells.size() && cells[i + 1].column == cells[i].column) continue;
      cells[kept++] = cells[i];
    }
    cells.resize(kept);
  }

  void indexRows(ReadPoll& poll) {
    RecordStream records(data_, poll);
    Record r;
    bool inData = false;
    bool haveRow = false;
    while (records.next(r)) {
      if (r.type == kBeginSheetData) {
        inData = true;
      } else if (r.type == kEndSheetData) {
        if (inData && haveRow) rows_.back().end = static_cast<uint32_t>(r.offset);
        inData = haveRow = false;
      } else if (inData && r.type == kRowHdr) {
        if (haveRow) rows_.back().end = static_cast<uint32_t>(r.offset);
        uint32_t row = Fields(r.body).u32();
        if (row >= kMaxRows) throw Damaged{};
        rows_.push_back(
            {row, static_cast<uint32_t>(records.position()), static_cast<uint32_t>(data_.size())});
        haveRow = true;
      } else if (inData && isCellRecord(r.type) && !haveRow) {
        throw Damaged{};  // a cell outside any row
      }
    }
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const RowSpan& a, const RowSpan& b) { return a.row < b.row; });
    // Every cell is checked now, so that a damaged one shows when the file is opened rather than midway.
    for (const RowSpan& span : rows_) readRow(span, nullptr, &poll);
  }

  // Locates the cell records of one row span (appending them to `out`), or only checks them when `out` is
  // null.
  void readRow(const RowSpan& span, std::vector<CellRef>* out, ReadPoll* poll = nullptr) const {
    RecordStream records(data_, span.begin, span.end, poll);
    Record r;
    int64_t lastColumn = -1;
    while (records.next(r)) {
      if (!isCellRecord(r.type)) continue;
      Fields f(r.body);
      uint32_t column = isShortCell(r.type) ? static_cast<uint32_t>(lastColumn + 1) : f.u32();
      uint32_t style = f.u32() & 0xFFFFFF;
      if (column >= kMaxColumns) throw Damaged{};
      lastColumn = column;
      if (!out) {
        value(r.type, f, style, false);
        continue;
      }
      out->push_back({column, static_cast<uint32_t>(r.offset)});
      // A row holds at most kMaxColumns cells however many records repeat them.
      if (out->size() > 2 * size_t{kMaxColumns}) compact(*out);
    }
  }

  // A real holding infinity or NaN (which the application never writes) is a damaged record, as in the other
  // formats.
  CellValue number(double v, uint32_t style) const {
    if (!std::isfinite(v)) throw Damaged{};
    return styledNumber(v, style < dateStyles_.size() && dateStyles_[style], date1904_);
  }

  // The value of a cell record whose column and style are read. The cached result of a formula reads like a
  // constant, and an empty text is an empty cell. Without `texts` a shared string is only checked.
  CellValue value(uint32_t type, Fields& f, uint32_t style, bool texts) const {
    auto text = [](std::string t) {
      return t.empty() ? CellValue::empty() : CellValue::ofText(std::move(t));
    };
    switch (type) {
      case kCellBlank:
      case kShortBlank:
        return CellValue::empty();
      case kCellRk:
      case kShortRk:
        return number(rkValue(f.u32()), style);
      case kCellReal:
      case kShortReal:
      case kFmlaNum:
        return number(f.f64(), style);
      case kCellBool:
      case kShortBool:
      case kFmlaBool:
        return CellValue::ofBool(f.u8() != 0);
      case kCellError:
      case kShortError:
      case kFmlaError:
        return CellValue::ofError(errorText(f.u8()));
      case kCellSt:
      case kShortSt:
      case kFmlaString:
        return text(f.wideString());
      case kCellRString:
        return text(richText(f));
      case kCellIsst:
      case kShortIsst: {
        uint32_t index = f.u32();
        if (index >= strings_.size()) throw Damaged{};
        return texts ? text(strings_.text(index)) : CellValue::empty();
      }
      default:
        return CellValue::empty();
    }
  }

  std::string data_;
  SharedStrings strings_;
  std::vector<bool> dateStyles_;
  bool date1904_;
  std::vector<RowSpan> rows_;
  mutable int cachedRow_ = -1;
  mutable std::vector<CellRef> cachedCells_;
};

// Runs one step on a part, turning its structural faults into the read error that names the part.
template <typename Step>
auto inPart(const std::string& part, Step step) {
  return readOrFail<Damaged>(ReadError{ReadError::Kind::kDamagedPart, part}, step);
}

}  // namespace

std::unique_ptr<Workbook> openXlsbWorkbook(const ZipPackage& package, const std::string& document) {
  ReadPoll& poll = package.poll();
  BookInfo book = inPart(document, [&] { return parseBook(package.read(document), poll); });
  if (book.sheetCount == 0) throw ReadError{ReadError::Kind::kNoSheets, {}};
  const SheetEntry& active = book.active;

  const WorkbookParts parts = workbookParts(package, document, active.relId, active.name);
  const std::string& sheetPart = parts.sheet;
  const std::string& sheetType = parts.sheetType;
  const std::string& sharedPart = parts.sharedStrings;
  const std::string& stylesPart = parts.styles;
  if (relationshipTypeIs(sheetType, "chartsheet") || relationshipTypeIs(sheetType, "dialogsheet"))
    throw ReadError{ReadError::Kind::kNoCells, {}};

  SharedStrings strings;
  if (!sharedPart.empty() && package.has(sharedPart))
    strings = inPart(sharedPart, [&] { return SharedStrings(package.read(sharedPart), poll); });
  std::vector<bool> dateStyles;
  if (!stylesPart.empty() && package.has(stylesPart))
    dateStyles = inPart(stylesPart, [&] { return parseDateStyles(package.read(stylesPart), poll); });

  std::string sheetData = package.read(sheetPart);
  return inPart(sheetPart, [&]() -> std::unique_ptr<Workbook> {
    return std::make_unique<XlsbWorkbook>(std::move(sheetData), std::move(strings), std::move(dateStyles),
                                          book.date1904, poll);
  });
}

}  // namespace tarvelin
