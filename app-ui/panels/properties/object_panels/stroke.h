#pragma once
// The docked Stroke panel in one of three modes chosen each frame: the selected table cells'
// editor, the selected text's stroke, or the first selected object's stroke in a ten-row grid.
// Cells win over text even when colours go to text, and with cells selected nothing of the grid
// is drawn. Every row of the grid sends "object.stroke" with its own key alone, the text rows
// "type.char"; the panel keeps nothing between frames.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "doc/paint.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object_panels {

enum class StrokeMode : std::uint8_t { cells, text, objects };
/// The mode of this frame: cells when the cell stroke editor's `in_cells` holds (a footnote's
/// caret is no cell), else text when colours go to text and the selection's text attributes
/// answer, else objects.
[[nodiscard]] StrokeMode stroke_mode(AppCore& app);

struct StrokeChoice {
  std::string_view label, name;
};
/// The Cap, Join and Align Stroke lists in row order.
[[nodiscard]] std::span<const StrokeChoice> cap_choices() noexcept;
[[nodiscard]] std::span<const StrokeChoice> join_choices() noexcept;
[[nodiscard]] std::span<const StrokeChoice> align_choices() noexcept;
/// The eleven stroke type kinds the Type menu lists, in order.
[[nodiscard]] std::span<const std::string_view> type_menu_kinds() noexcept;
/// The arrowheads in menu order: none, simple, simple wide, then the rest in stored order.
[[nodiscard]] std::span<const doc::Arrowhead> arrowhead_menu() noexcept;
/// The text the Type face shows before translation: a style's own name, else the kind's label.
[[nodiscard]] std::string type_text(const doc::StrokeType& type);

/// The size of an arrowhead preview.
inline constexpr float k_arrow_preview_w = 56.0f;
inline constexpr float k_arrow_preview_h = 14.0f;
inline constexpr double k_arrow_preview_weight = 1.5;
inline constexpr double k_arrow_flatness = 0.1;

/// One flattened outline of a preview: its points, whether it is filled, and for a stroked one
/// its width and whether it closes.
struct PreviewOutline {
  std::vector<ui::Vec2> points;
  bool filled = false;
  float width = 0.0f;
  bool closed = false;
};
/// What the preview of `head` in `r` draws: the shortened line first (stroked 1.5 wide, open),
/// then each arrowhead shape. The arrowhead sits at the left end for the start and the right end
/// otherwise.
[[nodiscard]] std::vector<PreviewOutline> arrow_outlines(ui::Rect r, doc::Arrowhead head, bool start);
/// Paints those outlines in `colour`: filled ones through the painter's polygon fill, which
/// ear-clips the concave heads.
void paint_arrow(ui::Painter& painter, ui::Rect r, doc::Arrowhead head, bool start, ui::Premul colour);
/// A 56 × 14 preview at the layout's cursor.
void arrow_preview(ui::Context& ctx, doc::Arrowhead head, bool start, ui::Premul colour);

/// The panel for one frame: the body of the panel "stroke".
void stroke_panel(AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::panels::properties::object_panels
