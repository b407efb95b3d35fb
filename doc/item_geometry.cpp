// The geometric and state queries of page items.

#include <cmath>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "doc/item.h"

namespace vt::doc {

namespace {

constexpr geom::Rect k_zero{};

bool finite(geom::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

geom::Rect Item::inner_bounds() const { return path.bounds().value_or(k_zero); }

std::optional<geom::Rect> Item::bounds_under(const geom::Affine& outer) const {
  // 1. The transform into the caller's space.
  const geom::Affine t = outer * xf;
  // 2. A group is its members.
  if (is_group()) {
    std::optional<geom::Rect> r;
    for (const auto& member : children()) {
      if (auto b = member->bounds_under(t)) r = r ? r->union_with(*b) : *b;
    }
    return r;
  }
  // 3. Anything else is its own path, mapped point by point.
  return path.bounds_under(t);
}

geom::Rect Item::bounds() const { return bounds_under(geom::Affine{}).value_or(k_zero); }

geom::Rect Item::visible_bounds() const {
  // 1., 2. Without stroke paint the bounds stand.
  const geom::Rect b = bounds();
  if (stroke->is_none()) return b;
  // 3. The outset by alignment.
  double t = stroke->align == StrokeAlign::center ? stroke->weight / 2.0
             : stroke->align == StrokeAlign::outside ? stroke->weight
                                                     : 0.0;
  // 4. Arrowheads reach further on an open path.
  if (!path.is_closed()) t = base::max_num(t, stroke->extent() - stroke->weight);
  // 5.
  return b.inflate(t, t);
}

geom::Rect Item::feather_bounds() const {
  // 1. A single item: its own path.
  if (!is_group()) return inner_bounds();
  // 2. A group: its shown members, depth first, in the group's own coordinates.
  std::vector<std::pair<const Item*, geom::Affine>> stack;
  for (const auto& [index, child] : shown_children()) stack.emplace_back(child, child->xf);
  std::optional<geom::Rect> r;
  while (!stack.empty()) {
    const auto [item, m] = stack.back();
    stack.pop_back();
    if (item->hidden) continue;
    if (item->is_group()) {
      for (const auto& [index, child] : item->shown_children()) stack.emplace_back(child, m * child->xf);
      continue;
    }
    const geom::Rect box = m.transform_rect_bbox(item->inner_bounds());
    r = r ? r->union_with(box) : box;
  }
  // 3.
  return r.value_or(k_zero);
}

geom::Rect Item::text_area() const {
  // 1. The path's own bounds.
  const geom::Rect b = inner_bounds();
  // 2. The stroke's inner part.
  double s = 0.0;
  if (!stroke->is_none() && std::isfinite(stroke->weight)) {
    if (stroke->align == StrokeAlign::center) s = stroke->weight / 2.0;
    else if (stroke->align == StrokeAlign::inside) s = stroke->weight;
  }
  // 3. The insets, top, left, bottom, right.
  Sides inset{};
  if (const TextFrame* tf = text_frame()) inset = tf->options.inset;
  const double top = inset[0] + s, left = inset[1] + s, bottom = inset[2] + s, right = inset[3] + s;
  // 4. Never inside out.
  const double x0 = b.x0 + left, y0 = b.y0 + top;
  return {x0, y0, base::max_num(b.x1 - right, x0), base::max_num(b.y1 - bottom, y0)};
}

bool Item::geometry_is_finite() const {
  for (const auto& sub : path.subpaths)
    for (const auto& a : sub.anchors)
      if (!finite(a.point) || !finite(a.in_handle) || !finite(a.out_handle)) return false;
  if (const Graphic* g = graphic()) {
    if (!std::isfinite(g->size[0]) || !std::isfinite(g->size[1]) || !g->xf.is_finite()) return false;
  }
  return xf.is_finite();
}

bool Item::involves_transparency() const {
  if (opacity < 1.0f || blend != color::BlendMode::normal || effects->any() || knockout) return true;
  for (const auto& member : children())
    if (member->involves_transparency()) return true;
  return false;
}

bool Item::has_wrap() const {
  if (wrap->mode != WrapMode::none) return true;
  const Graphic* g = graphic();
  return g && g->wrap.mode != WrapMode::none;
}

std::string_view Item::default_label() const {
  if (is_text_frame()) return "<text frame>";
  if (graphic()) return "<image>";
  switch (shape) {
    case Shape::rectangle: return "<rectangle>";
    case Shape::oval: return "<ellipse>";
    case Shape::polygon: return "<polygon>";
    case Shape::graphic_line: return "<line>";
    case Shape::path: return "<path>";
    case Shape::group: return is_group() ? "<group>" : "<path>";
  }
  return "<path>";
}

}  // namespace vt::doc
