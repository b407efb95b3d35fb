/*
 * Turns a stored name, given as a string or as the key of a one-entry object, into its position in
 * the caller's list.
 */
#include "doc/enum_codec.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

json::Result<std::size_t> read_unit_name(const json::Value& v, std::span<const std::string_view> names) {
  const auto find = [&](std::string_view name) -> json::Result<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return std::unexpected(json::unknown_variant(name, names));
  };
  if (v.is_string()) return find(v.get_ref<const std::string&>());
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "string or map"));
  // Must precede `begin()`, which has no key to give on an empty object.
  if (v.size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key"));
  auto i = find(v.begin().key());
  // An unknown name is reported first: with names a and b, {"b": null} gives 1, {"b": 5} a type
  // error, {"c": 5} an unknown variant.
  if (i && !v.begin().value().is_null()) return std::unexpected(json::invalid_type(v.begin().value(), "unit"));
  return i;
}

}  // namespace vt::doc
