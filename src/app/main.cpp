// tarvelin: the window program. The program ends when Form_Main closes.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/form_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tarvelin"));
  // The program speaks Russian whatever the system language: Qt's own dialogs and buttons too.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  tarvelin::Form_Main form(QApplication::applicationDirPath());
  form.show();
  return QApplication::exec();
}
