// Input-language layout switch: Windows' own calls, nothing elsewhere.
#include "app/keyboard_layout.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvelin {

#ifdef _WIN32
// Thread 0 stands for the calling thread. The handle is narrowed to 32 bits, so 0x04190419 comes
// back as that same number, comparable with `kRussianLayout`.
std::optional<uint32_t> currentKeyboardLayout() {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
}
void activateKeyboardLayout(uint32_t layout) {
  ActivateKeyboardLayout(reinterpret_cast<HKL>(static_cast<uintptr_t>(layout)), 0);
}
#else
std::optional<uint32_t> currentKeyboardLayout() {
  return std::nullopt;
}
void activateKeyboardLayout(uint32_t) {}
#endif

}  // namespace tarvelin
