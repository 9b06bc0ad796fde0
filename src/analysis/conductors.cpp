// Conductor numbers of connection masks.
#include "analysis/conductors.h"

namespace tarvelin {

std::vector<int> conductorNumbers(uint32_t mask) {
  std::vector<int> numbers;
  // Going up from bit 0 gives ascending numbers without a sort; mask 0 gives none.
  for (int b = 0; b < 32; ++b)
    if (mask & (uint32_t{1} << b)) numbers.push_back(b + 1);
  return numbers;
}

std::string conductorNumbersText(uint32_t mask) {
  std::string text;
  for (int number : conductorNumbers(mask)) {
    // The text is empty only before the first number, so no blank leads or trails.
    if (!text.empty()) text += ' ';
    text += std::to_string(number);
  }
  return text;
}

}  // namespace tarvelin
