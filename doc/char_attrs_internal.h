#pragma once
// For the character-attribute sources only: reading one value by its attribute's kind, and reaching
// the typed code of an attribute known only at run time. Includes the heavy JSON kit.

#include <cmath>
#include <limits>

#include "base/json.h"
#include "doc/char_attrs.h"

namespace vt::doc::char_attrs_internal {

namespace json = base::json;

template <class T>
inline constexpr bool is_optional_number = std::is_same_v<T, OptNumber> || std::is_same_v<T, OptSingle>;

/// One value of kind T; for the optional numbers null gives none. Nothing is converted between
/// JSON types and no range is checked. Enumerations read through the JSON kit's enumeration codec.
template <class T>
[[nodiscard]] json::Status read_kind(const json::Value& v, T& out) {
  if constexpr (std::is_same_v<T, OptSingle>) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    float f = 0.0f;
    if (auto s = read_kind(v, f); !s) return s;
    out = f;
    return {};
  } else {
    return json::Codec<T>::read(v, out);
  }
}

/// Calls `f(CharAttrTag<A>{})` for the attribute `a`, returning its status.
template <class F>
[[nodiscard]] json::Status visit_char_attr(CharAttr a, F&& f) {
  // A number outside the table names no attribute: nothing to visit.
  if (static_cast<std::size_t>(a) >= k_char_attr_count) return {};
  return visit_attr<CharAttr, k_char_attr_count>(a, f);
}

}  // namespace vt::doc::char_attrs_internal
