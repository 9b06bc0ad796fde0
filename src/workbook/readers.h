// The format readers behind openWorkbook(); each throws FailureError (kFile) with a Russian description.
#pragma once

#include <memory>
#include <string>

#include "workbook/workbook.h"

namespace tarvelin {

class ZipPackage;

std::unique_ptr<Workbook> openCsvWorkbook(const std::string& path);
// The XML workbook part `document` of a zip package (.xlsx, .xlsm, .xltx, .xltm).
std::unique_ptr<Workbook> openXlsxWorkbook(const ZipPackage& package, const std::string& document);
// The binary workbook part `document` of a zip package (.xlsb).
std::unique_ptr<Workbook> openXlsbWorkbook(const ZipPackage& package, const std::string& document);
// An OLE2 compound file holding a BIFF8 workbook (.xls).
std::unique_ptr<Workbook> openXlsWorkbook(const std::string& path);

}  // namespace tarvelin
