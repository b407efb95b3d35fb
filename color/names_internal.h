#pragma once
// Helpers shared by this folder's stored forms and lenient parsers. Include from .cpp files only:
// it brings in the heavy JSON kit.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vt::color::detail {

/// Lower-cases ASCII letters and deletes every space, hyphen and underscore; every other byte,
/// tabs and non-ASCII text included, is kept, so "per_cep tual" and "Perceptual" compare equal.
[[nodiscard]] std::string fold_name(std::string_view text);

using base::json::read_enum_name;

/// The enumeration member whose stored name (indexed by the member's value) `v` holds.
template <class E, std::size_t N>
base::json::Status read_unit_enum(const base::json::Value& v, const std::string_view (&names)[N], E& out) {
  auto index = read_enum_name(v, names);
  if (!index) return std::unexpected(index.error());
  out = static_cast<E>(*index);
  return {};
}

}  // namespace vt::color::detail
