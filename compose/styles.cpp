/*
 * Turns resolved character properties into run styles and keeps equal ones once, in a list whose
 * positions serve as their names. Interning builds the style, looks it up through a hash index and
 * appends it if no equal one is held; emphasis marks go through the same path first because the
 * run style stores their index. The list and the index must change together, so replacing the list
 * rebuilds the index.
 */
#include "compose/styles.h"

#include <cmath>

#include "compose/hash.h"
#include "compose/kenten.h"
#include "compose/ruby.h"
#include "compose/shatai.h"

namespace vt::compose {

// At size 12 with nothing set, the offset is 1.44 and the weight about 0.857. Without a rule
// colour the tint comes from the fill as well, so a tint set on its own has no effect.
Rule underline_rule(const doc::CharProps& p) {
  const bool own = !p.underline_color.empty();
  return {.color = own ? p.underline_color : p.fill,
          .offset = p.underline_offset.value_or(0.12 * p.size),
          .weight = p.underline_weight.value_or(p.size / 14),
          .tint = own ? p.underline_tint : p.fill_tint};
}

// The offset is negated because a positive setting means above the baseline: size 10 gives −3 by
// default, and a set 4 gives −4.
Rule strikethrough_rule(const doc::CharProps& p) {
  const bool own = !p.strikethrough_color.empty();
  return {.color = own ? p.strikethrough_color : p.fill,
          .offset = -p.strikethrough_offset.value_or(0.3 * p.size),
          .weight = p.strikethrough_weight.value_or(p.size / 14),
          .tint = own ? p.strikethrough_tint : p.fill_tint};
}

// Leaves emphasis marks out, since they need an index that the table has to give.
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
  // Just the first of several conditions is kept.
  if (!p.conditions.empty()) s.condition = p.conditions.front();
  if (!p.xml_tag.empty()) s.xml_tag = p.xml_tag;
  if (!p.ruby.empty()) {
    s.ruby_text = ruby::capped(p.ruby);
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

// An empty name is not asked about and counts as present; other answers are cached by name.
bool StyleTable::family_missing(const std::string& family) {
  if (family.empty()) return false;
  auto it = missing_.find(family);
  if (it == missing_.end()) it = missing_.emplace(family, !has_family_(family)).first;
  return it->second;
}

std::uint32_t StyleTable::intern(const doc::CharProps& props) {
  RunStyle style = run_style(props, family_missing(props.font_family));
  if (props.kenten) {
    std::uint32_t marks = intern(kenten::mark_props(props));
    const bool fill = props.kenten_overprint_fill == doc::AdornmentOverprint::on;
    const bool stroke = props.kenten_overprint_stroke == doc::AdornmentOverprint::on;
    if (fill || stroke) {
      // The plain marks style may be shared with other runs, so the overprint flags go on a copy,
      // which becomes an entry of its own.
      RunStyle copy = styles_[marks];
      copy.overprint_fill = fill;
      copy.overprint_stroke = stroke;
      marks = push_unique(std::move(copy));
    }
    style.kenten = kenten::KentenMark::of(props, marks);
  }
  return push_unique(std::move(style));
}

std::optional<std::uint32_t> StyleTable::find(const RunStyle& style) const {
  // The table never holds two equal styles, so the one equal style found is the first met.
  auto [first, last] = index_.equal_range(style_hash(style));
  for (auto it = first; it != last; ++it) {
    if (styles_[it->second] == style) return it->second;
  }
  return std::nullopt;
}

void StyleTable::restore(std::span<const RunStyle> styles) {
  styles_.assign(styles.begin(), styles.end());
  index_.clear();
  for (std::size_t i = 0; i < styles_.size(); ++i) index_.emplace(style_hash(styles_[i]), static_cast<std::uint32_t>(i));
}

std::uint32_t StyleTable::push_unique(RunStyle style) {
  if (std::optional<std::uint32_t> held = find(style)) return *held;
  const auto index = static_cast<std::uint32_t>(styles_.size());
  // Hashing must precede the move below, which leaves the style's strings unspecified.
  index_.emplace(style_hash(style), index);
  styles_.push_back(std::move(style));
  return index;
}

// Fields left out here, such as the warichu sizes, merely let unequal styles share a hash;
// equality separates them. A field added here must take part in equality, or equal styles would
// hash apart and be stored twice.
std::uint64_t style_hash(const RunStyle& s) noexcept {
  // Only fields compared by value, with 0 and −0 (equal) hashed alike; NaN equals nothing, so its
  // hash does not matter.
  auto num = [](double v) { return v == 0 ? 0.0 : v; };
  Hasher h;
  h.text(s.fill).f64(num(s.fill_tint)).text(s.stroke).f64(num(s.stroke_tint)).f64(num(s.stroke_weight));
  h.f64(num(s.size)).f64(num(s.skew)).f64(num(s.underline.offset)).f64(num(s.strikethrough.offset));
  h.byte(std::uint8_t(s.underline_on | s.strikethrough_on << 1 | s.missing_font << 2 | s.custom_spacing << 3 |
                      s.inserted << 4 | s.warichu << 5 | s.overprint_fill << 6 | s.overprint_stroke << 7));
  h.text(s.condition.value_or("")).text(s.xml_tag.value_or("")).text(s.ruby_text.value_or(""));
  h.byte(std::uint8_t(s.kenten.has_value() | s.shatai.has_value() << 1 | s.ruby_link.has_value() << 2));
  if (s.kenten) h.u64(s.kenten->style).text(s.kenten->mark);
  if (s.ruby_mono) h.u64(*s.ruby_mono);
  return h.finish();
}

}  // namespace vt::compose
