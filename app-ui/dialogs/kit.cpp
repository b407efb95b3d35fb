#include "app-ui/dialogs/kit.h"

#include "base/json.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_tab = "\t";
constexpr std::string_view k_em = "\u2003";
constexpr std::string_view k_en = "\u2002";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool blank(const Json* v) {
  return !v || (v->is_string() && trim_blanks(v->get_ref<const std::string&>()).empty());
}

}  // namespace

std::optional<double> field_length(const Dialog& d, std::string_view key, LengthRule rule) {
  if (blank(d.field(key))) return std::nullopt;
  const std::optional<double> v = rule.bare == Bare::points ? d.pt(key) : d.m(key);
  if (!v || !std::isfinite(*v) || (!rule.negative && *v < 0.0)) return std::nullopt;
  return v;
}

std::optional<double> field_length_or(const Dialog& d, std::string_view key, LengthRule rule,
                                      double fallback) {
  if (blank(d.field(key))) return fallback;
  return field_length(d, key, rule);
}

geom::Unit unit_field(const Dialog& d) {
  const Json* v = d.field("units");
  if (v && v->is_string())
    if (auto u = geom::unit_from_stored_name(v->get_ref<const std::string&>())) return *u;
  return geom::Unit::picas;
}

std::string to_codes(std::string text) {
  text = replace_all(std::move(text), k_tab, "^t");
  text = replace_all(std::move(text), k_em, "^m");
  return replace_all(std::move(text), k_en, "^>");
}

std::string from_codes(std::string text) {
  text = replace_all(std::move(text), "^t", k_tab);
  text = replace_all(std::move(text), "^m", k_em);
  return replace_all(std::move(text), "^>", k_en);
}

}  // namespace vt::app_ui::dialogs
