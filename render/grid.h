#pragma once
// The document grid on screen: lines one device pixel thick, subdivisions dropped and then the
// whole grid when zoomed far out, each page's part measured from that page's top-left corner.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "doc/doc_settings.h"
#include "doc/page.h"
#include "geom/rect.h"
#include "render/raster.h"
#include "render/renderer.h"

namespace vt::render::grid {

/// An interval of the spread's x axis with the grid origin of the page it belongs to.
struct Column {
  double x0 = 0, x1 = 0;
  double origin_x = 0, origin_y = 0;
  friend bool operator==(const Column&, const Column&) = default;
};

/// Lines closer than this many device pixels are not drawn.
inline constexpr double kMinPixelsApart = 6;
/// A column draws fewer lines than this in one direction (counted as k1 - k0).
inline constexpr double kMaxLineSpan = 4096;
/// Minor lines are drawn at this alpha, major lines opaque.
inline constexpr std::uint8_t kMinorAlpha = 110;

/// The columns between `x0` and `x1`, cut at every page edge strictly inside; none for a spread
/// without pages.
[[nodiscard]] std::vector<Column> columns(const doc::Spread& spread, double x0, double x1);

/// The line indices k0..k1 of lines every `spacing` from `origin` in [start, end); none when there
/// are none, when a value is not finite or past exact integers, or when k1 - k0 reaches the cap.
[[nodiscard]] std::optional<std::pair<double, double>> line_range(double start, double end, double origin,
                                                                  double spacing);

/// Draws the grid over `area` (spread coordinates) within the visible rectangle.
void draw(RasterContext& rc, const DrawCx& cx, const doc::Spread& spread, const doc::DocumentGrid& settings,
          const geom::Rect& area);

}  // namespace vt::render::grid

namespace vt::render {
/// Fills the renderer's grid hand-off with `grid::draw`.
void install_grid(Handoffs& handoffs);
}  // namespace vt::render
