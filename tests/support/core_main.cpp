// Entry point of the core tests: the "C" locale, or the regional locale of the locale run
// (support/test_locale.h).
#include <gtest/gtest.h>

#include "support/test_locale.h"

int main(int argc, char** argv) {
  tarvelin::testing::adoptTestLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
