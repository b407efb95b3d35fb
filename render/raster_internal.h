#pragma once
// What the files of the raster context share: paths and paints handed to Cairo the same way on
// every surface, the clips and layers of a replay, the box blur, and the replay of one tile. For
// render/ only.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "render/raster.h"

namespace vt::render::detail {

inline cairo_matrix_t to_cairo(const geom::Affine& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Whole device pixels; a band's rows, a tile, a clip's box, or the area a layer is drawn over.
struct Area {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
  [[nodiscard]] Area grown(std::int64_t r) const { return {x0 - r, y0 - r, x1 + r, y1 + r}; }
  [[nodiscard]] Area meet(const Area& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  // The pixels a rectangle touches, within this area (the rectangle may be huge or infinite).
  [[nodiscard]] Area meet(const geom::Rect& r) const {
    auto lo = [](double v, std::int64_t bound) { return v > double(bound) ? std::int64_t(std::floor(v)) : bound; };
    auto hi = [](double v, std::int64_t bound) { return v < double(bound) ? std::int64_t(std::ceil(v)) : bound; };
    if (r.is_empty()) return {};
    return {lo(r.x0, x0), lo(r.y0, y0), hi(r.x1, x1), hi(r.y1, y1)};
  }
};

// [SECTION] Paths (raster_paths.cpp)

// The box of the control points moved by `m`, without a moved copy of the path. Paths reach it
// finite, so plain comparisons do.
[[nodiscard]] std::optional<geom::Rect> control_box(const geom::BezPath& path, const geom::Affine& m = {});
// Whether Cairo fills the path as boxes: lines alone, each along an axis in its 24.8 fixed point.
[[nodiscard]] bool fills_as_boxes(const geom::BezPath& path);
// The path as Cairo's current path, with the marks that have every row it covers sampled alike on
// any surface.
void append_path(cairo_t* cr, const geom::BezPath& path);
// The first byte of device pixel (a.x0, a.y0) on an image surface that holds it.
[[nodiscard]] unsigned char* pixel_at(cairo_surface_t* s, const Area& a);
// Fills the path with `cr`'s source (set in device space) within `surface`, run of columns by run
// of columns, so that a part of the canvas draws the whole's very pixels.
void fill_in_columns(cairo_t* cr, const Area& surface, const geom::Rect& bounds, const geom::BezPath& path,
                     geom::FillRule rule);

// [SECTION] Paints (raster_paint.cpp)

// Cairo hands paint matrices to pixman in 16.16 fixed point, correcting them about the centre of
// the area drawn, which differs per band. With coefficients on a 2^-15 grid and the translation on
// 2^-16, every band's matrix (offset by whole pixels) converts exactly, so bands sample paints at
// the same points. Pixman's own grid is 2^-16: one bit is given up. The translation is snapped
// where the matrix takes `at`, a whole device pixel that moves with what is drawn: a part of the
// canvas drawn on its own, its origin whole pixels away, then samples at the very same points.
[[nodiscard]] geom::Affine on_fixed_grid(const geom::Affine& m, geom::Point at);
// The pixel about which an op's paint matrix is snapped: the corner of its bounds.
[[nodiscard]] inline geom::Point anchor(const geom::Rect& bounds) { return {std::floor(bounds.x0), std::floor(bounds.y0)}; }
// The inverse of a paint transform, made again only when the transform changes: a page of fills
// mostly keeps one.
[[nodiscard]] const geom::Affine& paint_inverse_of(const geom::Affine& m);
// A pattern of the paint; `to_pattern` receives the map from paint space to the pattern's own
// space, when it has one, and `surface` the surface it reads, to be let go with it.
[[nodiscard]] cairo_pattern_t* make_pattern(const Paint& paint, const std::vector<ColorStop>& stops,
                                            std::vector<std::uint8_t>& bgra_scratch, cairo_surface_t** surface,
                                            geom::Affine* to_pattern);
// Sets the paint as `cr`'s source, in device space. A solid colour is set as Cairo's own, kept
// while the next fills ask for the same colour, with no pattern made per fill; true when the
// source holds other memory (a gradient's or an image's pixels), to be let go after the fill.
bool set_source(cairo_t* cr, const Paint& paint, const std::vector<ColorStop>& stops, const geom::Affine& paint_inverse,
                geom::Point at, std::vector<std::uint8_t>& scratch);

// [SECTION] Clips and layers (raster_layers.cpp)

// Cairo's clips give edge coverage that depends on the extent of the surface drawn on, so a band
// would differ from the whole. A clip instead draws on a copy of the pixels below it may change
// (its path's box within the surface below, the same columns in every band); when it ends, the
// copy is laid back by the clip path's coverage, rasterised like any fill, in exact integer
// arithmetic (a pixel the clip did not change comes back unchanged).
struct Clip {
  cairo_surface_t* below = nullptr;  // not owned
  cairo_surface_t* copy = nullptr;
  cairo_t* cr = nullptr;
  Area area;
  const RasterContext::Op* op = nullptr;
};
// `area` lies within the surface drawn on by `cr`.
[[nodiscard]] Clip open_clip(cairo_t* cr, const RasterContext::Op& op, const Area& area, RasterStats& stats);
void close_clip(Clip& c, RasterStats& stats);

// A layer: its own surface over the part of the surface below its content reaches (the output),
// grown by a filter's reach so that every output pixel sees all it depends on, whichever band it
// falls in.
struct Layer {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Area area;
  Area out;  // the part shown: pixels outside it never land, or are 0 whatever the filter
  const RasterContext::Op* op = nullptr;
};
// Cairo draws over on a surface it knows to be clear as a copy, which rounds differently, and a
// surface stays "clear" until an op touches it, which depends on the band. Every fresh surface is
// therefore marked drawn on (its pixels are unchanged), so all bands take the same path.
void forget_clear(cairo_surface_t* s);
[[nodiscard]] Layer open_layer(const RasterContext::Op& op, const Area& out, std::uint32_t reach, RasterStats& stats);
// Filters the layer and composites it onto `cr`, the surface it was opened over.
void close_layer(Layer& f, cairo_t* cr);

// [SECTION] The box blur (raster_blur.cpp)

// The deviation of a blur or a drop shadow, 0 for no filter.
[[nodiscard]] double filter_deviation(const Filter& f);
// Blurs `channels` interleaved channels of a `w` × `h` plane in place, rows then columns, each
// through the three passes, exactly as over the whole plane with samples past its edges 0, but
// only over the columns [x0, x1) and rows [y0, y1) that are shown. Elsewhere the plane keeps its
// input: the caller's 0 where nothing was drawn. Every pass rounds to bytes, so the result depends
// on the plane alone.
void blur_plane(std::uint8_t* data, std::size_t stride, int w, int h, int channels, const BoxBlur& box,
                std::ptrdiff_t x0, std::ptrdiff_t y0, std::ptrdiff_t x1, std::ptrdiff_t y1);

// [SECTION] Replay (raster_replay.cpp)

using Clear = std::optional<std::array<std::uint8_t, 4>>;
// Replays every command over one tile of the caller's buffer.
void replay_tile(const std::vector<RasterContext::Op>& ops, const std::vector<Paint>& paints,
                 const std::vector<std::vector<ColorStop>>& stops, std::uint8_t* buffer, std::size_t stride,
                 const RasterContext::Tile& t, const Clear& clear, RasterStats& stats);

}  // namespace vt::render::detail
