// tarvelin: the window program. The program ends when Form_Main closes.
#include <QApplication>

#include "app/form_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tarvelin"));
  tarvelin::Form_Main form(QApplication::applicationDirPath());
  form.show();
  return QApplication::exec();
}
