// The format readers behind openWorkbook(); each throws FailureError (kFile) with a Russian description.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "workbook/workbook.h"

namespace tarvelin {

class ZipPackage;

std::unique_ptr<Workbook> openCsvWorkbook(const std::string& path, const std::atomic<bool>* cancel);
// The XML workbook part `document` of a zip package (.xlsx, .xlsm, .xltx, .xltm); the workbook keeps the
// package to read its sheet as far as it is asked for.
std::unique_ptr<Workbook> openXlsxWorkbook(std::shared_ptr<const ZipPackage> package,
                                           const std::string& document);
// The binary workbook part `document` of a zip package (.xlsb).
std::unique_ptr<Workbook> openXlsbWorkbook(const ZipPackage& package, const std::string& document);
// An OLE2 compound file holding a BIFF8 workbook (.xls).
std::unique_ptr<Workbook> openXlsWorkbook(const std::string& path, const std::atomic<bool>* cancel);

}  // namespace tarvelin
