#pragma once
// Allocations a library makes for the life of the process and keeps where a leak check cannot
// follow them (fontconfig holds a pattern's parts at offsets from it). Made while a `KeptForGood`
// lives on the thread, they are left out of leak checks; outside sanitized builds it does nothing.

#if defined(__SANITIZE_ADDRESS__)
#define VT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_LEAK_CHECKED 1
#endif
#endif

#ifdef VT_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace vt::base {

#ifdef VT_LEAK_CHECKED
using KeptForGood = __lsan::ScopedDisabler;
#else
// Held only for its lifetime, so a held one is never "unused".
struct [[maybe_unused]] KeptForGood {
  KeptForGood() = default;
  KeptForGood(const KeptForGood&) = delete;
  KeptForGood& operator=(const KeptForGood&) = delete;
};
#endif

}  // namespace vt::base
