#pragma once
// Reading the plain enumerations of this folder, for .cpp files only. Their stored form is the
// member's name as a string, and reading also takes a one-key object whose key is a name and
// whose value is null, which the JSON kit's own enumeration codec does not; so these enums carry
// a `stored_names` table instead of `enum_names` and their own write_json/read_json.

#include <array>
#include <span>
#include <string_view>

#include "base/enum_names.h"
#include "base/json.h"

namespace vt::geom::detail {

template <class E>
void write_stored_enum(base::json::Out& out, E value, std::span<const base::EnumName<E>> names) {
  for (const auto& n : names)
    if (n.value == value) return out.string(n.name);
  out.string(names.front().name);
}

template <class E>
base::json::Status read_stored_enum(const base::json::Value& v, E& out, std::span<const base::EnumName<E>> names) {
  namespace json = base::json;
  std::string_view name;
  if (v.is_string()) {
    name = v.get_ref<const std::string&>();
  } else if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key"));
    auto it = v.begin();
    if (!it.value().is_null()) return std::unexpected(json::invalid_type(it.value(), "unit"));
    name = it.key();
  } else {
    return std::unexpected(json::invalid_type(v, "string or map"));
  }
  for (const auto& n : names)
    if (n.name == name) {
      out = n.value;
      return {};
    }
  std::vector<std::string_view> accepted;
  for (const auto& n : names) accepted.push_back(n.name);
  return std::unexpected(json::unknown_variant(name, accepted));
}

}  // namespace vt::geom::detail
