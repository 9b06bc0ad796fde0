// Connection masks as binary digit texts.
#include "check/connections.h"

#include <cmath>

#include "common/number_text.h"

namespace tarvelin {

std::string sDec_To_Bin(double dDecVal) {
  std::string text;
  while (dDecVal > 0) {
    double whole = roundToWhole(dDecVal);
    text += std::fmod(whole, 2.0) == 0.0 ? " 0" : " 1";
    dDecVal = std::floor(whole / 2.0);
  }
  return text.empty() ? "0" : text;
}

}  // namespace tarvelin
