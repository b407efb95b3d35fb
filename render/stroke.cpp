/*
 * Turns a document stroke into raster calls and bounds how far those calls may paint beyond the
 * path. draw_stroke settles the paint, lets the arrowhead code replace the path, lays the gap
 * colour, then fills the outline a stroke kind supplies or strokes the path by its alignment, and
 * ends with the arrowheads. The reach functions rebuild the same pens through base_stroke and
 * arrow_pen, so a change in how a stroke is drawn has to be carried into them as well.
 */
#include "render/stroke.h"

#include <variant>

#include "base/numeric.h"
#include "color/swatch.h"
#include "doc/arrow.h"
#include "render/color.h"
#include "render/renderer.h"

namespace vt::render {

Stroke base_stroke(const doc::Stroke& stroke) {
  Stroke s;
  s.width = stroke.weight;
  s.miter_limit = stroke.miter_limit;
  s.cap = stroke.cap == doc::Cap::round ? Cap::round : stroke.cap == doc::Cap::projecting ? Cap::square : Cap::butt;
  s.join = stroke.join == doc::Join::round ? Join::round : stroke.join == doc::Join::bevel ? Join::bevel : Join::miter;
  return s;
}

namespace {

// The stroke of an arrowhead's shape marked to be stroked.
Stroke arrow_pen(double width) {
  Stroke s;
  s.width = width;
  s.miter_limit = 4;
  s.join = Join::miter;
  s.cap = Cap::round;
  return s;
}

}  // namespace

double arrow_reach(doc::Arrowhead kind, double weight) {
  if (kind == doc::Arrowhead::none) return 0;
  // The head placed at the end of a straight line along x, well longer than any head.
  doc::Stroke st;
  st.weight = weight;
  st.end = kind;
  const double w = base::max_num(weight, 0.5);
  const geom::Point tip{200 * w, 0};
  geom::BezPath line;
  line.move_to({0, 0});
  line.line_to(tip);
  const auto arrowed = doc::arrow::apply(line, st, false);
  if (!arrowed) return 0;
  double reach = 0;
  for (const auto& shape : arrowed->shapes) {
    const auto box = shape.path.bounding_box();
    if (!box) continue;
    // No point of a box is farther from the tip than its farthest corner: one 3 across and 4 down
    // gives 5, before a stroked shape's pen is added.
    for (const geom::Point corner : {geom::Point{box->x0, box->y0}, geom::Point{box->x1, box->y0},
                                     geom::Point{box->x0, box->y1}, geom::Point{box->x1, box->y1}})
      reach = base::max_num(reach, corner.distance(tip) + (shape.stroked ? pen_reach(arrow_pen(shape.width)) : 0));
  }
  return reach;
}

double stroke_reach(const doc::Document& doc, const doc::Item& item) {
  const doc::Stroke& st = item.stroke;
  if (st.is_none()) return 0;
  const bool closed = item.path.is_closed();
  Stroke pen = base_stroke(st);
  // stroke_outside strokes at double width, so weight 4 is measured as a pen of 8.
  if (closed && st.align == doc::StrokeAlign::outside) pen.width *= 2;
  double reach = pen_reach(pen);
  // A banded kind's bands, each a mitred stroke (limit 4) of its width about its offset line.
  if (const auto bands = doc.stroke_kind(st.kind).bands()) {
    // Band start and width are fractions of the weight. A band's centre lies |0.5 - start - width
    // / 2| from the path and a mitre adds 4 half-widths: start 0, width 0.2, weight 10 gives 10 *
    // (0.4 + 0.4) = 8.
    for (const auto& b : *bands)
      if (b.width > 0) reach = base::max_num(reach, st.weight * (std::abs(0.5 - b.start - b.width / 2) + 2 * b.width));
  } else if (!std::holds_alternative<doc::StrokeType::Solid>(doc.stroke_kind(st.kind).kind)) {
    reach = base::max_num(reach, st.weight);  // waves and hash marks keep within it
  }
  if (!closed) reach = base::max_num(reach, base::max_num(arrow_reach(st.start, st.weight), arrow_reach(st.end, st.weight)));
  return reach;
}

void draw_stroke(Renderer&, RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::BezPath& outline,
                 const geom::Affine& xf) {
  const doc::Document& d = *cx.doc;
  const doc::Stroke& st = item.stroke;
  if (!color::resolve_gradient(*d.swatches, st.swatch) && !d.resolve_color(st.swatch, st.tint)) return;

  Stroke stroke = base_stroke(st);
  const doc::StrokeType kind = d.stroke_kind(st.kind);
  const double length = doc::path_length_bound(outline);
  if (const auto* dashed = std::get_if<doc::StrokeType::Dashed>(&kind.kind)) {
    if (doc::StrokeType::expandable_dashes(dashed->pattern, length)) stroke.dashes = dashed->pattern;
  } else if (std::holds_alternative<doc::StrokeType::Dotted>(kind.kind)) {
    // A zero-length dash paints nothing but its caps, so round caps turn it into a disc: weight 3
    // gives discs 3 across, one every 6 units. A pattern refused for this length leaves the line
    // undashed.
    const std::vector<double> dots{0, 2 * st.weight};
    if (doc::StrokeType::expandable_dashes(dots, length)) {
      stroke.dashes = dots;
      stroke.cap = Cap::round;
    }
  }

  const geom::Affine to_device = cx.xf * xf;
  rc.set_transform(to_device);
  const geom::Rect box = outline.bounding_box().value_or(geom::Rect{});
  const doc::Fill paint = st.as_fill();
  if (!set_fill_paint(rc, d, paint, box, to_device)) return;

  const bool closed = item.path.is_closed();
  auto arrowed = doc::arrow::apply(outline, st, closed);
  // The reference points into arrowed or at the caller's outline, so arrowed must stay alive and
  // unchanged until the last use of path.
  const geom::BezPath& path = arrowed ? arrowed->path : outline;
  auto draw_arrows = [&] {
    if (!arrowed) return;
    for (const auto& shape : arrowed->shapes) {
      if (shape.stroked) {
        rc.stroke_path(shape.path, arrow_pen(shape.width));
      } else {
        rc.fill_path(shape.path, geom::FillRule::non_zero);
      }
    }
  };

  const bool centred = st.align == doc::StrokeAlign::center || !closed;
  if (!std::holds_alternative<doc::StrokeType::Solid>(kind.kind) && centred) {
    if (const auto gap = d.resolve_color(st.gap_swatch, st.gap_tint)) {
      const bool multiply = overprints(cx, st.gap_swatch, st.gap_overprint, st.gap_tint);
      if (multiply) rc.push_layer(Composite::source_over, Mix::multiply, 1);
      Stroke under = stroke;
      under.cap = Cap::butt;
      under.dashes.clear();
      under.join = base_stroke(st).join;
      rc.set_paint(SolidPaint{color_of(*gap, 1.0f)});
      rc.stroke_path(path, under);
      if (multiply) rc.pop();
      // The gap colour replaced the context's paint, and the dashes and arrowheads still to come
      // need the stroke's own.
      set_fill_paint(rc, d, paint, box, to_device);
    }
  }

  if (const auto filled = kind.outline(path, st.weight, cx.pixel * 0.05)) {
    rc.fill_path(*filled, geom::FillRule::non_zero);
    draw_arrows();
    rc.set_paint_transform({});
    return;
  }

  // The stroke is doubled and clipped to the path: weight 4 is stroked 8 wide and the 4 units
  // inside remain.
  if (closed && st.align == doc::StrokeAlign::inside) {
    Stroke twice = stroke;
    twice.width *= 2;
    rc.push_clip(path, geom::FillRule::non_zero);
    rc.stroke_path(path, twice);
    rc.pop();
  } else if (closed && st.align == doc::StrokeAlign::outside) {
    stroke_outside(rc, path, stroke);
  } else {
    rc.stroke_path(path, stroke);
  }
  draw_arrows();
  rc.set_paint_transform({});
}

Stroke round_stroke(double width) {
  Stroke s;
  s.width = width;
  s.join = Join::round;
  s.cap = Cap::round;
  s.miter_limit = 4;
  return s;
}

void stroke_outside(RasterContext& rc, const geom::BezPath& path, const Stroke& stroke) {
  Stroke twice = stroke;
  twice.width *= 2;
  // The outer layer holds the stroke alone, so the destination_out fill inside it erases the
  // stroke's inner half and not what was painted beneath. The fill must be opaque, since its alpha
  // decides how much is erased.
  rc.push_layer(Composite::source_over, Mix::normal, 1);
  rc.stroke_path(path, twice);
  rc.push_layer(Composite::destination_out, Mix::normal, 1);
  rc.set_paint(SolidPaint{{0, 0, 0, 1}});
  rc.fill_path(path, geom::FillRule::non_zero);
  rc.pop();
  rc.pop();
}

void install_stroke(Handoffs& handoffs) { handoffs.stroke = draw_stroke; }

}  // namespace vt::render
