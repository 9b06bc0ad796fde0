// Reader of zip-packaged workbooks (.xlsx, .xlsm); not yet built.
#include "check/spreadsheet/readers.h"

namespace tarvelin {

std::unique_ptr<Workbook> openZipWorkbook(const std::string& path) {
  throwFileFailure(path, "чтение книг .xlsx пока не поддерживается");
}

}  // namespace tarvelin
