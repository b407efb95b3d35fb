// References to styles and swatches, by `Self` id or, from other producers, by bare name.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/import/importer.h"
#include "idml/values/format.h"

namespace vt::idml::import {

namespace {

// Looks up the whole reference first, since the table is keyed by full ids. Failing that, it
// strips the prefix as often as it occurs, so "ParagraphStyle/ParagraphStyle/Body" leaves "Body".
// The result is a name, with no check that a style bears it.
std::string style_ref(const Map& refs, std::string_view reference, std::string_view prefix, values::BuiltinStyles table) {
  // 1.
  if (const auto found = refs.find(std::string(reference)); found != refs.end()) return found->second;
  // 2.
  while (reference.starts_with(prefix)) reference.remove_prefix(prefix.size());
  return values::style_name_in(table, base::unescape_name(reference));
}

// Adding 0.0 turns a negative zero into plain zero, so a tiny negative component prints "0" and
// not "-0".
std::string component(float v, double scale) { return fmt::format("{}", std::round(double(v) * scale) + 0.0); }

// Builds a name from rounded components: red 1, green 0.5, blue 0 gives "R=255 G=128 B=0", as
// 127.5 rounds up. What is neither RGB nor CMYK must be gray, or `std::get` throws.
std::string spelled(const color::Color& c) {
  if (const auto* rgb = std::get_if<color::Color::Rgb>(&c.value))
    return fmt::format("R={} G={} B={}", component(rgb->r, 255), component(rgb->g, 255), component(rgb->b, 255));
  if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value)) return color::cmyk_name(cmyk->c, cmyk->m, cmyk->y, cmyk->k);
  return fmt::format("K={}", component(std::get<color::Color::Gray>(c.value).k, 100));
}

}  // namespace

// Paragraph and character references are looked up untrimmed; the cell, table and object versions
// trim first.
std::string Importer::para_style_ref(std::string_view r) const {
  return style_ref(para_style_refs, r, "ParagraphStyle/", values::k_paragraph_builtins);
}

std::string Importer::char_style_ref(std::string_view r) const {
  return style_ref(char_style_refs, r, "CharacterStyle/", values::k_character_builtins);
}

// The text as written goes first, so an id that itself has outer spaces is still found.
std::string Importer::listed_char_style_ref(std::string_view r) const {
  if (char_style_refs.contains(std::string(r))) return char_style_ref(r);
  return char_style_ref(xml::trim(r));
}

std::string Importer::cell_style_ref(std::string_view r) const {
  return style_ref(cell_style_refs, xml::trim(r), "CellStyle/", values::k_cell_builtins);
}

std::string Importer::table_style_ref(std::string_view r) const {
  return style_ref(table_style_refs, xml::trim(r), "TableStyle/", values::k_table_builtins);
}

std::string Importer::object_style_ref(std::string_view r) const {
  return style_ref(object_style_refs, xml::trim(r), "ObjectStyle/", values::k_object_builtins);
}

// Takes in only the swatches added since the last call, which relies on `swatches` growing at its
// end. With "Red" taken the answer is "Red 2". The stored counter stays on that number, so the
// caller must add the swatch before asking again, or it gets the same name twice.
std::string Importer::unique_swatch_name(std::string_view wanted) {
  for (; swatch_names_seen_ < swatches.size(); ++swatch_names_seen_) swatch_names_.insert(swatches[swatch_names_seen_].name);
  const std::string base(wanted);
  if (!swatch_names_.contains(base)) return base;
  std::uint64_t& next = next_counter_.try_emplace(base, 2).first->second;
  for (; next < std::numeric_limits<std::uint64_t>::max(); ++next) {
    std::string candidate = fmt::format("{} {}", base, next);
    if (!swatch_names_.contains(candidate)) return candidate;
  }
  return base + " copy";
}

std::string Importer::swatch_ref(std::string_view reference) {
  const std::string key(reference);
  // 1.
  if (const auto found = swatch_refs.find(key); found != swatch_refs.end()) return found->second;
  // 2.
  if (reference.empty() || reference == "n") return std::string(color::k_none_swatch);
  // 3.
  if (const auto held = held_back.find(key); held != held_back.end()) {
    // A held-back swatch joins the document at its first reference. It leaves `held_back` and its
    // id enters `swatch_refs`, so later references stop at step 1 and add no second copy.
    color::Swatch swatch = std::move(held->second);
    held_back.erase(held);
    swatch.name = unique_swatch_name(swatch.name);
    swatch_refs.insert_or_assign(key, swatch.name);
    swatches.push_back(swatch);
    return swatch.name;
  }
  // 4.
  const auto unnamed = unnamed_colors.find(key);
  // The miss is not recorded, so the same id can still resolve in a later call once the tables
  // know it.
  if (unnamed == unnamed_colors.end()) return std::string(color::k_none_swatch);
  // 5., 6. A swatch of the spelled name is shared only when it holds the same colour: one of another
  // value (a named swatch, or a colour the rounding of the name hides) keeps its own.
  const color::SwatchValue value = color::SwatchColor{unnamed->second, color::ColorType::process};
  std::string name = spelled(unnamed->second);
  const auto same = std::ranges::find(swatches, name, &color::Swatch::name);
  // Reds of 0.5 and 0.501 both round to 128; with the other components equal, the second colour
  // gets the same name with " 2" after it.
  if (same == swatches.end() || same->value != value) {
    name = unique_swatch_name(name);
    color::Swatch swatch;
    swatch.name = name;
    swatch.value = value;
    swatches.push_back(std::move(swatch));
  }
  // 7.
  swatch_refs.insert_or_assign(key, name);
  return name;
}

// A slash marks a swatch id. Other text, "n" and empty text included, gives no value here, where
// `swatch_ref` would answer with the none swatch.
std::optional<std::string> Importer::rule_color_ref(std::string_view text) {
  // 1.
  std::string_view t = xml::trim(text);
  // 2.
  if (t == "Text Color" || t == "$ID/Text Color") return std::string("Text Color");
  // 3.
  if (t.find('/') != std::string_view::npos) return swatch_ref(t);
  // 4.
  return std::nullopt;
}

}  // namespace vt::idml::import
