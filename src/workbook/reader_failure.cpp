// Descriptions of the table readers' file failures.
#include "workbook/reader_failure.h"

#include "common/failure.h"
#include "common/texts.h"

namespace tarvelin {

std::string damagedPart(const std::string& part) {
  return "часть «" + part + "» повреждена";
}
std::string missingPart(const std::string& part) {
  return "в книге нет части «" + part + "»";
}
std::string partTooLarge(const std::string& part) {
  return "часть «" + part + "» слишком велика";
}
std::string missingSheet(const std::string& name) {
  return "в книге не найден лист «" + name + "»";
}

std::string fileFailureText(const std::string& path, const std::string& reason) {
  return std::string(texts::kFailureFile) + " «" + path + "»: " + reason;
}

void throwFileFailure(const std::string& path, const std::string& reason) {
  throw FailureError(makeFailure(FailureKind::kFile, fileFailureText(path, reason)));
}

void throwMemoryFailure() {
  throw FailureError(makeFailure(FailureKind::kMemory));
}

}  // namespace tarvelin
