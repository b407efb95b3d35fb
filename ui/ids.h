#pragma once
// One derivation of identities from an owner's id, a fixed text and values (panel names, window
// ids, split paths): the same call gives a widget's id, the memory key of what it keeps and the
// name its hit region is found by, so the three never drift apart.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/hash_mix.h"
#include "ui/focus.h"
#include "ui/memory.h"

namespace vt::ui {

namespace detail {

// Each kind of value is tagged, so that the text "1" and the number 1 give different ids.
inline std::uint64_t id_mix(std::uint64_t h, std::string_view text) noexcept {
  return base::hash_mix(base::hash_mix(h, 0x7465787400ULL), MemoryId::of(text).value);
}
template <class T>
  requires std::integral<T> || std::is_enum_v<T>
std::uint64_t id_mix(std::uint64_t h, T value) noexcept {
  return base::hash_mix(base::hash_mix(h, 0x6e756d00ULL), static_cast<std::uint64_t>(value));
}
/// A split path: its length, then its steps 64 to a word.
inline std::uint64_t id_mix(std::uint64_t h, const std::vector<bool>& path) noexcept {
  h = base::hash_mix(base::hash_mix(h, 0x7061746800ULL), path.size());
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i]) word |= std::uint64_t{1} << (i % 64);
    if (i % 64 == 63 || i + 1 == path.size()) {
      h = base::hash_mix(h, word);
      word = 0;
    }
  }
  return h;
}

}  // namespace detail

/// The id of `owner`'s widget named by `text` and `values` (texts, integers, split paths); never 0.
template <class... Values>
[[nodiscard]] WidgetId dock_id(WidgetId owner, std::string_view text, const Values&... values) noexcept {
  std::uint64_t h = detail::id_mix(base::hash_mix(0x646f636bULL, owner), text);
  ((h = detail::id_mix(h, values)), ...);
  const auto folded = static_cast<WidgetId>(h ^ (h >> 32));
  return folded == 0 ? WidgetId{1} : folded;
}

/// The memory key of the same identity.
template <class... Values>
[[nodiscard]] MemoryId dock_key(WidgetId owner, std::string_view text, const Values&... values) noexcept {
  return MemoryId{dock_id(owner, text, values...)};
}

}  // namespace vt::ui
