#pragma once
// The short rules by which the importer's readers choose the elements of a package part they read
// and tidy small lists, stated once so every reader applies them alike. Local names and attribute
// values are compared exactly (case-sensitive, untrimmed). Nothing here fails.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/page.h"
#include "geom/path.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

enum class SwatchKind : std::uint8_t { color, tint, gradient, color_group };

/// What a child of the graphic part is read as: "Color", "Tint", "Gradient" or "ColorGroup"; a
/// colour group whose "IsRootColorGroup" is exactly "true" is none, as is every other element.
[[nodiscard]] std::optional<SwatchKind> swatch_kind(const xml::El& element);
/// The children of the graphic part read as swatches, in document order.
[[nodiscard]] std::vector<const xml::El*> swatch_elements(const xml::El& part);

/// The IDML swatch ids read so far and the program's names for them.
using SwatchNames = std::map<std::string, std::string, std::less<>>;
/// The swatch names of a colour group's "ColorGroupSwatch" members, in order; a member without
/// "SwatchItemRef", or whose id was never read as a swatch, is left out.
[[nodiscard]] std::vector<std::string> color_group_members(const xml::El& group, const SwatchNames& swatches);

/// The children read as inks ("Ink").
[[nodiscard]] std::vector<const xml::El*> ink_elements(const xml::El& part);
/// The children read as custom stroke styles: dashed, dotted and striped.
[[nodiscard]] std::vector<const xml::El*> stroke_style_elements(const xml::El& part);

/// Of consecutive sections that start at the same page, only the first is kept.
void collapse_sections(std::vector<doc::Section>& sections);

/// Drops every sub-path with fewer than two anchors or a coordinate of an anchor or handle that is
/// not finite; a path left with none is empty.
void sanitize_clipping_path(geom::PathData& path);

/// The "TOCStyleEntry" children of a table-of-contents style, in order, at most `limit` of them.
[[nodiscard]] std::vector<const xml::El*> toc_entries(const xml::El& toc_style, std::size_t limit);
/// The title without line feeds, carriage returns and paragraph separators, cut to its first
/// `limit` characters (code points; an ill-formed byte counts as one).
[[nodiscard]] std::string toc_title(std::string_view text, std::size_t limit);

/// Top, left, bottom and right, in that order as IDML lists them.
struct Sides {
  double top = 0.0;
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;
  friend bool operator==(const Sides&, const Sides&) = default;
};
enum class Side : std::uint8_t { top, left, bottom, right };
inline constexpr Side k_sides[] = {Side::top, Side::left, Side::bottom, Side::right};

/// "Top", "Left", "Bottom" or "Right".
[[nodiscard]] std::string_view side_name(Side side);
/// The per-side attribute's name: the prefix, the side's name and the suffix
/// ("ParagraphBorder" "Top" "Offset").
[[nodiscard]] std::string side_attribute(std::string_view prefix, Side side, std::string_view suffix = {});
/// The four per-side properties read with `El::num`; a missing or unreadable one is 0.
[[nodiscard]] Sides read_sides(const xml::El& element, std::string_view prefix, std::string_view suffix = {});

}  // namespace vt::idml::import
