#include "color/names_internal.h"

namespace vt::color::detail {

namespace json = base::json;

std::string fold_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

json::Result<std::size_t> read_unit_name(const json::Value& v, std::span<const std::string_view> names) {
  const auto lookup = [&](std::string_view name) -> json::Result<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return std::unexpected(json::unknown_variant(name, names));
  };
  if (v.is_string()) return lookup(v.get_ref<const std::string&>());
  if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key"));
    const auto it = v.begin();
    auto index = lookup(it.key());
    if (index && !it.value().is_null()) return std::unexpected(json::invalid_type(it.value(), "unit"));
    return index;
  }
  return std::unexpected(json::invalid_type(v, "string or map"));
}

}  // namespace vt::color::detail
