// What a table reader found wrong with a file, and the Russian reasons and messages made of it. The readers
// know what failed, not which file: they throw a ReadError, and openWorkbook(), which knows the file's name,
// turns it into the failure the user sees ("Не удается открыть файл «NAME»: REASON").
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "common/failure.h"
#include "common/texts.h"

namespace tarvelin {

// A kind and, for the kinds that name one, the part or sheet. No std::exception, so that the readers' catch
// clauses for parser errors let it pass.
struct ReadError {
  enum class Kind {
    kEmpty,
    kReadError,
    kDamaged,
    kNotWorkbook,
    kNoWorkbookPart,
    kNoSheets,
    kNoCells,
    kOldFormat,
    kEncrypted,
    kDamagedPart,   // detail: the part
    kMissingPart,   // detail: the part
    kPartTooLarge,  // detail: the part
    kMissingSheet,  // detail: the sheet's name
    kMemory,        // the file needs more memory than the system gives
  };
  Kind kind;
  std::string detail;
};

inline constexpr const char* kReasonEmpty = "файл пуст";
inline constexpr const char* kReasonReadError = texts::kFileReadError;  // as the file layer says it
inline constexpr const char* kReasonDamaged = "файл повреждён";
inline constexpr const char* kReasonNotWorkbook = "файл повреждён или не является книгой Excel";
inline constexpr const char* kReasonNoWorkbookPart = "файл не является книгой Excel";
inline constexpr const char* kReasonNoSheets = "в книге нет листов";
inline constexpr const char* kReasonNoCells = "активный лист книги не является листом с ячейками";
inline constexpr const char* kReasonOldFormat =
    "книга сохранена в формате Excel 5.0/95 или более раннем, такие файлы не читаются; сохраните её в "
    "формате "
    "Excel 97-2003 (.xls) или .xlsx";
inline constexpr const char* kReasonEncrypted =
    "книга защищена паролем (зашифрована) и не может быть прочитана; снимите пароль и сохраните её заново";

// "часть «PART» повреждена": a damaged part of a zip package.
std::string damagedPart(const std::string& part);
// "в книге нет части «PART»", "часть «PART» слишком велика", "в книге не найден лист «NAME»".
std::string missingPart(const std::string& part);
std::string partTooLarge(const std::string& part);
std::string missingSheet(const std::string& name);

// The reason a read error gives after the file's name (kMemory has none: it is a failure of its own).
std::string readErrorReason(const ReadError& error);

// "Не удается открыть файл «NAME»: REASON": the description of a file failure.
std::string fileFailureText(const std::string& path, const std::string& reason);
// The failure a read error of the file `path` stands for: kMemory for memory, else kFile with the text above.
Failure fileFailure(const std::string& path, const ReadError& error);

// Runs one reading step. Its structural faults (an exception of type Damage, or a size beyond any container)
// become `error`; memory exhausted becomes the read error kMemory.
template <typename Damage, typename Step>
auto readOrFail(const ReadError& error, Step step) {
  try {
    return step();
  } catch (const Damage&) {
    throw error;
  } catch (const std::length_error&) {
    throw error;
  } catch (const std::bad_alloc&) {
    throw ReadError{ReadError::Kind::kMemory, {}};
  }
}

}  // namespace tarvelin
