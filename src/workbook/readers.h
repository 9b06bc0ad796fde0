// The format readers behind openWorkbook(). They read an opened file and never see its name: what fails they
// throw as ReadError (workbook/reader_failure.h), also from a workbook's later cell() calls.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "workbook/workbook.h"

namespace tarvelin {

class ReadOnlyFile;
class ZipPackage;

// Text read as .csv; the workbook keeps the file to read its rows as far as they are asked for.
std::unique_ptr<Workbook> openCsvWorkbook(std::unique_ptr<ReadOnlyFile> file,
                                          const std::atomic<bool>* cancel);
// The XML workbook part `document` of a zip package (.xlsx, .xlsm, .xltx, .xltm); the workbook keeps the
// package to read its sheet as far as it is asked for.
std::unique_ptr<Workbook> openXlsxWorkbook(std::shared_ptr<const ZipPackage> package,
                                           const std::string& document);
// The binary workbook part `document` of a zip package (.xlsb).
std::unique_ptr<Workbook> openXlsbWorkbook(const ZipPackage& package, const std::string& document);
// An OLE2 compound file holding a BIFF8 workbook (.xls), read whole.
std::unique_ptr<Workbook> openXlsWorkbook(const ReadOnlyFile& file, const std::atomic<bool>* cancel);

}  // namespace tarvelin
