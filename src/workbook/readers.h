// The format readers behind openWorkbook(); each throws FailureError (kFile) with a Russian description.
#pragma once

#include <memory>
#include <string>

#include "workbook/workbook.h"

namespace tarvelin {

std::unique_ptr<Workbook> openCsvWorkbook(const std::string& path);
// A zip package: .xlsx, .xlsm, .xltx, .xltm, or .xlsb when the package holds a binary workbook part.
std::unique_ptr<Workbook> openZipWorkbook(const std::string& path);
std::unique_ptr<Workbook> openXlsbWorkbook(const std::string& path);
// An OLE2 compound file holding a BIFF8 workbook (.xls).
std::unique_ptr<Workbook> openXlsWorkbook(const std::string& path);

// "Не удается открыть файл «NAME»: REASON": the description of a file failure.
std::string fileFailureText(const std::string& path, const std::string& reason);
[[noreturn]] void throwFileFailure(const std::string& path, const std::string& reason);
// "часть «PART» повреждена": the reason for a damaged part of a zip package.
std::string damagedPart(const std::string& part);

}  // namespace tarvelin
