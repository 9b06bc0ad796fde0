// Table files: format by extension, whole-or-nothing writes, .xlsx workbooks in constant-memory mode.
#include "export/table_file.h"

#include <xlsxwriter.h>

#include <random>

#include "common/read_only_file.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// Chooses a table format by extension, replaces a file by way of a temporary one beside it, and
// opens libxlsxwriter workbooks in constant-memory mode. Paths come in as UTF-8 strings and are
// handled as fs::path; utf8Of turns them back.
std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

TableFormat tableFormatOf(const std::string& path) {
  std::string extension = utf8Of(pathFromUtf8(path).extension());
  // tolower is undefined for negative values, which the bytes of a non-ASCII extension can be,
  // hence the cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".csv") return TableFormat::kCsv;
  if (extension == ".xlsx") return TableFormat::kXlsx;
  return TableFormat::kOther;
}

bool writeFileWhole(const std::string& path, const std::function<bool(const fs::path&)>& write) {
  const fs::path target = pathFromUtf8(path);
  // A name of our own beside the target, so that no other file is ever overwritten.
  fs::path temp;
  std::random_device random;
  do {
    temp = target;
    temp += "." + std::to_string(random()) + ".tmp";
  } while (fs::exists(temp));
  const bool written = write(temp);
  std::error_code error;
  // The target is first touched here, after `write` has succeeded; a failed rename also ends in
  // removing the temporary file.
  if (written) fs::rename(temp, target, error);
  if (!written || error) {
    fs::remove(temp, error);
    return false;
  }
  return true;
}

lxw_workbook* newXlsxWorkbook(const fs::path& file) {
  const std::string name = utf8Of(file);
  // A bare file name has no parent path, hence ".".
  const std::string folder = utf8Of(file.parent_path().empty() ? fs::path(".") : file.parent_path());
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char*>(folder.c_str());
  return workbook_new_opt(name.c_str(), &options);
}

}  // namespace tarvelin
