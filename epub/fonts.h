#pragma once
// The fonts of the exports' style sheets: the (family, style) pairs the paragraph styles use, the
// name and media type of an embedded font file, a face's CSS weight and style, and the generic
// family every font-family declaration falls back on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::doc {
struct Document;
}

namespace vt::epub {

/// Font family name → the CSS generic family the font catalogue gives it.
using GenericFamilies = std::map<std::string, std::string, std::less<>>;

/// An embedded font as the style sheet sees it: borrowed from the export's options.
struct FontView {
  std::string_view family, style;
  std::span<const std::uint8_t> data;
};

/// Each (family, style) of the resolved paragraph styles in stored order, "[No Paragraph Style]"
/// left out, once, without empty families. Character styles and local formatting do not count.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> stylesheet_fonts(const doc::Document& doc);

struct FontFile {
  /// Relative to the package document and the style sheet: "fonts/2-inter-regular.woff2".
  std::string path;
  std::string_view media_type;
};
/// The file of the font at `index` of the options' list, typed by its first bytes (WOFF2, WOFF,
/// OpenType with CFF, else TrueType).
[[nodiscard]] FontFile font_file(std::size_t index, const FontView& font);

struct WeightStyle {
  std::uint16_t weight = 400;
  /// "italic" or "normal".
  std::string_view style = "normal";
  friend bool operator==(const WeightStyle&, const WeightStyle&) = default;
};
/// The weight and style a font style name such as "Semi Bold Italic" stands for; 400 and
/// "normal" for a name without a known word.
[[nodiscard]] WeightStyle css_weight_style(std::string_view style_name);

/// The family's entry of `families` when it is one of the CSS generic names, otherwise a guess
/// from the family's name ("monospace", "sans-serif", else "serif").
[[nodiscard]] std::string generic_family(std::string_view family, const GenericFamilies& families);

}  // namespace vt::epub
