// Reader of BIFF8 workbooks (.xls); not yet built.
#include "check/spreadsheet/readers.h"

namespace tarvelin {

std::unique_ptr<Workbook> openXlsWorkbook(const std::string& path) {
  throwFileFailure(path, "чтение книг .xls пока не поддерживается");
}

}  // namespace tarvelin
