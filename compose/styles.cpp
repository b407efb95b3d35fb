#include "compose/styles.h"

#include <cmath>

#include "base/utf8.h"
#include "compose/kenten.h"
#include "compose/shatai.h"

namespace vt::compose {

namespace {

// The ruby text a style carries: its first 256 characters.
std::string ruby_text(const std::string& text) {
  std::size_t at = 0;
  for (int chars = 0; at < text.size() && chars < 256; ++chars) at = base::utf8::next_boundary(text, at);
  return text.substr(0, at);
}

}  // namespace

Rule underline_rule(const doc::CharProps& p) {
  const bool own = !p.underline_color.empty();
  return {.color = own ? p.underline_color : p.fill,
          .offset = p.underline_offset.value_or(0.12 * p.size),
          .weight = p.underline_weight.value_or(p.size / 14),
          .tint = own ? p.underline_tint : p.fill_tint};
}

Rule strikethrough_rule(const doc::CharProps& p) {
  const bool own = !p.strikethrough_color.empty();
  return {.color = own ? p.strikethrough_color : p.fill,
          .offset = -p.strikethrough_offset.value_or(0.3 * p.size),
          .weight = p.strikethrough_weight.value_or(p.size / 14),
          .tint = own ? p.strikethrough_tint : p.fill_tint};
}

RunStyle run_style(const doc::CharProps& p, bool missing_font) {
  RunStyle s;
  s.fill = p.fill;
  s.fill_tint = p.fill_tint;
  s.stroke = p.stroke;
  s.stroke_tint = p.stroke_tint;
  s.stroke_weight = p.stroke_weight;
  s.stroke_behind_fill = p.stroke_behind_fill;
  s.underline_on = p.underline;
  s.strikethrough_on = p.strikethrough;
  s.underline = underline_rule(p);
  s.strikethrough = strikethrough_rule(p);
  s.skew = p.skew;
  s.size = p.size;
  s.missing_font = missing_font;
  s.custom_spacing = std::fabs(p.tracking) > 1e-9 || p.kerning.kind == doc::KerningKind::manual;
  s.inserted = p.change == doc::ChangeMark::inserted;
  if (!p.conditions.empty()) s.condition = p.conditions.front();
  if (!p.xml_tag.empty()) s.xml_tag = p.xml_tag;
  if (!p.ruby.empty()) {
    s.ruby_text = ruby_text(p.ruby);
    s.ruby = doc::RubySpec::of(p);
  }
  s.warichu = p.warichu;
  s.warichu_size = p.warichu_size;
  s.warichu_line_spacing = p.warichu_line_spacing;
  s.warichu_lines = p.warichu_lines;
  s.warichu_chars_before = p.warichu_chars_before_break;
  s.warichu_chars_after = p.warichu_chars_after_break;
  s.warichu_alignment = static_cast<std::uint8_t>(p.warichu_alignment);
  s.shatai = shatai::Shatai::of(p);
  return s;
}

StyleTable::StyleTable(std::function<bool(std::string_view)> has_family) : has_family_(std::move(has_family)) {}

bool StyleTable::family_missing(const std::string& family) {
  if (family.empty()) return false;
  auto it = missing_.find(family);
  if (it == missing_.end()) it = missing_.emplace(family, !has_family_(family)).first;
  return it->second;
}

std::uint32_t StyleTable::intern(const doc::CharProps& props) {
  const bool missing = family_missing(props.font_family);
  RunStyle style = run_style(props, missing);
  if (props.kenten) {
    const std::uint32_t marks = intern_style(run_style(kenten::mark_props(props), missing));
    style.kenten = kenten::KentenMark::of(props, marks);
  }
  return intern_style(std::move(style));
}

std::uint32_t StyleTable::intern_style(RunStyle style) {
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    if (styles_[i] == style) return static_cast<std::uint32_t>(i);
  }
  styles_.push_back(std::move(style));
  return static_cast<std::uint32_t>(styles_.size() - 1);
}

}  // namespace vt::compose
