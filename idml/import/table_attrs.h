#pragma once
// The attribute families of table and cell strokes and of alternating fills and strokes: one stem
// ("TopEdge", "StartRow", "Column") names a family, read into one override record. Shared by the
// cell and table styles and the tables of stories.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "doc/table_styles.h"

namespace vt::idml::import {

/// What follows a rule's stem in the names of its settings, the on/off setting (empty) first.
[[nodiscard]] std::span<const std::string_view> rule_suffixes();

/// One complete stroke when the four edge records are equal and each states weight, colour, tint
/// and kind; none otherwise.
[[nodiscard]] std::optional<doc::CellStroke> uniform_cell_stroke(const doc::EdgeAttrs& edges);

}  // namespace vt::idml::import
