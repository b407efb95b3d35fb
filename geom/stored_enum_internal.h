#pragma once
// Reading and writing the plain enumerations of this folder, for .cpp files only: the member's name
// as a string, read also from a one-key object with a null value, through the JSON kit's reader.
// These enumerations keep their name tables private and declare their own write_json/read_json.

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
  std::vector<std::string_view> accepted;
  for (const auto& n : names) accepted.push_back(n.name);
  auto i = base::json::read_enum_name(v, accepted);
  if (!i) return std::unexpected(i.error());
  out = names[*i].value;
  return {};
}

}  // namespace vt::geom::detail
