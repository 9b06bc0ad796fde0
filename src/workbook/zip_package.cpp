// Zip packages on orcus::zip_archive, read through a bounds-checked stream. Every declared size and offset is
// checked against the file before orcus acts on it, and each part's CRC-32 is verified, so a damaged or
// hostile package ends in a file failure, never in a huge allocation or a crash.
#include "workbook/zip_package.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <unordered_map>
#include <vector>

#include "common/failure.h"
#include "common/read_only_file.h"
#include "workbook/readers.h"
#include "workbook/zip_relationships.h"

namespace tarvelin {

namespace {

constexpr const char* kNotZip = "файл повреждён или не является книгой Excel";

uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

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
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(std::string_view) {}
  void end_declaration(std::string_view) {}
  void characters(std::string_view, bool) {}
  // sax_parser reports an element's attributes before the element itself.
  void attribute(const orcus::sax::parser_attribute& a) {
    if (a.name == "Id")
      pending_.id = a.value;
    else if (a.name == "Type")
      pending_.type = a.value;
    else if (a.name == "Target")
      pending_.target = a.value;
    else if (a.name == "TargetMode")
      pendingExternal_ = a.value == "External";
  }
  void start_element(const orcus::sax::parser_element& e) {
    if (e.name == "Relationship" && !pendingExternal_ && !pending_.target.empty())
      rels_.push_back(resolve(std::move(pending_)));
    pending_ = ZipRelationship();
    pendingExternal_ = false;
  }
  void end_element(const orcus::sax::parser_element&) {}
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

std::vector<ZipRelationship> parseZipRelationships(std::string_view xml, const std::string& sourcePart) {
  if (!isWellFormedUtf8(xml)) throw orcus::sax::malformed_xml_error("not UTF-8", 0);
  RelsHandler handler(sourcePart);
  // Blanks after the text (allowed after the root element) and zero bytes after them keep orcus's parser
  // inside the buffer where it steps past the end of a text cut in a UTF-8 sequence (found by fuzzing).
  std::string padded(xml);
  padded.append(8, ' ');
  padded.append(16, '\0');
  orcus::sax_parser<RelsHandler> parser(padded.data(), xml.size() + 8, handler);
  parser.parse();
  return handler.take();
}

bool isWellFormedUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || n - i < length) return false;
    for (size_t k = 1; k < length; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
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
    return !entries.empty();
  }

  const Entry* find(std::string_view part) const {
    while (!part.empty() && part.front() == '/') part.remove_prefix(1);
    if (auto it = byName.find(std::string(part)); it != byName.end()) return &entries[it->second];
    if (auto it = byLowerName.find(lowerAscii(part)); it != byLowerName.end()) return &entries[it->second];
    return nullptr;
  }
};

ZipPackage::ZipPackage(const std::string& path) : path_(path), impl_(std::make_unique<Impl>()) {
  impl_->file = std::make_unique<ReadOnlyFile>(path);
  if (!impl_->file->isOpen()) throwFileFailure(path, impl_->file->reason());
  if (impl_->file->size() == 0) throwFileFailure(path, "файл пуст");
  impl_->fileSize = static_cast<size_t>(impl_->file->size());
  impl_->stream = std::make_unique<FileStream>(*impl_->file);
  try {
    if (!impl_->indexCentralDirectory()) throwFileFailure(path, kNotZip);
    impl_->archive = std::make_unique<orcus::zip_archive>(impl_->stream.get());
    impl_->archive->load();
  } catch (const orcus::zip_error&) {
    throwFileFailure(path, kNotZip);
  } catch (const std::bad_alloc&) {
    throwFileFailure(path, kNotZip);
  } catch (const std::length_error&) {
    throwFileFailure(path, kNotZip);
  }
}

ZipPackage::~ZipPackage() = default;

bool ZipPackage::has(const std::string& part) const {
  return impl_->find(part) != nullptr;
}

std::string ZipPackage::read(const std::string& part, size_t maxBytes) const {
  const Entry* entry = impl_->find(part);
  if (!entry) throwFileFailure(path_, "в книге нет части «" + part + "»");
  std::string damaged = "часть «" + entry->name + "» повреждена";
  if (entry->size > maxBytes) throwFileFailure(path_, "часть «" + entry->name + "» слишком велика");
  // Deflate expands at most about 1032 : 1; a larger claim is a forged size.
  bool sizesPlausible = entry->compressedSize <= impl_->fileSize &&
                        ((entry->method == 0 && entry->compressedSize == entry->size) ||
                         (entry->method == 8 && entry->size <= entry->compressedSize * 1032 + 64));
  if (!sizesPlausible) throwFileFailure(path_, damaged);
  std::vector<unsigned char> buf;
  try {
    unsigned char local[30];
    if (entry->localOffset > impl_->fileSize || impl_->fileSize - entry->localOffset < 30)
      throwFileFailure(path_, damaged);
    impl_->stream->readAt(entry->localOffset, local, sizeof local);
    uint64_t dataStart = entry->localOffset + 30 + le16(local + 26) + le16(local + 28);
    if (le32(local) != 0x04034b50 || dataStart > impl_->fileSize ||
        impl_->fileSize - dataStart < entry->compressedSize)
      throwFileFailure(path_, damaged);
    if (entry->size == 0) return {};
    if (!impl_->archive->read_file_entry(entry->name, buf)) throwFileFailure(path_, damaged);
  } catch (const orcus::zip_error&) {
    throwFileFailure(path_, damaged);
  } catch (const std::bad_alloc&) {
    throwFileFailure(path_, damaged);
  } catch (const std::length_error&) {
    throwFileFailure(path_, damaged);
  }
  if (buf.size() < entry->size) throwFileFailure(path_, damaged);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, buf.data(), static_cast<z_size_t>(entry->size));
  if (crc != entry->crc) throwFileFailure(path_, damaged);
  return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(entry->size));
}

std::map<std::string, std::string> ZipPackage::relationships(const std::string& part) const {
  std::map<std::string, std::string> out;
  std::string relsPart = relationshipsPartOf(part);
  if (!has(relsPart)) return out;
  std::string xml = read(relsPart);
  try {
    for (auto& r : parseZipRelationships(xml, part)) out.emplace(r.id, r.target);
  } catch (const std::exception&) {  // orcus's parse errors, and std::stoi's on bad character references
    throwFileFailure(path_, "часть «" + relsPart + "» повреждена");
  }
  return out;
}

std::string ZipPackage::officeDocument() const {
  if (has("_rels/.rels")) {
    std::string xml = read("_rels/.rels");
    try {
      for (auto& r : parseZipRelationships(xml, ""))
        if (relationshipTypeIs(r.type, "officeDocument") && has(r.target)) return impl_->find(r.target)->name;
    } catch (const std::exception&) {
      throwFileFailure(path_, "часть «_rels/.rels» повреждена");
    }
  }
  // Packages written without a root relationship still open when the usual part is there.
  for (const char* usual : {"xl/workbook.xml", "xl/workbook.bin"})
    if (has(usual)) return impl_->find(usual)->name;
  throwFileFailure(path_, "файл не является книгой Excel");
}

WorkbookParts workbookParts(const ZipPackage& package, const std::string& document,
                            const std::string& sheetRelId, const std::string& sheetName) {
  std::vector<ZipRelationship> rels;
  const std::string relsPart = relationshipsPartOf(document);
  if (package.has(relsPart)) {
    try {
      rels = parseZipRelationships(package.read(relsPart), document);
    } catch (const FailureError&) {
      throw;
    } catch (const std::exception&) {  // orcus's parse errors, and std::stoi's on bad character references
      throwFileFailure(package.path(), damagedPart(relsPart));
    }
  }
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
  if (parts.sheet.empty()) throwFileFailure(package.path(), "в книге не найден лист «" + sheetName + "»");
  return parts;
}

}  // namespace tarvelin
