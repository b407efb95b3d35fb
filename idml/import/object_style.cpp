// A page item's settings resolved against its object style and that style's based-on chain.
#include <algorithm>
#include <cmath>

#include "idml/import/importer.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

constexpr std::size_t k_max_bases = 16;
constexpr std::string_view k_prefix = "ObjectStyle/";
constexpr std::string_view k_none_style = "ObjectStyle/$ID/[None]";

std::optional<double> finite_number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto v = xml::read_number(xml::trim(*text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

std::vector<const xml::El*> Importer::object_style_bases(std::optional<std::string_view> reference) const {
  std::vector<const xml::El*> out;
  std::optional<std::string> current = reference ? std::optional<std::string>(*reference) : std::nullopt;
  while (current) {
    // 1.
    if (object_styles.empty() || out.size() == k_max_bases) break;
    const auto found = object_styles.find(*current);
    if (found == object_styles.end() || std::ranges::find(out, &found->second) != out.end()) break;
    out.push_back(&found->second);
    // 2.
    const auto based_on = found->second.prop("BasedOn");
    if (!based_on) break;
    const std::string_view trimmed = xml::trim(*based_on);
    current = trimmed.starts_with(k_prefix) ? std::string(trimmed) : std::string(k_prefix) + values::escape_id(trimmed);
  }
  return out;
}

std::vector<const xml::El*> Importer::object_style_chain(const xml::El& item) const {
  // 1.
  std::vector<const xml::El*> chain = object_style_bases(item.get("AppliedObjectStyle"));
  // 2.
  if (const auto none = object_styles.find(std::string(k_none_style));
      none != object_styles.end() && std::ranges::find(chain, &none->second) == chain.end())
    chain.push_back(&none->second);
  return chain;
}

std::optional<std::string_view> Importer::attr_or_style(const xml::El& item, std::string_view name) const {
  if (const auto own = item.get(name)) return own;
  for (const xml::El* style : object_style_chain(item))
    if (const auto v = style->get(name)) return v;
  return std::nullopt;
}

doc::Stroke Importer::stroke_from(const xml::El& e, bool with_styles) {
  // The chain is walked once for all fourteen attributes.
  const std::vector<const xml::El*> chain = with_styles ? object_style_chain(e) : std::vector<const xml::El*>{};
  const auto read = [&](std::string_view name) -> std::optional<std::string_view> {
    if (const auto own = e.get(name)) return own;
    for (const xml::El* style : chain)
      if (const auto v = style->get(name)) return v;
    return std::nullopt;
  };
  const auto tint = [](std::string_view text) -> std::optional<float> {
    const auto v = finite_number(text);
    if (!v) return std::nullopt;
    return *v < 0.0 ? 1.0f : static_cast<float>(std::min(*v / 100.0, 1.0));
  };
  doc::Stroke s = doc::Stroke::none();
  if (const auto v = read("StrokeColor")) s.swatch = swatch_ref(*v);
  if (const auto v = finite_number(read("StrokeWeight"))) s.weight = *v;
  if (const auto v = read("StrokeTint"))
    if (const auto t = tint(*v)) s.tint = *t;
  if (const auto v = read("StrokeType")) s.kind = values::stroke_type_in(*v);
  if (const auto v = read("StrokeAlignment")) s.align = names::stroke_align_in(*v);
  if (const auto v = read("EndCap")) s.cap = names::cap_in(*v);
  if (const auto v = read("EndJoin")) s.join = names::join_in(*v);
  if (const auto v = finite_number(read("MiterLimit"))) s.miter_limit = *v;
  if (const auto v = read("LeftLineEnd")) s.start = names::arrow_in(*v);
  if (const auto v = read("RightLineEnd")) s.end = names::arrow_in(*v);
  if (const auto v = read("GapColor")) s.gap_swatch = swatch_ref(*v);
  if (const auto v = read("GapTint"))
    if (const auto t = tint(*v)) s.gap_tint = *t;
  s.overprint = read("OverprintStroke") == "true";
  s.gap_overprint = read("OverprintGap") == "true";
  return s;
}

}  // namespace vt::idml::import
