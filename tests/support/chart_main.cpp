// Entry point of the chart tests: one QtGui application on the offscreen platform, for fonts and images; the
// locale of the locale run (support/test_locale.h).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "support/test_locale.h"

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  tarvelin::testing::adoptTestLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
