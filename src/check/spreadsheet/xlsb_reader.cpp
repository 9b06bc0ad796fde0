// Reader of binary workbooks (.xlsb); not yet built.
#include "check/spreadsheet/readers.h"

namespace tarvelin {

std::unique_ptr<Workbook> openXlsbWorkbook(const std::string& path) {
  throwFileFailure(path, "чтение книг .xlsb пока не поддерживается");
}

}  // namespace tarvelin
