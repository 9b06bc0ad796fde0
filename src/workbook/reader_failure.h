// The failures of the table readers: a file that cannot be read, with the Russian reasons the message gives
// after the file's name, and the one translation of a reader's structural faults into such a failure.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "common/texts.h"

namespace tarvelin {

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

// "Не удается открыть файл «NAME»: REASON": the description of a file failure.
std::string fileFailureText(const std::string& path, const std::string& reason);
// Throws FailureError of kind kFile with that description.
[[noreturn]] void throwFileFailure(const std::string& path, const std::string& reason);
// Throws FailureError of kind kMemory: the file needs more memory than the system gives.
[[noreturn]] void throwMemoryFailure();

// Runs one reading step. Its structural faults (an exception of type Damage, or a size beyond any container)
// become the file failure with `reason`; memory exhausted becomes the memory failure.
template <typename Damage, typename Step>
auto readOrFail(const std::string& path, const std::string& reason, Step step) {
  try {
    return step();
  } catch (const Damage&) {
    throwFileFailure(path, reason);
  } catch (const std::length_error&) {
    throwFileFailure(path, reason);
  } catch (const std::bad_alloc&) {
    throwMemoryFailure();
  }
}

}  // namespace tarvelin
