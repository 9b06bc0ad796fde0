// The Russian reasons of the table readers' errors, and the file failures made of them.
#include "workbook/reader_failure.h"

namespace tarvelin {

// Turns a ReadError into the Russian wording or the Failure that reports it. fileFailure sets
// exhausted memory apart and sends the other kinds through readErrorReason, which picks a fixed
// reason or builds one around the error's detail; fileFailureText then puts the path in front. The
// detail and the path are inserted unchanged.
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

std::string readErrorReason(const ReadError& error) {
  using Kind = ReadError::Kind;
  // Without a default label, compilers that check enum switches can warn when a new Kind has no
  // case here.
  switch (error.kind) {
    case Kind::kEmpty:
      return kReasonEmpty;
    case Kind::kReadError:
      return kReasonReadError;
    case Kind::kDamaged:
      return kReasonDamaged;
    case Kind::kNotWorkbook:
      return kReasonNotWorkbook;
    case Kind::kNoWorkbookPart:
      return kReasonNoWorkbookPart;
    case Kind::kNoSheets:
      return kReasonNoSheets;
    case Kind::kNoCells:
      return kReasonNoCells;
    case Kind::kOldFormat:
      return kReasonOldFormat;
    case Kind::kEncrypted:
      return kReasonEncrypted;
    case Kind::kDamagedPart:
      return damagedPart(error.detail);
    case Kind::kMissingPart:
      return missingPart(error.detail);
    case Kind::kPartTooLarge:
      return partTooLarge(error.detail);
    case Kind::kMissingSheet:
      return missingSheet(error.detail);
    case Kind::kMemory:
      // Memory has no reason text, so it leaves the switch for the empty string below.
      break;
  }
  return {};
}

std::string fileFailureText(const std::string& path, const std::string& reason) {
  return std::string(texts::kFailureFile) + " «" + path + "»: " + reason;
}

Failure fileFailure(const std::string& path, const ReadError& error) {
  // Must come before the text is built, or the message would end after the colon with no reason.
  if (error.kind == ReadError::Kind::kMemory) return makeFailure(FailureKind::kMemory);
  return makeFailure(FailureKind::kFile, fileFailureText(path, readErrorReason(error)));
}

}  // namespace tarvelin
