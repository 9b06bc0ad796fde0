// Zip packages on orcus::zip_archive, read through a bounds-checked stream. Every declared size and offset is
// checked against the file before orcus acts on it, and each part's CRC-32 is verified, so a damaged or
// hostile package ends in a read error, never in a huge allocation or a crash.
#include "workbook/zip_package.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <unordered_map>
#include <vector>

#include "common/ascii_case.h"
#include "common/read_only_file.h"
#include "workbook/binary_values.h"
#include "workbook/read_poll.h"
#include "workbook/reader_failure.h"
#include "workbook/xml_part.h"
#include "workbook/zip_relationships.h"

namespace tarvelin {

namespace {

// Compressed bytes read from the file at a time while a part is inflated.
constexpr size_t kInputChunk = size_t{1} << 16;

// The package file as orcus reads it; reads outside the file throw orcus::zip_error, which orcus passes on.
class FileStream : public orcus::zip_archive_stream {
 public:
  explicit FileStream(const ReadOnlyFile& file) : file_(file), size_(static_cast<size_t>(file.size())) {}
  size_t size() const override { return size_; }
  size_t tell() const override { return pos_; }
  void seek(size_t pos) override {
    if (pos > size_) throw orcus::zip_error("seek beyond the end");
    pos_ = pos;
  }
  void read(unsigned char* buffer, size_t length) const override {
    if (length > size_ || pos_ > size_ - length) throw orcus::zip_error("read beyond the end");
    if (!file_.readAt(pos_, buffer, length)) throw orcus::zip_error("read failed");
  }
  void readAt(size_t pos, unsigned char* buffer, size_t length) {
    seek(pos);
    read(buffer, length);
  }

 private:
  const ReadOnlyFile& file_;
  size_t size_;
  size_t pos_ = 0;
};

struct Entry {
  std::string name;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;
};

class RelsHandler {
 public:
  explicit RelsHandler(const std::string& sourcePart) {
    size_t slash = sourcePart.rfind('/');
    base_ = slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1);
  }
  void attribute(std::string_view name, bool, std::string_view value) {
    if (name == "Id")
      pending_.id = value;
    else if (name == "Type")
      pending_.type = value;
    else if (name == "Target")
      pending_.target = value;
    else if (name == "TargetMode")
      pendingExternal_ = value == "External";
  }
  void start(std::string_view name) {
    if (name == "Relationship" && !pendingExternal_ && !pending_.target.empty())
      rels_.push_back(resolve(std::move(pending_)));
    pending_ = ZipRelationship();
    pendingExternal_ = false;
  }
  void end(std::string_view) {}
  void text(std::string_view) {}
  std::vector<ZipRelationship> take() { return std::move(rels_); }

 private:
  ZipRelationship resolve(ZipRelationship r) const {
    std::string decoded;
    const std::string& t = r.target;
    for (size_t i = 0; i < t.size(); ++i) {
      auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      if (t[i] == '%' && i + 2 < t.size() && hex(t[i + 1]) >= 0 && hex(t[i + 2]) >= 0) {
        decoded.push_back(static_cast<char>(hex(t[i + 1]) * 16 + hex(t[i + 2])));
        i += 2;
      } else {
        decoded.push_back(t[i] == '\\' ? '/' : t[i]);
      }
    }
    std::string joined = !decoded.empty() && decoded[0] == '/' ? decoded : base_ + decoded;
    std::vector<std::string> segments;
    size_t start = 0;
    for (size_t i = 0; i <= joined.size(); ++i) {
      if (i < joined.size() && joined[i] != '/') continue;
      std::string seg = joined.substr(start, i - start);
      start = i + 1;
      if (seg.empty() || seg == ".") continue;
      if (seg == "..") {
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(std::move(seg));
    }
    r.target.clear();
    for (const auto& s : segments) {
      if (!r.target.empty()) r.target.push_back('/');
      r.target += s;
    }
    return r;
  }

  std::string base_;
  std::vector<ZipRelationship> rels_;
  ZipRelationship pending_;
  bool pendingExternal_ = false;
};

}  // namespace

std::vector<ZipRelationship> parseZipRelationships(std::string xml, const std::string& sourcePart) {
  RelsHandler handler(sourcePart);
  parseXmlText(xml, handler);
  return handler.take();
}

std::string relationshipsPartOf(const std::string& part) {
  size_t slash = part.rfind('/');
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

bool relationshipTypeIs(const std::string& type, std::string_view lastSegment) {
  size_t slash = type.rfind('/');
  std::string_view last =
      slash == std::string::npos ? std::string_view(type) : std::string_view(type).substr(slash + 1);
  return last == lastSegment;
}

struct ZipPackage::Impl {
  std::unique_ptr<ReadOnlyFile> file;
  size_t fileSize = 0;
  std::unique_ptr<FileStream> stream;
  std::unique_ptr<orcus::zip_archive> archive;
  std::vector<Entry> entries;
  std::unordered_map<std::string, size_t> byName;       // first entry of each name
  std::unordered_map<std::string, size_t> byLowerName;  // part names compare without case
  mutable ReadPoll poll;

  ~Impl() {
    archive.reset();  // orcus reads through the stream until it is gone
    stream.reset();
  }

  // Reads the central directory ourselves: orcus's index carries no sizes we could check.
  bool indexCentralDirectory() {
    constexpr size_t kEndRecord = 22;
    if (fileSize < kEndRecord) return false;
    size_t tail = std::min(fileSize, kEndRecord + 0xFFFF);
    std::vector<unsigned char> buf(tail);
    stream->readAt(fileSize - tail, buf.data(), tail);
    size_t end = std::string::npos;
    for (size_t i = tail - kEndRecord + 1; i-- > 0;) {
      if (le32(&buf[i]) == 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end == std::string::npos) return false;
    const unsigned char* e = &buf[end];
    uint32_t dirSize = le32(e + 12);
    uint32_t dirOffset = le32(e + 16);
    size_t endPos = fileSize - tail + end;
    if (dirOffset == 0xFFFFFFFFu || static_cast<uint64_t>(dirOffset) + dirSize > endPos) return false;
    std::vector<unsigned char> dir(dirSize);
    if (dirSize) stream->readAt(dirOffset, dir.data(), dirSize);
    size_t p = 0;
    while (p + 46 <= dir.size() && le32(&dir[p]) == 0x02014b50) {
      const unsigned char* h = &dir[p];
      Entry entry;
      entry.method = le16(h + 10);
      entry.crc = le32(h + 16);
      entry.compressedSize = le32(h + 20);
      entry.size = le32(h + 24);
      uint16_t nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
      entry.localOffset = le32(h + 42);
      size_t next = p + 46 + nameLen + extraLen + commentLen;
      if (next > dir.size()) return false;
      entry.name.assign(reinterpret_cast<const char*>(h + 46), nameLen);
      p = next;
      byName.emplace(entry.name, entries.size());
      byLowerName.emplace(lowerAscii(entry.name), entries.size());
      entries.push_back(std::move(entry));
    }
    return !entries.empty() && !entriesOverlap();
  }

  // Whether the data of two entries overlap, as only a package forged to inflate the same bytes again and
  // again (a zip bomb) has them.
  bool entriesOverlap() const {
    std::vector<std::pair<uint64_t, uint64_t>> spans;  // local header to the least end of its data
    spans.reserve(entries.size());
    for (const Entry& e : entries)
      spans.emplace_back(e.localOffset, e.localOffset + 30 + e.name.size() + e.compressedSize);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
      if (spans[i].first < spans[i - 1].second) return true;
    return false;
  }

  const Entry* find(std::string_view part) const {
    while (!part.empty() && part.front() == '/') part.remove_prefix(1);
    if (auto it = byName.find(std::string(part)); it != byName.end()) return &entries[it->second];
    if (auto it = byLowerName.find(lowerAscii(part)); it != byLowerName.end()) return &entries[it->second];
    return nullptr;
  }
};

ZipPackage::ZipPackage(std::unique_ptr<ReadOnlyFile> file, const std::atomic<bool>* cancel)
    : impl_(std::make_unique<Impl>()) {
  impl_->poll = ReadPoll(cancel);
  impl_->file = std::move(file);
  if (impl_->file->size() == 0) throw ReadError{ReadError::Kind::kEmpty, {}};
  impl_->fileSize = static_cast<size_t>(impl_->file->size());
  impl_->stream = std::make_unique<FileStream>(*impl_->file);
  const ReadError notWorkbook{ReadError::Kind::kNotWorkbook, {}};
  readOrFail<orcus::zip_error>(notWorkbook, [&] {
    if (!impl_->indexCentralDirectory()) throw notWorkbook;
    impl_->archive = std::make_unique<orcus::zip_archive>(impl_->stream.get());
    impl_->archive->load();
  });
}

ZipPackage::~ZipPackage() = default;

ReadPoll& ZipPackage::poll() const {
  return impl_->poll;
}

bool ZipPackage::has(const std::string& part) const {
  return impl_->find(part) != nullptr;
}

struct ZipPartStream::State {
  const ZipPackage::Impl* package = nullptr;
  const Entry* entry = nullptr;
  ReadError damaged;
  uint64_t dataStart = 0;
  uint64_t consumed = 0;  // compressed bytes taken from the file
  uint64_t produced = 0;  // part bytes given out
  uLong crc = crc32(0L, Z_NULL, 0);
  bool inflating = false;
  bool streamEnd = false;
  z_stream z{};
  std::vector<unsigned char> input;

  ~State() {
    if (inflating) inflateEnd(&z);
  }
  [[noreturn]] void fail() const { throw damaged; }
  size_t inflateStep(unsigned char* out, size_t n);
};

ZipPartStream::ZipPartStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipPartStream::~ZipPartStream() = default;
ZipPartStream::ZipPartStream(ZipPartStream&&) noexcept = default;

uint64_t ZipPartStream::size() const {
  return state_->entry->size;
}

// One inflate step into out[0, n), taking more compressed bytes from the file when they are used up. Returns
// the bytes given; sets `streamEnd` at the end of the deflate stream.
size_t ZipPartStream::State::inflateStep(unsigned char* out, size_t n) {
  if (z.avail_in == 0 && consumed < entry->compressedSize) {
    size_t step = static_cast<size_t>(std::min<uint64_t>(kInputChunk, entry->compressedSize - consumed));
    readOrFail<orcus::zip_error>(damaged,
                                 [&] { package->stream->readAt(dataStart + consumed, input.data(), step); });
    consumed += step;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(step);
  }
  z.next_out = out;
  z.avail_out = static_cast<uInt>(std::min<size_t>(n, size_t{1} << 30));
  const uInt before = z.avail_out;
  int status = inflate(&z, Z_NO_FLUSH);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status == Z_STREAM_END)
    streamEnd = true;
  else if (status != Z_OK)
    fail();  // broken data, or compressed data used up before the stream's end
  return before - z.avail_out;
}

size_t ZipPartStream::read(char* out, size_t capacity) {
  State& st = *state_;
  const Entry& entry = *st.entry;
  const uint64_t left = entry.size - st.produced;
  if (left == 0 || capacity == 0) return 0;
  size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, left));
  size_t given = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  if (entry.method == 0) {
    readOrFail<orcus::zip_error>(
        st.damaged, [&] { st.package->stream->readAt(st.dataStart + st.produced, bytes, want); });
    given = want;
  } else {
    // The declared size bounds what the part may give, so that a forged size cannot make it grow.
    while (given < want && !st.streamEnd) given += st.inflateStep(bytes + given, want - given);
    if (given == 0) st.fail();  // the stream ended short of the declared size
  }
  st.crc = crc32_z(st.crc, bytes, given);
  st.produced += given;
  st.package->poll.work(given);
  if (st.produced == entry.size) {
    // The whole part: the deflate stream must end here, and the checksum must be the stored one.
    unsigned char extra;
    while (entry.method == 8 && !st.streamEnd)
      if (st.inflateStep(&extra, 1) != 0) st.fail();
    if (st.crc != entry.crc) st.fail();
  }
  return given;
}

ZipPartStream ZipPackage::open(const std::string& part, size_t maxBytes) const {
  const Entry* entry = impl_->find(part);
  if (!entry) throw ReadError{ReadError::Kind::kMissingPart, part};
  auto state = std::make_unique<ZipPartStream::State>();
  state->package = impl_.get();
  state->entry = entry;
  state->damaged = {ReadError::Kind::kDamagedPart, entry->name};
  if (entry->size > maxBytes) throw ReadError{ReadError::Kind::kPartTooLarge, entry->name};
  // Deflate expands at most about 1032 : 1; a larger claim is a forged size.
  bool sizesPlausible = entry->compressedSize <= impl_->fileSize &&
                        ((entry->method == 0 && entry->compressedSize == entry->size) ||
                         (entry->method == 8 && entry->size <= entry->compressedSize * 1032 + 64));
  if (!sizesPlausible) state->fail();
  unsigned char local[30];
  if (entry->localOffset > impl_->fileSize || impl_->fileSize - entry->localOffset < 30) state->fail();
  readOrFail<orcus::zip_error>(state->damaged,
                               [&] { impl_->stream->readAt(entry->localOffset, local, sizeof local); });
  state->dataStart = entry->localOffset + 30 + le16(local + 26) + le16(local + 28);
  if (le32(local) != 0x04034b50 || state->dataStart > impl_->fileSize ||
      impl_->fileSize - state->dataStart < entry->compressedSize)
    state->fail();
  if (entry->method == 8 && entry->size > 0) {
    if (inflateInit2(&state->z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    state->inflating = true;
    state->input.resize(static_cast<size_t>(std::min<uint64_t>(entry->compressedSize, kInputChunk)));
  }
  if (entry->size == 0 && entry->crc != 0) state->fail();
  return ZipPartStream(std::move(state));
}

std::string ZipPackage::read(const std::string& part, size_t maxBytes) const {
  ZipPartStream stream = open(part, maxBytes);
  // Room for the padding of the XML parser, so that parsing the text needs no second copy of it.
  std::string bytes;
  bytes.resize(static_cast<size_t>(stream.size()) + kXmlPadding);
  size_t done = 0;
  while (size_t got = stream.read(bytes.data() + done, bytes.size() - done)) done += got;
  bytes.resize(done);
  return bytes;
}

namespace {

// The relationships of `part` ("" for the package's own), none when it has no relationships part; a
// relationships part that does not parse is a damaged part.
std::vector<ZipRelationship> relationshipsOf(const ZipPackage& package, const std::string& part) {
  const std::string relsPart = relationshipsPartOf(part);
  if (!package.has(relsPart)) return {};
  std::string xml = package.read(relsPart);
  try {
    return parseZipRelationships(std::move(xml), part);
  } catch (const std::exception&) {  // orcus's parse errors, and std::stoi's on bad character references
    throw ReadError{ReadError::Kind::kDamagedPart, relsPart};
  }
}

}  // namespace

std::string ZipPackage::officeDocument() const {
  for (const ZipRelationship& r : relationshipsOf(*this, ""))
    if (relationshipTypeIs(r.type, "officeDocument") && has(r.target)) return impl_->find(r.target)->name;
  // Packages written without a root relationship still open when the usual part is there.
  for (const char* usual : {"xl/workbook.xml", "xl/workbook.bin"})
    if (has(usual)) return impl_->find(usual)->name;
  throw ReadError{ReadError::Kind::kNoWorkbookPart, {}};
}

WorkbookParts workbookParts(const ZipPackage& package, const std::string& document,
                            const std::string& sheetRelId, const std::string& sheetName) {
  const std::vector<ZipRelationship> rels = relationshipsOf(package, document);
  WorkbookParts parts;
  for (const auto& r : rels) {
    if (r.id == sheetRelId && parts.sheet.empty()) {
      parts.sheet = r.target;
      parts.sheetType = r.type;
    }
    if (relationshipTypeIs(r.type, "sharedStrings") && parts.sharedStrings.empty())
      parts.sharedStrings = r.target;
    if (relationshipTypeIs(r.type, "styles") && parts.styles.empty()) parts.styles = r.target;
  }
  if (parts.sheet.empty()) throw ReadError{ReadError::Kind::kMissingSheet, sheetName};
  return parts;
}

}  // namespace tarvelin
