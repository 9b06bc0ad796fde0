// tarvelin: the window program; `tarvelin FILE` checks the table FILE once the window is up. The program
// ends when Form_Main closes.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/close_signals.h"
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
  // A logout's SIGTERM or SIGHUP closes the window as its close button does: the settings are saved.
  tarvelin::closeOnTerminationSignals(form);
  // One file, as one dropped file; several are left alone as a drop of several is.
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() == 2) form.checkTableAtStart(arguments[1]);
  form.show();
  return QApplication::exec();
}
