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

/// The float nearest to `d`, infinite past the float range as IEEE rounding has it (a plain cast
/// of an out-of-range double is undefined).
[[nodiscard]] inline float nearest_float(double d) {
  constexpr double max = std::numeric_limits<float>::max();
  if (std::fabs(d) > max) {
    // Halfway between the largest float and 2^128 still rounds to infinity (ties to even).
    constexpr double halfway = 0x1.ffffffp127;
    const float big = std::fabs(d) >= halfway ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return std::signbit(d) ? -big : big;
  }
  return static_cast<float>(d);
}

/// One value of kind T; for the optional numbers null gives none. Nothing is converted between
/// JSON types and no range is checked. Enumerations read as doc/enum_codec.h says.
template <class T>
[[nodiscard]] json::Status read_kind(const json::Value& v, T& out) {
  if constexpr (std::is_same_v<T, float>) {
    if (!v.is_number()) return std::unexpected(json::invalid_type(v, "f32"));
    out = nearest_float(v.get<double>());
    return {};
  } else if constexpr (std::is_same_v<T, OptSingle>) {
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
  json::Status r;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((static_cast<std::size_t>(a) == I && (r = f(CharAttrTag<static_cast<CharAttr>(I)>{}), true)) || ...);
  }(std::make_index_sequence<k_char_attr_count>{});
  return r;
}

}  // namespace vt::doc::char_attrs_internal
