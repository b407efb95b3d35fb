#pragma once
// Names from interchange files may carry prefixes ("$ID/", "KinsokuTable/") that lookups remove.

#include <string_view>

namespace vt::doc::detail {

/// `s` without every leading occurrence of `prefix`.
[[nodiscard]] constexpr std::string_view strip_leading(std::string_view s, std::string_view prefix) {
  while (!prefix.empty() && s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

}  // namespace vt::doc::detail
