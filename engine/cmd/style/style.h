#pragma once
// Family "style": paragraph, character and object styles, swatches, tints, gradients, colour
// groups, inks, composite fonts and export tags, in one table of 36 rows. The composite-font,
// export-tag and listing commands are the table's own bodies (style.cpp); applying styles is in
// paragraph.h, the nesting check and the Eyedropper's test in color.h, and the GREP check that
// the text family shares in grep_checks.h.

#include <string>
#include <string_view>
#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::style {

/// The family's 36 declarations in registry order, built afresh on each call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// The key a style's export tag is stored under: "c:" and the name for a character style, "p:"
/// and the name for a paragraph style.
[[nodiscard]] std::string export_tag_key(std::string_view name, bool character);

/// The reason "style.compositeFont.set" refuses a definition for: a blank name, no entries or more
/// than `k_max_composite_entries`, no base entry, a blank family, a size or scale outside
/// (0, 100] or a baseline shift outside [-100, 100].
inline constexpr std::string_view k_bad_composite_font = "invalid name, base entry, font, scale or baseline shift";
inline constexpr std::size_t k_max_composite_entries = 1024;

}  // namespace vt::engine::cmd::style
