#pragma once
// Items are one allocation each, placed wherever the allocator had room, so a pass that reads item
// after item gives the hardware no stride to follow. A pass long enough to leave the cache asks for
// the item a few places ahead, and waits for memory once rather than once per item.

#include <cstddef>

#include "doc/item.h"

namespace vt::doc {

/// How many items ahead a long pass asks for: enough to cover a memory read at the pace of a copy.
inline constexpr std::size_t k_prefetch_ahead = 6;

/// Every line of `item`, read next.
inline void prefetch_item(const Item& item) {
  const char* at = reinterpret_cast<const char*>(&item);
  for (std::size_t line = 0; line < sizeof(Item); line += 64) __builtin_prefetch(at + line);
}

}  // namespace vt::doc
