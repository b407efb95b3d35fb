/*
 * Derives what a style sheet needs to know about fonts: which faces the paragraph styles use, how
 * an embedded font's file is named and typed, which CSS weight and style a face name stands for,
 * and which generic family to fall back on. The functions share no state. Weight and generic
 * family are found by looking for known words in the lowered name, and the first hit decides, so
 * the order of the tests is part of the result.
 */
#include "epub/fonts.h"

#include <algorithm>
#include <array>

#include "doc/document.h"
#include "doc/styles.h"
#include "epub/ascii_internal.h"

namespace vt::epub {
namespace {


bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace

std::vector<std::pair<std::string, std::string>> stylesheet_fonts(const doc::Document& doc) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const doc::Styles& styles = *doc.styles;
  for (const doc::ParagraphStyle& style : styles.paragraph) {
    if (style.name == "[No Paragraph Style]") continue;
    const doc::CharProps chars = styles.resolve_para_style(style.name).second;
    if (chars.font_family.empty()) continue;
    std::pair<std::string, std::string> pair{chars.font_family, chars.font_style};
    // The linear search keeps the pairs in order of first use; a set would sort them.
    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(std::move(pair));
  }
  return pairs;
}

FontFile font_file(std::size_t index, const FontView& font) {
  const std::span<const std::uint8_t> d = font.data;
  const auto magic = [&](std::string_view m) {
    // The size is tested first, so data shorter than four bytes is not indexed and ends up as
    // TrueType.
    return d.size() >= 4 && d[0] == m[0] && d[1] == m[1] && d[2] == m[2] && d[3] == m[3];
  };
  std::string_view ext = "ttf", type = "font/ttf";
  if (magic("wOF2")) ext = "woff2", type = "font/woff2";
  else if (magic("wOFF")) ext = "woff", type = "font/woff";
  else if (magic("OTTO")) ext = "otf", type = "font/otf";
  // The index in front keeps the paths apart even when two fonts have the same family and style.
  const std::string name = detail::hyphenated(std::string(font.family) + "-" + std::string(font.style));
  return {"fonts/" + std::to_string(index) + "-" + name + "." + std::string(ext), type};
}

WeightStyle css_weight_style(std::string_view style_name) {
  // Blanks and hyphens are dropped so that "Semi Bold", "Semi-Bold" and "SemiBold" all become
  // "semibold".
  std::string key;
  for (const char c : base::ascii_lowered(style_name))
    if (c != ' ' && c != '-') key += c;
  // "extralight" before "light", "semibold" and the other bolds before "bold".
  static constexpr std::array<std::pair<std::string_view, std::uint16_t>, 12> k_weights{{{"thin", 100},
                                                                                        {"extralight", 200},
                                                                                        {"ultralight", 200},
                                                                                        {"light", 300},
                                                                                        {"medium", 500},
                                                                                        {"semibold", 600},
                                                                                        {"demibold", 600},
                                                                                        {"extrabold", 800},
                                                                                        {"ultrabold", 800},
                                                                                        {"bold", 700},
                                                                                        {"black", 900},
                                                                                        {"heavy", 900}}};
  WeightStyle out;
  for (const auto& [word, weight] : k_weights)
    if (contains(key, word)) {
      out.weight = weight;
      // Without the stop, "Extra Light" would match "extralight" for 200 and then "light" for 300.
      break;
    }
  if (contains(key, "italic") || contains(key, "oblique")) out.style = "italic";
  return out;
}

std::string generic_family(std::string_view family, const GenericFamilies& families) {
  if (const auto it = families.find(family); it != families.end()) {
    // Any other catalogue value is ignored and the name decides, so the result is one of the CSS
    // generic names.
    for (const std::string_view generic : {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"})
      if (it->second == generic) return it->second;
  }
  const std::string name = base::ascii_lowered(family);
  // Monospace is tried before sans-serif: "DejaVu Sans Mono" holds words of both lists and must
  // give "monospace". The blank in " code" lets "Fira Code" match but not "Barcode".
  for (const std::string_view word : {"mono", "courier", " code", "consol"})
    if (contains(name, word)) return "monospace";
  for (const std::string_view word : {"sans", "gothic", "grotesk", "grotesque", "helvetica", "arial", "verdana"})
    if (contains(name, word)) return "sans-serif";
  return "serif";
}

}  // namespace vt::epub
