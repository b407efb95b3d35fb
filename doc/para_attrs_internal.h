#pragma once
// For the paragraph-attribute sources only: reaching the typed code of an attribute known only at
// run time, and the refusal of numbers that are not finite. Includes the heavy JSON kit.

#include "base/json.h"
#include "doc/para_attrs.h"

namespace vt::doc::para_attrs_internal {

namespace json = base::json;

template <class T>
inline constexpr bool is_three_state = false;
template <class T>
inline constexpr bool is_three_state<std::optional<T>> = true;

/// Calls `f(ParaAttrTag<A>{})` for the attribute `a`, returning its status.
template <class F>
[[nodiscard]] json::Status visit_para_attr(ParaAttr a, F&& f) {
  // A number outside the table names no attribute: nothing to visit.
  if (static_cast<std::size_t>(a) >= k_para_attr_count) return {};
  return visit_attr<ParaAttr, k_para_attr_count>(a, f);
}

/// Fails on the first number in `v` (at any depth) that is not finite. Parsed text holds none, but
/// value trees built in code may, and such a value would be stored and then written as null.
[[nodiscard]] json::Status refuse_non_finite(const json::Value& v);

}  // namespace vt::doc::para_attrs_internal
