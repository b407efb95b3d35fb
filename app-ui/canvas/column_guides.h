#pragma once
// Column guides dragged on the canvas: the guides at a gutter's two edges move the gutter sideways.
// The gesture is one engine interaction ("Move Column Guide") previewed live with
// "layout.moveColumnGuide" and committed as one undo step on release; Escape, or the active
// document changing, cancels it and leaves the document as it was.
//
// The gesture lives in the toolkit's temporary memory under "canvas_column_drag" with the pane.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app-ui/canvas/input.h"
#include "app-ui/canvas/transform.h"
#include "doc/item_lookup.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::canvas::column_guides {

/// A column guide is hit within this many screen points.
inline constexpr double k_hit_points = 3.0;

/// The gesture in progress.
struct ColumnDrag {
  doc::SpreadRef spread;
  /// The gutter's left edge last previewed; none before the first preview.
  std::optional<double> last;
  /// The recovery id of the document the interaction belongs to.
  std::uint64_t document = 0;
  std::size_t page = 0;
  std::size_t gutter = 0;
  /// The pointer's spread x at the press minus the gutter's left edge.
  double grab = 0.0;
  /// Where the press was, on the screen.
  ui::Vec2 press;
};

/// A column guide under a screen point.
struct ColumnHit {
  doc::SpreadRef spread;
  std::size_t page = 0;
  std::size_t gutter = 0;
  /// The gutter's left edge, spread x.
  double left = 0.0;
  friend bool operator==(const ColumnHit&, const ColumnHit&) = default;
};

/// The gesture for one frame; true when it took the frame's pointer input.
bool column_guide_drag(AppCore& app, ui::Context& ctx, const input::Response& response,
                       const ui::Rect& canvas, const Xf& xf);
/// The stored drag of a pane.
[[nodiscard]] const ColumnDrag* drag_of(ui::Context& ctx, std::uint8_t pane);
/// The column guide under a screen point, unless a ruler guide or a page item takes the pointer.
[[nodiscard]] std::optional<ColumnHit> column_guide_at(const AppCore& app, const Xf& xf, float x,
                                                       float y);
/// The spread's x axis runs across the screen; true without an active document.
[[nodiscard]] bool spread_x_across(const AppCore& app, doc::SpreadRef spread);
/// The dragged gutter's left edge snapped: to the horizontal ruler's minor ticks with Shift, else to
/// the snapping targets by the gutter's two edges.
[[nodiscard]] double snap_gutter(const AppCore& app, const ColumnDrag& drag, bool shift, double x,
                                 double zoom);

}  // namespace vt::app_ui::canvas::column_guides
