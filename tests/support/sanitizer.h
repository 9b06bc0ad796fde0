// Whether the tests run under AddressSanitizer (gcc's -fsanitize=address or clang's, the fuzz build's too).
// Its shadow memory is a reservation of terabytes of address space, and its allocator gives up differently
// from the C library's: a test that limits the address space or exhausts memory on purpose proves nothing
// there and skips itself.
#pragma once

namespace tarvelin::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The reason given by the tests that skip themselves under the sanitizer.
inline constexpr const char* kNeedsPlainMemory =
    "limits or exhausts memory, which AddressSanitizer's shadow memory and allocator do not allow";

}  // namespace tarvelin::testing
