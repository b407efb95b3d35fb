#pragma once
// Where each spread lies on the canvas. The canvas shows every spread of a document (or every parent
// spread) in one vertical strip: spread after spread, 72 points apart, each with its spine at canvas
// x 0 and turned by its first page's view rotation. A layout is a value computed from the document
// alone, so the canvas, the rulers and the tools agree on where a spread is; it keeps copies of the
// spread references and nothing that points into the document.
//
// The engine only declares `engine::CanvasLayout` and hands it to tools through the tool context;
// this header defines it.

#include <cstdint>
#include <optional>
#include <vector>

#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/tool_context.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::tools {

/// Points between one spread's bottom and the next spread's top.
inline constexpr double k_spread_gap = 72.0;
/// How far above or below a spread a point still counts as on it: half the gap.
inline constexpr double k_spread_slack = k_spread_gap / 2.0;
/// Half the width and height of the canvas of a document without spreads.
inline constexpr double k_empty_canvas_half = 500.0;

/// One laid-out spread.
struct SpreadSlot {
  doc::SpreadRef spread;
  /// Spread coordinates to canvas coordinates.
  geom::Affine xf;
  /// The spread's page bounds under `xf`, as an axis-aligned box.
  geom::Rect bounds;
  /// Quarter turns clockwise, 0 to 3.
  std::uint8_t rotation = 0;

  [[nodiscard]] geom::Point to_canvas(geom::Point p) const noexcept { return xf.apply(p); }
  [[nodiscard]] geom::Point to_spread(geom::Point p) const noexcept;
  /// A canvas displacement in spread coordinates: the translation plays no part.
  [[nodiscard]] geom::Vec2 delta_to_spread(geom::Vec2 d) const noexcept;

  friend bool operator==(const SpreadSlot&, const SpreadSlot&) = default;
};

/// The spread under a canvas point and the point in that spread's coordinates.
struct SpreadPoint {
  doc::SpreadRef spread;
  geom::Point at;
  friend bool operator==(const SpreadPoint&, const SpreadPoint&) = default;
};

/// How far y lies above or below `bounds` vertically, 0 within `k_spread_slack` of them.
[[nodiscard]] double dist_y(const geom::Rect& bounds, double y) noexcept;

}  // namespace vt::tools

namespace vt::engine {

struct CanvasLayout {
  /// In spread order.
  std::vector<tools::SpreadSlot> slots;
  /// The whole canvas with its pasteboard, for scrolling and fitting.
  geom::Rect bounds;

  /// The document spreads laid out, or its parent spreads when `parents` is set.
  [[nodiscard]] static CanvasLayout make(const doc::Document& document, bool parents);

  [[nodiscard]] const tools::SpreadSlot* slot(doc::SpreadRef spread) const noexcept;
  /// The identity for a spread that is not laid out.
  [[nodiscard]] geom::Affine xf(doc::SpreadRef spread) const noexcept;
  /// The point unchanged when the spread is not laid out.
  [[nodiscard]] geom::Point to_canvas(doc::SpreadRef spread, geom::Point p) const noexcept;
  [[nodiscard]] geom::Point to_spread(doc::SpreadRef spread, geom::Point p) const noexcept;
  [[nodiscard]] geom::Vec2 delta_to_spread(doc::SpreadRef spread, double dx, double dy) const noexcept;
  /// The spread nearest the point by vertical distance, the earlier on a tie; none only when no
  /// spread is laid out, however far out on the pasteboard the point lies.
  [[nodiscard]] std::optional<tools::SpreadPoint> spread_at(geom::Point p) const noexcept;
  /// The page's rectangle on the canvas; none when no laid-out document spread holds the page.
  [[nodiscard]] std::optional<geom::Rect> page_rect(const doc::Document& document, doc::PageId page) const;

  friend bool operator==(const CanvasLayout&, const CanvasLayout&) = default;
};

}  // namespace vt::engine

namespace vt::tools {

using CanvasLayout = engine::CanvasLayout;

/// The context's layout; the empty layout when the engine was given none.
[[nodiscard]] const CanvasLayout& layout_of(const engine::ToolContext& ctx) noexcept;

}  // namespace vt::tools
