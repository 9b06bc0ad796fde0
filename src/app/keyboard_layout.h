// The input-language layout of the current thread, where the platform has such a switch (Windows).
#pragma once

#include <cstdint>
#include <optional>

namespace tarvelin {

inline constexpr uint32_t kRussianLayout = 0x04190419;

// The current layout identifier; nothing where the platform has no layout switch.
std::optional<uint32_t> currentKeyboardLayout();
// Makes `layout` current; does nothing where the platform has no layout switch.
void activateKeyboardLayout(uint32_t layout);

}  // namespace tarvelin
