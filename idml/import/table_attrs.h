#pragma once
// The attribute families of table and cell strokes and of alternating fills and strokes: one stem
// ("TopEdge", "StartRow", "Column") names a family, read into one override record. Shared by the
// cell and table styles and the tables of stories.

#include <array>
#include <optional>

#include "doc/table_styles.h"

namespace vt::idml::import {

/// One complete stroke when the four edge records are equal and each states weight, colour, tint
/// and kind; none otherwise.
[[nodiscard]] std::optional<doc::CellStroke> uniform_cell_stroke(const doc::EdgeAttrs& edges);

}  // namespace vt::idml::import
