#include <fmt/format.h>

#include "doc/attr_keys.h"
#include "doc/char_attrs_internal.h"

namespace vt::doc {

namespace {

/// The attribute a key names once underscores and ASCII letter case are set aside. No two keys
/// coincide without their underscores, so the first match is the only one.
std::optional<CharAttr> char_attr_from_folded_key(std::string_view key) {
  static const auto folded = [] {
    std::array<std::string, k_char_attr_count> f;
    for (std::size_t i = 0; i < k_char_attr_count; ++i) f[i] = fold_attr_key(k_char_attr_keys[i]);
    return f;
  }();
  const std::string k = fold_attr_key(key);
  for (std::size_t i = 0; i < k_char_attr_count; ++i)
    if (folded[i] == k) return static_cast<CharAttr>(i);
  return std::nullopt;
}

}  // namespace

base::json::Status CharAttrs::set_json(std::string_view key, const base::json::Value& value) {
  namespace json = base::json;
  const auto attr = char_attr_from_folded_key(key);
  if (!attr) return std::unexpected(json::Error{unknown_attribute(key, k_char_attr_keys)});
  // Null removes the override; it never makes an optional number explicitly automatic.
  if (value.is_null()) {
    clear(*attr);
    return {};
  }
  return char_attrs_internal::visit_char_attr(*attr, [&]<CharAttr A>(CharAttrTag<A>) -> json::Status {
    CharAttrType<A> v{};
    if (auto s = char_attrs_internal::read_kind(value, v); !s)
      return std::unexpected(json::Error{fmt::format("{}: {}", key, s.error().message)});
    set<A>(std::move(v));
    return {};
  });
}

}  // namespace vt::doc
