/*
 * Reads dialog fields as lengths and as a unit, testing for a blank entry before any parsing so
 * that an empty field can be told from text that does not read.
 */
#include "app-ui/dialogs/kit.h"

#include "base/json.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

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
  // Only a blank takes `fallback`: "" gives it, while "abc" goes on to `field_length` and stays
  // none, so a typing error is not hidden behind the default.
  if (blank(d.field(key))) return fallback;
  return field_length(d, key, rule);
}

geom::Unit unit_field(const Dialog& d) {
  const Json* v = d.field("units");
  if (v && v->is_string())
    if (auto u = geom::unit_from_stored_name(v->get_ref<const std::string&>())) return *u;
  return geom::Unit::picas;
}

}  // namespace vt::app_ui::dialogs
