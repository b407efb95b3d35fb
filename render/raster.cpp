// The recording side of the raster context: drawing calls become commands with their device
// bounds, by which the replay (raster_replay.cpp) culls them.

#include "render/raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "base/fault.h"
#include "render/raster_internal.h"

namespace vt::render {

using geom::Affine;
using geom::BezPath;

std::expected<RasterContext, std::string> RasterContext::make(std::uint32_t width, std::uint32_t height,
                                                              std::uint16_t threads) {
  if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels)
    return std::unexpected(fmt::format("a {}×{} pixel raster is not possible: at most {} pixels and no empty side",
                                       width, height, kMaxPixels));
  RasterContext cx(width, height, threads);
  cx.paints_.push_back(SolidPaint{});
  cx.stops_.emplace_back();
  return cx;
}

void RasterContext::reset() {
  transform_ = paint_transform_ = Affine{};
  paints_.assign(1, SolidPaint{});
  stops_.assign(1, {});
  paint_ = 0;
  ops_.clear();
  open_.clear();
}

void RasterContext::set_paint(Paint p) {
  if (auto* img = std::get_if<ImagePaint>(&p)) {
    VT_CHECK(img->image && img->image->rgba.size() == std::size_t{img->image->width} * img->image->height * 4 &&
                 img->image->width <= kCairoMaxSide && img->image->height <= kCairoMaxSide,
             "an image paint needs width × height × 4 bytes and sides Cairo accepts");
  }
  // The colour in force again needs no new paint.
  if (const auto* solid = std::get_if<SolidPaint>(&p); solid && stops_[paint_].empty())
    if (const auto* now = std::get_if<SolidPaint>(&paints_[paint_]); now && now->color == solid->color) return;
  paints_.push_back(std::move(p));
  stops_.emplace_back();
  paint_ = static_cast<std::uint32_t>(paints_.size() - 1);
}

void RasterContext::set_gradient(Paint p, std::vector<ColorStop> stops) {
  VT_CHECK((std::holds_alternative<LinearPaint>(p) || std::holds_alternative<RadialPaint>(p)) && !stops.empty(),
           "gradient stops need a linear or radial paint and at least one stop");
  set_paint(std::move(p));
  stops_.back() = std::move(stops);
}

void RasterContext::fill_rect(const geom::Rect& r) { draw(geom::rect_path(r), geom::FillRule::non_zero); }

void RasterContext::fill_path(const BezPath& path, geom::FillRule rule) { draw(path, rule); }

void RasterContext::draw(BezPath path, geom::FillRule rule) {
  // What Cairo cannot draw draws nothing: a non-finite path or transform, a singular paint transform.
  if (!path.is_finite() || !transform_.is_finite() || !paint_transform_.is_invertible()) return;
  path.apply_affine(transform_);
  auto box = detail::control_box(path);
  if (!box) return;
  Op op;
  op.rule = rule;
  op.paint = paint_;
  op.paint_inverse = detail::paint_inverse_of(paint_transform_);
  op.bounds = {box->x0 - 1, box->y0 - 1, box->x1 + 1, box->y1 + 1};
  op.path = std::move(path);
  if (!open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(op.bounds) : op.bounds;
  }
  ops_.push_back(std::move(op));
}

void RasterContext::stroke_path(const BezPath& path, const Stroke& stroke) {
  // Cairo's stroker trims its work to the surface's extent, which differs per band; outlining
  // and filling keeps strokes as band-independent as fills. The outline is made in user space (the
  // pen takes the transform) within a tenth of a device pixel, when rendering, on the worker
  // threads: it is most of the cost of a page of small strokes.
  if (!path.is_finite() || !transform_.is_invertible() || !std::isfinite(stroke.width) || stroke.width <= 0 ||
      !paint_transform_.is_invertible())
    return;
  geom::StrokeStyle style;
  style.width = stroke.width;
  style.join = stroke.join == Join::round ? geom::Join::round : stroke.join == Join::bevel ? geom::Join::bevel : geom::Join::miter;
  style.miter_limit = stroke.miter_limit;
  style.start_cap = style.end_cap = stroke.cap == Cap::round    ? geom::Cap::round
                                    : stroke.cap == Cap::square ? geom::Cap::square
                                                                : geom::Cap::butt;
  style.dash_pattern = stroke.dashes;
  style.dash_offset = stroke.dash_offset;
  const auto& m = transform_;
  auto box = detail::control_box(path, m);
  if (!box) return;
  // The outline lies within the pen's reach of the control points, through the transform (its
  // Frobenius norm bounds its stretch), and a pixel more for the flattening and the edge.
  double reach = pen_reach(stroke) * std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d) + 1;
  if (!std::isfinite(reach)) return;
  Op op;
  op.paint = paint_;
  op.paint_inverse = detail::paint_inverse_of(paint_transform_);
  op.bounds = {box->x0 - reach, box->y0 - reach, box->x1 + reach, box->y1 + reach};
  op.path = path;
  op.stroke = std::move(style);
  op.stroke_transform = m;
  op.stroke_tolerance = 0.1 / std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  if (!open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(op.bounds) : op.bounds;
  }
  ops_.push_back(std::move(op));
}

Columns whole_columns(std::uint32_t x0, std::uint32_t x1, std::uint32_t width) {
  const std::uint64_t to = (std::uint64_t{std::min(x1, width)} + kColumn - 1) / kColumn * kColumn;
  return {std::min(x0, width) / kColumn * kColumn, static_cast<std::uint32_t>(std::min<std::uint64_t>(to, width))};
}

double pen_reach(const Stroke& stroke) {
  const double factor = std::max(stroke.join == Join::miter ? std::max(stroke.miter_limit, 1.0) : 1.0,
                                 stroke.cap == Cap::square ? std::numbers::sqrt2 : 1.0);
  return stroke.width / 2 * factor;
}

CoverageMask CoverageMask::blank(std::uint32_t width, std::uint32_t height) {
  CoverageMask m;
  if (width == 0 || height == 0) return m;
  m.width = width;
  m.height = height;
  m.stride = static_cast<std::uint32_t>(cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(width)));
  VT_CHECK(m.stride >= width, fmt::format("a coverage mask {} pixels wide is not possible", width));
  m.alpha.assign(std::size_t{m.stride} * height, 0);
  return m;
}

void RasterContext::fill_mask(std::shared_ptr<const CoverageMask> mask, std::int64_t x, std::int64_t y) {
  if (!mask || mask->width == 0 || mask->height == 0 || !paint_transform_.is_invertible()) return;
  VT_CHECK(mask->stride >= mask->width && mask->stride % 4 == 0 && mask->width <= kCairoMaxSide &&
               mask->height <= kCairoMaxSide && mask->alpha.size() >= std::size_t{mask->stride} * mask->height,
           "a coverage mask needs a stride of at least its width, a multiple of 4, stride × height bytes and "
           "sides Cairo accepts");
  Op op;
  op.kind = Op::Kind::mask;
  op.paint = paint_;
  op.paint_inverse = detail::paint_inverse_of(paint_transform_);
  op.bounds = {double(x), double(y), double(x) + mask->width, double(y) + mask->height};
  op.mask = std::move(mask);
  if (!open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(op.bounds) : op.bounds;
  }
  ops_.push_back(std::move(op));
}

void RasterContext::push_clip(const BezPath& path, geom::FillRule rule) {
  Op op;
  op.kind = Op::Kind::clip;
  op.rule = rule;
  if (path.is_finite() && transform_.is_finite()) op.path = path.transformed(transform_);  // else clips all away
  if (auto box = detail::control_box(op.path)) op.bounds = {box->x0 - 1, box->y0 - 1, box->x1 + 1, box->y1 + 1};
  open_.push_back({ops_.size(), {}});
  ops_.push_back(std::move(op));
}

void RasterContext::push_layer(Composite composite, Mix mix, double opacity, Filter filter) {
  // One Cairo operator stands for both, so no layer may ask for two.
  VT_CHECK(composite == Composite::source_over || mix == Mix::normal,
           "a layer composites other than source-over or mixes other than normal, not both");
  Op op;
  op.kind = Op::Kind::layer;
  op.composite = composite;
  op.mix = mix;
  op.opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
  // The deviation is kept in device pixels; a singular or broken transform blurs nothing.
  double scale = std::sqrt(std::abs(transform_.determinant()));
  auto to_device = [&](double d) {
    double v = d * scale;
    return std::isfinite(v) ? std::clamp(v, 0.0, kMaxBlurDeviation) : 0.0;
  };
  if (auto* b = std::get_if<Blur>(&filter)) b->deviation = to_device(b->deviation);
  if (auto* d = std::get_if<DropShadow>(&filter)) d->deviation = to_device(d->deviation);
  op.filter = filter;
  open_.push_back({ops_.size(), {}});
  ops_.push_back(std::move(op));
}

void RasterContext::pop() {
  VT_CHECK(!open_.empty(), "pop without an open clip or layer");
  auto [index, content] = open_.back();
  open_.pop_back();
  if (Op& opened = ops_[index]; opened.kind == Op::Kind::layer) {
    // A layer is drawn over its content spread by its filter, and nowhere else.
    double r = box_blur(detail::filter_deviation(opened.filter)).reach;
    opened.bounds = content ? geom::Rect{content->x0 - r, content->y0 - r, content->x1 + r, content->y1 + r}
                            : geom::Rect{};
    content = content ? std::optional(opened.bounds) : std::nullopt;
  } else if (content) {
    // What a clip holds shows only within its path's box.
    const auto shown = content->intersect(opened.bounds);
    content = shown.is_empty() ? std::nullopt : std::optional(shown);
  }
  if (content && !open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(*content) : *content;
  }
  Op op;
  op.kind = Op::Kind::pop;
  ops_.push_back(std::move(op));
}

void RasterContext::flush() {
  while (!open_.empty()) pop();
}

}  // namespace vt::render
