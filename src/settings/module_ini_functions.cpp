// The settings file layer: private-profile lookup and in-place update over the file kept as its bytes, so
// that comments, blank lines, line ends and a byte order mark survive every write.
#include "settings/module_ini_functions.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#include "common/failure.h"
#include "common/read_only_file.h"
#include "common/utf.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tarvelin {

namespace {

namespace fs = std::filesystem;

// The lookup reads a value into a buffer of 255 characters, one of them taken by the terminator.
constexpr std::size_t kMaxValueChars = 254;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

#ifdef _WIN32
constexpr std::string_view kNativeEol = "\r\n";
#else
constexpr std::string_view kNativeEol = "\n";
#endif

// Statement numbers shown in the failure message of each procedure.
constexpr int kStepReadFile = 1;
constexpr int kStepLookUp = 2;
constexpr int kStepWriteFile = 3;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One code point of UTF-8 text from `pos` on, advancing `pos`; a byte that starts no valid sequence stands
// for itself (offset so that it equals no code point).
std::uint32_t nextCodePoint(std::string_view text, std::size_t& pos) {
  auto byte = static_cast<unsigned char>(text[pos]);
  std::size_t length = byte < 0x80           ? 1
                       : (byte >> 5) == 0x6  ? 2
                       : (byte >> 4) == 0xE  ? 3
                       : (byte >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return 0x110000u + byte;
  }
  std::uint32_t code = length == 1 ? byte : byte & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto follow = static_cast<unsigned char>(text[pos + i]);
    if ((follow >> 6) != 0x2) {
      ++pos;
      return 0x110000u + byte;
    }
    code = (code << 6) | (follow & 0x3Fu);
  }
  pos += length;
  return code;
}

// Lower case for the Latin letters and for the Cyrillic letters of the Russian code page (А-Я, Ё, Ђ-Џ, Ґ).
std::uint32_t foldCase(std::uint32_t code) {
  if (code >= 'A' && code <= 'Z') return code + 0x20;
  if (code >= 0x410 && code <= 0x42F) return code + 0x20;
  if (code >= 0x400 && code <= 0x40F) return code + 0x50;
  if (code == 0x490) return 0x491;
  return code;
}

bool namesEqual(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (foldCase(nextCodePoint(a, i)) != foldCase(nextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

// The first `limit` characters of UTF-8 text, never splitting a character.
std::string_view firstChars(std::string_view text, std::size_t limit) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < limit && pos < text.size(); ++count) nextCodePoint(text, pos);
  return text.substr(0, pos);
}

// The file's text is in the system's 8-bit code page on Windows and UTF-8 elsewhere; names and values given
// to and returned from this layer are UTF-8.
#ifdef _WIN32
std::string convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  int wideLength = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wideLength <= 0) throw FailureError(makeFailure(FailureKind::kOther, kStepLookUp));
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
  int length = WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) throw FailureError(makeFailure(FailureKind::kOther, kStepLookUp));
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wideLength, result.data(), length, nullptr, nullptr);
  return result;
}
std::string toFileText(std::string_view utf8) {
  return convert(utf8, CP_UTF8, CP_ACP);
}
std::string fromFileText(std::string_view text) {
  return convert(text, CP_ACP, CP_UTF8);
}
#else
std::string toFileText(std::string_view utf8) {
  return std::string(utf8);
}
std::string fromFileText(std::string_view text) {
  return std::string(text);
}
#endif

// The settings file as read before a lookup or a write.
struct FileContent {
  enum class State { kAbsent, kRead, kRefused } state = State::kAbsent;
  std::string text;
  // Elsewhere than on Windows the file is UTF-8, but a file that is not (one written by the program on
  // Windows, or by an editor in the Russian code page) is read as Windows-1251: `text` then holds its UTF-8
  // form, and a write gives the file back in Windows-1251 while every character fits it, so that each byte
  // keeps its meaning and any program reading the file in that code page still can.
  bool windows1251 = false;
};

// The whole file, opened as the table files are (a pipe is never waited on). Only a regular file is a
// settings file: a missing one is absent, anything else of that name, or a file that cannot be read, is
// refused.
FileContent readWholeFile(const std::string& utf8Path) {
  ReadOnlyFile file(utf8Path);
  FileContent content;
  if (file.status() == ReadOnlyFile::Status::kNotFound) return content;
  content.state =
      file.isOpen() && file.readAll(content.text) ? FileContent::State::kRead : FileContent::State::kRefused;
#ifndef _WIN32
  if (!content.text.starts_with(kBom) && !isWellFormedUtf8(content.text)) {
    content.text = windows1251ToUtf8(content.text);
    content.windows1251 = true;
  }
#endif
  return content;
}

// The file's bytes for its updated text: Windows-1251 for a file read so while every character fits it;
// else UTF-8, the one form that loses nothing.
std::string fileBytes(const FileContent& file, std::string text) {
  if (file.windows1251) {
    if (std::optional<std::string> bytes = utf8ToWindows1251(text)) return std::move(*bytes);
  }
  return text;
}

// One line of the file: its text without the line end, and where the next line starts.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;   // before the CR LF or LF
  std::size_t next = 0;  // after the line end; equals `end` for a last line without one
};

enum class LineKind { kOther, kSection, kEntry };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;       // section or key name, blanks dropped
  std::size_t valueBegin = 0;  // entry: first byte after "=" and the blanks following it
  std::size_t valueEnd = 0;    // entry: end of the value before trailing blanks
};

// A line "[name]" opens a section; a line with "=" is an entry, unless it is a comment starting with ";".
ParsedLine parseLine(std::string_view content, const Line& line) {
  std::string_view text = content.substr(line.begin, line.end - line.begin);
  if (line.begin == 0 && text.starts_with(kBom)) text.remove_prefix(kBom.size());
  std::string_view body = trimmed(text);
  ParsedLine parsed;
  if (body.starts_with('[')) {
    std::size_t close = body.rfind(']');
    if (close != std::string_view::npos) {
      parsed.kind = LineKind::kSection;
      parsed.name = trimmed(body.substr(1, close - 1));
    }
    return parsed;
  }
  if (body.starts_with(';')) return parsed;
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return parsed;
  std::size_t valueBegin = static_cast<std::size_t>(text.data() - content.data()) + equals + 1;
  while (valueBegin < line.end && isBlank(content[valueBegin])) ++valueBegin;
  parsed.kind = LineKind::kEntry;
  parsed.name = trimmed(text.substr(0, equals));
  parsed.valueBegin = valueBegin;
  parsed.valueEnd = valueBegin + trimmed(text.substr(equals + 1)).size();
  return parsed;
}

// Where a section and an entry of it stand in the file. Only the first section of the name is searched, and
// the first entry of the key in it wins.
struct Location {
  std::optional<Line> section;        // the header line
  std::optional<Line> lastOfSection;  // the last entry of the section, or its header when it has none
  std::optional<Line> entry;
  ParsedLine parsedEntry;
};

Location locate(std::string_view content, std::string_view section, std::string_view key) {
  Location location;
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < content.size()) {
    Line line;
    line.begin = pos;
    std::size_t lf = content.find('\n', pos);
    line.next = lf == std::string_view::npos ? content.size() : lf + 1;
    line.end =
        lf == std::string_view::npos ? content.size() : (lf > pos && content[lf - 1] == '\r' ? lf - 1 : lf);
    pos = line.next;
    ParsedLine parsed = parseLine(content, line);
    if (parsed.kind == LineKind::kSection) {
      if (inSection) break;
      if (!location.section && namesEqual(parsed.name, section)) {
        inSection = true;
        location.section = line;
        location.lastOfSection = line;
      }
    } else if (parsed.kind == LineKind::kEntry && inSection) {
      location.lastOfSection = line;
      if (namesEqual(parsed.name, key)) {
        location.entry = line;
        location.parsedEntry = parsed;
        break;
      }
    }
  }
  return location;
}

std::string_view lineEndOf(std::string_view content) {
  std::size_t lf = content.find('\n');
  if (lf == std::string_view::npos) return kNativeEol;
  return lf > 0 && content[lf - 1] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

// The file with the entry set. A line break in the value would end the entry and let the rest pose as further
// lines of the file, so the value is kept up to its first line break: just what a lookup would read back.
std::string withEntry(const std::string& content, std::string_view section, std::string_view key,
                      std::string_view value) {
  value = value.substr(0, value.find_first_of("\r\n"));
  Location location = locate(content, section, key);
  std::string_view eol = lineEndOf(content);
  std::string result;
  if (location.entry) {
    result.reserve(content.size() + value.size());
    result.append(content, 0, location.parsedEntry.valueBegin);
    result.append(value);
    result.append(content, location.entry->end);
    return result;
  }
  std::string entryLine = std::string(key) + "=" + std::string(value);
  if (location.section) {
    const Line& anchor = *location.lastOfSection;
    result.append(content, 0, anchor.next);
    if (anchor.next == anchor.end) {  // the last line of a file without a final line end
      result.append(eol).append(entryLine);
    } else {
      result.append(entryLine).append(eol);
    }
    result.append(content, anchor.next);
    return result;
  }
  result = content;
  bool openLastLine = !content.empty() && content.back() != '\n';
  if (openLastLine) result.append(eol);
  result.append("[").append(section).append("]").append(eol).append(entryLine);
  if (!openLastLine) result.append(eol);
  return result;
}

std::string tempSuffix() {
  return ".~" + std::to_string(std::random_device{}()) + ".tmp";
}

#ifdef _WIN32
// Replaces the file by a complete new one: the text goes to a file beside it that then takes its name, so an
// interrupted write leaves the old file or the new one, never a part. A refusal leaves the file as it was.
// True when the file holds `content` afterwards.
bool replaceFile(const fs::path& path, const std::string& content) {
  std::error_code error;
  const bool exists = fs::exists(path, error);
  if (exists) {
    // A read-only file keeps its content even where its folder would let a new file take its place.
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe) return false;
  }
  fs::path temp = path;
  temp += fs::path(tempSuffix());
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out) {
    // A folder that takes no new file: the file is rewritten where it stands.
    if (!exists) return false;
    std::ofstream inPlace(path, std::ios::binary | std::ios::trunc);
    inPlace << content;
    inPlace.close();
    return static_cast<bool>(inPlace);
  }
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (out) fs::rename(temp, path, error);
  if (!out || error) {
    fs::remove(temp, error);
    return false;
  }
  return true;
}
#else
// Writes all of `content` from the start of the file.
bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t written =
        ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Rewrites the open file where it stands: the one write that is not whole-or-nothing, taken only when no
// file can take its place.
bool writeInPlace(int fd, const std::string& content) {
  return writeAll(fd, content) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
         ::fsync(fd) == 0;
}

// Replaces the file by a complete new one: the text goes to a file beside it that takes the old file's owner
// and permissions and then its name, so an interrupted write leaves the old file or the new one, never a
// part. Where no such file can be made (a folder that takes no new file, an owner this user cannot give), the
// file is rewritten in place. A refusal leaves the file as it was. True when the file holds `content`
// afterwards.
bool replaceFile(const fs::path& path, const std::string& content) {
  std::error_code error;
  fs::path target = path;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    target = fs::canonical(path, error);
    if (error) return false;
  }
  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && !S_ISREG(original.st_mode)) return false;
  // A read-only file keeps its content even where its folder would let a new file take its place.
  const int current = exists ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK) : -1;
  if (exists && current < 0) return false;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = target;
    temp += tempSuffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool inPlace = fd < 0;
  bool replaced = false;
  if (fd >= 0) {
    bool written = writeAll(fd, content);
    if (written && exists) {
      struct stat made {};
      const bool ownerKept =
          ::fstat(fd, &made) == 0 && ((made.st_uid == original.st_uid && made.st_gid == original.st_gid) ||
                                      ::fchown(fd, original.st_uid, original.st_gid) == 0);
      inPlace = !ownerKept;
      written = ownerKept && ::fchmod(fd, original.st_mode & 07777) == 0;
    }
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    replaced = written && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!replaced) ::unlink(temp.c_str());
  }
  if (exists) {
    if (inPlace) replaced = writeInPlace(current, content);
    ::close(current);
  }
  return replaced;
}
#endif

}  // namespace

bool settingsFileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(pathFromUtf8(path), error);
}

std::optional<std::string> readIniEntry(const std::string& path, const std::string& section,
                                        const std::string& key) {
  int step = kStepReadFile;
  try {
    const FileContent file = readWholeFile(path);
    if (file.state != FileContent::State::kRead) return std::nullopt;
    const std::string& content = file.text;
    step = kStepLookUp;
    std::string fileSection = toFileText(trimmed(section));
    std::string fileKey = toFileText(trimmed(key));
    Location location = locate(content, fileSection, fileKey);
    if (!location.entry) return std::nullopt;
    const ParsedLine& entry = location.parsedEntry;
    std::string value =
        fromFileText(std::string_view(content).substr(entry.valueBegin, entry.valueEnd - entry.valueBegin));
    return std::string(firstChars(value, kMaxValueChars));
  } catch (...) {
    throw FailureError(currentFailure(step));
  }
}

std::string sRead_Ini(const std::string& path, const std::string& section, const std::string& key) {
  return readIniEntry(path, section, key).value_or(std::string());
}

bool vWrite_Ini(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value) {
  int step = kStepReadFile;
  try {
    // A file that cannot be read, or is no regular file, is refused, not replaced by one holding only this
    // entry.
    const FileContent file = readWholeFile(path);
    if (file.state == FileContent::State::kRefused) return false;
    step = kStepLookUp;
    std::string updated = fileBytes(file, withEntry(file.text, toFileText(trimmed(section)),
                                                    toFileText(trimmed(key)), toFileText(value)));
    step = kStepWriteFile;
    return replaceFile(pathFromUtf8(path), updated);
  } catch (...) {
    throw FailureError(currentFailure(step));
  }
}

}  // namespace tarvelin
