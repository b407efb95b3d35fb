// The ruby parent options written for export, and the number reader the ruby reader shares.
#include <fmt/format.h>

#include "idml/import/cjk_tables.h"
#include "idml/import/text_helpers.h"

namespace vt::idml::import::ruby {

std::optional<double> finite(const xml::El& element, std::string_view name) { return element.num(name); }

// A getter that returns null means the option is not set, and then no attribute is written. An
// option set to false is written as such, so the export keeps "unset" and "off" apart.
void write_parent_options(xml::El& e, const doc::CharAttrs& a) {
  if (const bool* v = a.ruby_open_type_pro()) e.set("RubyOpenTypePro", *v);
  if (const std::uint32_t* v = a.ruby_auto_tcy_digits()) e.set("RubyAutoTcyDigits", fmt::format("{}", *v));
  if (const bool* v = a.ruby_auto_tcy_include_roman()) e.set("RubyAutoTcyIncludeRoman", *v);
  if (const bool* v = a.ruby_auto_tcy_auto_scale()) e.set("RubyAutoTcyAutoScale", *v);
  if (const bool* v = a.ruby_overhang()) e.set("RubyOverhang", *v);
  // A value that has no name in `k_overhangs` writes no attribute; the parent spacing follows the
  // same rule with its own table.
  if (const doc::RubyOverhang* v = a.ruby_overhang_amount())
    if (const auto n = name(k_overhangs, *v)) e.set("RubyParentOverhangAmount", *n);
  if (const doc::RubyParentSpacing* v = a.ruby_parent_spacing())
    if (const auto n = name(k_parent_spacings, *v)) e.set("RubyParentSpacing", *n);
  if (const bool* v = a.ruby_auto_align()) e.set("RubyAutoAlign", *v);
  if (const bool* v = a.ruby_auto_scaling()) e.set("RubyAutoScaling", *v);
  // Goes through `percent_text`, where the digit count above is written as a plain number.
  if (const double* v = a.ruby_scaling_min()) e.set("RubyParentScalingPercent", percent_text(*v));
}

}  // namespace vt::idml::import::ruby
