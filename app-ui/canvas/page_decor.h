#pragma once
// The non-printing marks of pages and spreads over the rendered canvas: bleed and slug outlines,
// the parent-page overlay, margins and columns, the baseline grid and the ruler guides (selected,
// moving and liquid ones included); the flattener preview; the screen area a spread shows outside
// the normal screen mode; and the dashed segment the other canvas overlays share. Everything is
// drawn in screen points through the canvas transform, every frame, keeping no state: widths do not
// scale with the zoom, and a hairline is one physical pixel.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "app-ui/canvas/transform.h"
#include "doc/selection.h"
#include "ui/painter.h"

namespace vt::doc {
struct Document;
struct Spread;
}  // namespace vt::doc
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::tools {
struct SpreadSlot;
}
namespace vt::app_ui {
class AppCore;
struct AppSeams;
}  // namespace vt::app_ui
namespace vt::app_ui::theme {
struct Tokens;
}

namespace vt::app_ui::canvas::page_decor {

/// Lines of the baseline grid drawn on one page at most.
inline constexpr std::size_t k_max_grid_lines = 15552;
/// How far a spread guide reaches above and below its spread, in points.
inline constexpr double k_spread_guide_reach = 36.0;

/// A line's width in screen points and its colour.
struct Stroke {
  float width = 1.0f;
  ui::Premul color;
};

/// A ruler-guide drag in progress: the page guides moving and the drag's offset in points.
struct GuideDrag {
  std::vector<doc::GuideSel> moving;
  double dx = 0.0;
  double dy = 0.0;
};

/// Each premultiplied channel times `factor`, rounded: a colour at a part of its opacity.
[[nodiscard]] ui::Premul scaled(ui::Premul c, double factor) noexcept;
/// The smallest rectangle holding both.
[[nodiscard]] ui::Rect united(const ui::Rect& a, const ui::Rect& b) noexcept;
/// One physical pixel in screen points.
[[nodiscard]] float hairline(const ui::Painter& painter) noexcept;

/// The dashed segment from `a` to `b`, the first dash starting at `a`.
void dashed(ui::Painter& painter, const Stroke& stroke, ui::Vec2 a, ui::Vec2 b, float dash, float gap);
/// A dashed polyline whose pattern runs on along the whole line rather than restarting at each
/// vertex (a flattened curve has many short segments).
void dashed_path(ui::Painter& painter, const Stroke& stroke, std::span<const ui::Vec2> points, float dash, float gap);

/// Bleed and slug, parent-page overlays, baseline grid, margins and columns and ruler guides of
/// every laid-out spread.
void draw_guides(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                 const engine::CanvasLayout& layout, const theme::Tokens& tokens,
                 const std::optional<GuideDrag>& drag);

/// Highlights every top-level item that is not hidden and involves transparency, grown by the
/// reach of its effects.
void draw_flattener_preview(ui::Painter& painter, const Xf& xf, const doc::Document& document,
                            const engine::CanvasLayout& layout);

/// What of a slot shows in the preview screen modes: its pages, and in the bleed mode the bleed,
/// in the slug mode the bleed and the slug. None for a spread that does not exist or has no pages.
[[nodiscard]] std::optional<ui::Rect> shown_area(const AppCore& app, const doc::Document& document, const Xf& xf,
                                                 const tools::SpreadSlot& slot);

}  // namespace vt::app_ui::canvas::page_decor
