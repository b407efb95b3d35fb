// The list-entry readers; each field of a `ListItem` is a child element's text.
#include "idml/import/list_entries.h"

#include <charconv>
#include <cmath>
#include <string>

#include "idml/import/importer.h"
#include "idml/import/text_helpers.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::import {

namespace {

/// The text of the child of that local name; empty when there is none.
std::string field(const xml::El& item, std::string_view name) {
  const xml::El* child = item.find(name);
  return child ? child->text_content() : std::string();
}

/// A scale or size as a fraction: the percentage ÷ 100 when that is positive and finite, else 1.
double factor(const xml::El& e, std::string_view name) {
  const auto text = e.prop(name);
  const auto f = text ? percent_fraction(*text) : std::nullopt;
  return f && *f > 0.0 ? *f : 1.0;
}

// The loop removes repeated prefixes: "$ID/$ID/Bold" becomes "Bold".
std::string without_id_prefixes(std::string_view text) {
  while (text.starts_with("$ID/")) text.remove_prefix(4);
  return std::string(text);
}

}  // namespace

std::optional<std::uint32_t> decimal_u32(std::string_view text) {
  text = xml::trim(text);
  // std::from_chars does not accept a leading plus, so it is removed by hand. Only one is: "++5"
  // still fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit 32 bits. "12" gives 12, while "12pt" stops early and
  // "4294967296" overflows, and both give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

doc::CompositeFontEntry composite_font_entry(const xml::El& e) {
  doc::CompositeFontEntry entry;
  entry.name = std::string(e.get("Name").value_or(""));
  entry.characters = std::string(e.get("CustomCharacters").value_or(""));
  if (const auto font = e.prop("AppliedFont"))
    if (auto family = values::font_family_in(*font)) entry.family = std::move(*family);
  // Only a missing attribute gives "Regular"; one that is present but empty gives an empty style
  // name.
  entry.style = e.get("FontStyle") ? without_id_prefixes(*e.get("FontStyle")) : std::string("Regular");
  entry.relative_size = factor(e, "RelativeSize");
  entry.horizontal_scale = factor(e, "HorizontalScale");
  entry.vertical_scale = factor(e, "VerticalScale");
  if (const auto shift = e.prop("BaselineShift"))
    if (const auto f = percent_fraction(*shift)) entry.baseline_shift = *f;
  const auto scale = e.prop("ScaleOption");
  // The option is on unless the text is exactly "false", so a missing property turns it on.
  entry.scale_option = !(scale && xml::trim(*scale) == "false");
  return entry;
}

doc::NestedStyle nested_style_of(const Importer& im, const xml::El& item) {
  doc::NestedStyle n;
  n.style = im.listed_char_style_ref(field(item, "AppliedCharacterStyle"));
  // field() gives an empty text for a missing child, which differs from "false", so a style
  // without `Inclusive` runs through its delimiter.
  n.through = xml::trim(field(item, "Inclusive")) != "false";
  // A missing or unreadable count becomes 1, but a written 0 is kept as 0.
  n.count = decimal_u32(field(item, "Repetition")).value_or(1);
  const xml::El* delimiter = item.find("Delimiter");
  // The delimiter's text is passed on untrimmed, as blanks can be meaningful there. A missing
  // `Delimiter` is treated as an enumeration with empty text.
  n.until = delimiter ? values::nested_until_in(delimiter->get("type").value_or("enumeration"), delimiter->text_content())
                      : values::nested_until_in("enumeration", "");
  return n;
}

doc::NestedLineStyle nested_line_style_of(const Importer& im, const xml::El& item) {
  // The values are matched to the struct's fields by position, so reordering those fields would
  // change what is stored here.
  return {im.listed_char_style_ref(field(item, "AppliedCharacterStyle")),
          decimal_u32(field(item, "LineCount")).value_or(1)};
}

doc::GrepStyle grep_style_of(const Importer& im, const xml::El& item) {
  return {im.listed_char_style_ref(field(item, "AppliedCharacterStyle")), field(item, "GrepExpression")};
}

doc::TabStop tab_stop_of(const xml::El& item) {
  doc::TabStop stop;
  // A position that is missing, unreadable or infinite leaves the stop at its default position.
  if (const auto p = xml::read_number(xml::trim(field(item, "Position"))); p && std::isfinite(*p)) stop.position = *p;
  stop.align = names::tab_align_in(xml::trim(field(item, "Alignment")));
  stop.leader = field(item, "Leader");
  // A point leaves align_on at its default; other text is stored as written, without trimming, as
  // is the leader.
  if (std::string on = field(item, "AlignmentCharacter"); on != ".") stop.align_on = std::move(on);
  return stop;
}

}  // namespace vt::idml::import
