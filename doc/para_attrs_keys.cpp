#include <algorithm>

#include <fmt/format.h>

#include "doc/attr_keys.h"
#include "doc/para_attrs_internal.h"

namespace vt::doc {

namespace json = base::json;
using para_attrs_internal::visit_para_attr;

namespace {

/// No two keys coincide without their underscores, so the first match is the only one.
std::optional<ParaAttr> para_attr_from_normalized_key(std::string_view normalized) {
  static const auto keys = [] {
    std::array<std::string, k_para_attr_count> f;
    for (std::size_t i = 0; i < k_para_attr_count; ++i) f[i] = fold_attr_key(k_para_attr_keys[i]);
    return f;
  }();
  for (std::size_t i = 0; i < k_para_attr_count; ++i)
    if (keys[i] == normalized) return static_cast<ParaAttr>(i);
  return std::nullopt;
}

json::Error keyed(std::string_view key, std::string_view message) {
  return json::Error{fmt::format("{}: {}", key, message)};
}

constexpr std::array<std::string_view, 12> k_rule_fields{"on",          "weight",      "color", "tint",
                                                        "columnWidth", "offset",      "leftIndent",
                                                        "rightIndent", "type",        "gapColor",
                                                        "gapTint",     "keepInFrame"};

}  // namespace

json::Status ParaAttrs::set_json(std::string_view key, const json::Value& value) {
  const auto attr = para_attr_from_normalized_key(fold_attr_key(key));
  if (!attr) return std::unexpected(json::Error{unknown_attribute(key, k_para_attr_keys)});
  if (value.is_null()) {
    clear(*attr);
    return {};
  }
  // The limit comes before any stop is read.
  if (*attr == ParaAttr::tabs && value.is_array() && value.size() > k_max_tab_stops)
    return std::unexpected(keyed(key, fmt::format("a paragraph holds at most {} tab stops", k_max_tab_stops)));
  if (auto s = para_attrs_internal::refuse_non_finite(value); !s) return std::unexpected(keyed(key, s.error().message));
  return visit_para_attr(*attr, [&]<ParaAttr A>(ParaAttrTag<A>) -> json::Status {
    ParaAttrType<A> v{};
    if (auto s = json::Codec<ParaAttrType<A>>::read(value, v); !s) return std::unexpected(keyed(key, s.error().message));
    if constexpr (A == ParaAttr::tabs) {
      // Stored lists are repaired when read back, so a list stored unchecked would not read back
      // as it was written.
      auto checked = TabStop::checked_list(std::move(v));
      if (!checked) return std::unexpected(keyed(key, checked.error()));
      v = std::move(*checked);
    }
    set<A>(std::move(v));
    return {};
  });
}

json::Status ParaAttrs::set_json_over(std::string_view key, const json::Value& value, const ParaProps& base) {
  const std::string normalized = fold_attr_key(key);
  const bool above = normalized == "ruleabove";
  if ((above || normalized == "rulebelow") && value.is_object()) {
    // A partial rule keeps the base record's other fields; the merge works on a copy, so a
    // failure leaves the override as it was.
    json::Value completed = json::to_value(above ? base.rule_above : base.rule_below);
    if (!completed.is_object()) return std::unexpected(keyed(key, "not an object"));
    for (const auto& [name, member] : value.items()) {
      if (std::find(k_rule_fields.begin(), k_rule_fields.end(), name) == k_rule_fields.end())
        return std::unexpected(keyed(key, fmt::format("unknown rule field `{}`", name)));
      completed[name] = member;
    }
    return set_json(key, completed);
  }
  return set_json(key, value);
}

}  // namespace vt::doc
