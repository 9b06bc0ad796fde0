// Entry point of the window tests: Russian regional settings (decimal comma) and one application object; in
// the locale run (support/test_locale.h) the C library takes them too.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/test_locale.h"

int main(int argc, char** argv) {
  // QLocale::system() follows these even where the locale is not generated; the C library stays in "C".
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  setenv("LANG", "ru_RU.UTF-8", 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  tarvelin::testing::adoptTestLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
