/*
 * Draws an item's effects one stage per call, all on the raster context the call carries. Glow and
 * shadow are drawn from the item's silhouette, feathers cut the pixels already in the current
 * layer down with an alpha mask, and inner effects paint colour clipped to the outline. Blurred
 * drawing is handed over as a callback to a helper that runs it in place or on a smaller offscreen
 * pixmap. A callback must therefore draw only through the context and DrawCx it receives, and pop
 * each layer it pushes.
 */
#include "render/fx.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "render/color.h"
#include "render/images.h"
#include "render/renderer.h"
#include "render/stroke.h"

namespace vt::render {

using geom::Affine;
using geom::BezPath;
using geom::Rect;

// The x part is negated, so the result points away from a light at `angle`: 90 degrees and
// distance 7 give about (0, 7), straight down.
geom::Vec2 fx::offset(double angle, double distance) {
  const double a = angle * 0.017453292519943295;
  return {-distance * std::cos(a), distance * std::sin(a)};
}

// Trades blur for solid growth as the percentage rises: size 10 at 25 percent gives blur 3.75 and
// grow 2.5, at 100 percent blur 0 and grow 10.
fx::Split fx::split(double size, double percent) {
  Split out;
  out.s = base::max_num(size, 0.0);
  out.p = std::clamp(percent / 100, 0.0, 1.0);
  // Infinities were already clamped to 0 or 1, but std::clamp hands a NaN through, so it is caught
  // here.
  if (!std::isfinite(out.p)) out.p = 0;
  out.blur = out.s * (1 - out.p) * 0.5;
  out.grow = out.s * out.p;
  return out;
}

Filter fx::blur(double deviation) { return Blur{base::max_num(deviation, 0.0)}; }
Filter fx::shadow(const Rgba& colour, double deviation) { return DropShadow{colour, base::max_num(deviation, 0.0)}; }

// The item must have effects. The factor 1.6 covers three blur deviations plus growth at any
// spread, since 1.5 × s × (1 − p) + s × p is at most 1.5 × s. Distance 5 with size 10 gives 5 + 16
// + 1 = 22.
double fx::outset(const doc::Item& item) {
  const doc::Effects& e = *item.effects;
  double reach = 0;
  if (e.drop_shadow.on)
    reach = base::max_num(reach, std::abs(e.drop_shadow.distance) + 1.6 * std::abs(e.drop_shadow.size) + 1);
  if (e.outer_glow.on) reach = base::max_num(reach, 1.6 * std::abs(e.outer_glow.size) + 1);
  return reach;
}

double effect_outset(const doc::Item& item) { return fx::outset(item); }

// Leaves the context's transform at the clip's own, so whatever draws next has to set its
// transform first.
void fx::push_clip(RasterContext& rc, const std::optional<Clip>& clip) {
  if (!clip) return;
  rc.set_transform(clip->xf);
  rc.push_clip(*clip->path, geom::FillRule::non_zero);
}

// Must get the same optional as the matching push_clip; otherwise a layer is left open or one too
// many is popped.
void fx::pop_clip(RasterContext& rc, const std::optional<Clip>& clip) {
  if (clip) rc.pop();
}

// Deviation 10 at 0.5 units per pixel reaches 10 × 3 / 0.5 + 2 = 62 pixels.
double fx::reach(double deviation, double pixel) { return base::max_num(deviation, 0.0) * 3 / pixel + 2; }

std::optional<fx::Offscreen> fx::offscreen_plan(const Rect& box, double r, std::uint32_t width, std::uint32_t height,
                                                std::uint64_t max_pixels) {
  // A budget of 0 has to be refused here: rounding up keeps each side at 1 or more, so the
  // coarsening loop below could never get under it.
  if (max_pixels == 0 || !std::isfinite(r) || !std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) ||
      !std::isfinite(box.y1))
    return std::nullopt;
  // The box grows by r but is cut to r beyond the surface, as nothing farther out can blur into
  // view. With r 50 on a 1000 pixel width, a box from 100 to 300 becomes 50 to 350; one from -500
  // to -400 gets x0 -50 and x1 -350, a negative width that ends as no plan.
  const double x0 = std::floor(base::max_num(box.x0 - r, -r)), y0 = std::floor(base::max_num(box.y0 - r, -r));
  const double x1 = std::ceil(base::max_num(std::min(box.x1 + r, width + r), box.x0 - r));
  const double y1 = std::ceil(base::max_num(std::min(box.y1 + r, height + r), box.y0 - r));
  Offscreen plan;
  plan.origin = {x0, y0};
  // Scaling by the reach holds the blur to about 1024 pixmap pixels: a reach of 4096 gives scale
  // 4.
  plan.scale = base::max_num(r / kInPlaceReach, 1.0);
  // The cap is applied while the sides are still doubles, so the casts stay in range, and a
  // negative or zero side becomes 0. It is run again after each change of scale.
  auto sides = [&] {
    const double w = std::min(std::ceil((x1 - x0) / plan.scale), double(kMaxOffscreenSide));
    const double h = std::min(std::ceil((y1 - y0) / plan.scale), double(kMaxOffscreenSide));
    plan.width = w >= 1 ? static_cast<std::uint32_t>(w) : 0;
    plan.height = h >= 1 ? static_cast<std::uint32_t>(h) : 0;
  };
  sides();
  if (plan.width == 0 || plan.height == 0) return std::nullopt;
  // A side of 65,024 each way would be 16 GiB: coarsen until the pixmap fits the pixel budget.
  while (std::uint64_t{plan.width} * plan.height > max_pixels) {
    // The pixel count falls with the square of the scale, hence the root: 8000 × 8000 against a
    // budget of 16 million doubles the scale and gives 4000 × 4000. The floor of 1.001 guarantees
    // progress when rounding up leaves the count just above the budget.
    plan.scale *= base::max_num(std::sqrt(double(std::uint64_t{plan.width} * plan.height) / double(max_pixels)), 1.001);
    sides();
  }
  return plan;
}

void fx::offscreen(RasterContext& rc, const DrawCx& cx, const Offscreen& plan, const std::optional<Clip>& clip,
                   const Draw& draw) {
  auto made = RasterContext::make(plan.width, plan.height, 0);
  // If no context can be made, the effect is left out and the surface stays as it was.
  if (!made) return;
  RasterContext& sub = *made;
  // Maps device pixels to pixmap pixels: with origin (-50, -50) and scale 4, device point (350,
  // 150) lands on (100, 50).
  const Affine to_sub = Affine::scale(1 / plan.scale) * Affine::translate({-plan.origin.x, -plan.origin.y});
  DrawCx inner = cx;
  inner.xf = to_sub * cx.xf;
  // One pixmap pixel covers `scale` device pixels, so anything measured in pixels inside the
  // callback, reaches included, must use the coarser size.
  inner.pixel = cx.pixel * plan.scale;
  inner.threaded = false;
  // The clip is applied once, where the pixmap is painted back: its edge coverage taken inside
  // as well would count twice on the outline. Drawn in place, the content lands on a copy of the
  // surface laid back through the clip; painting the pixmap over that copy rounds alike.
  draw(sub, inner);
  sub.flush();
  auto image = std::make_shared<PremulImage>();
  image->width = plan.width;
  image->height = plan.height;
  image->rgba.assign(std::size_t{plan.width} * plan.height * 4, 0);
  sub.render_into(image->rgba);
  push_clip(rc, clip);
  // The exact inverse of `to_sub`; the two must change together or the effect lands shifted or
  // resized.
  const Affine back = Affine::translate({plan.origin.x, plan.origin.y}) * Affine::scale(plan.scale);
  paint_pixmap(rc, std::move(image), back, {0, 0, double(plan.width), double(plan.height)});
  pop_clip(rc, clip);
  rc.set_transform({});
}

// Runs `draw` at most once, before returning, so callbacks may capture locals by reference. The
// transform afterwards depends on the path taken: identity after offscreen drawing, whatever the
// callback or clip left when in place. Callers must set their own before drawing on.
void fx::with_filters(RasterContext& rc, const DrawCx& cx, const Rect& area, const std::optional<Clip>& clip,
                      const Draw& draw, double deviation) {
  const double r = reach(deviation, cx.pixel);
  if (r <= kInPlaceReach && !cx.threaded) {
    push_clip(rc, clip);
    draw(rc, cx);
    pop_clip(rc, clip);
    return;
  }
  const auto plan = offscreen_plan(cx.xf.transform_rect_bbox(area), r, rc.width(), rc.height());
  if (plan) offscreen(rc, cx, *plan, clip, draw);
}

void fx::with_blended_filters(RasterContext& rc, const DrawCx& cx, const Rect& area, const std::optional<Clip>& clip,
                              const Draw& draw, double deviation, Mix mix) {
  // The layer encloses the whole filtered result, clip included, so the blend mode meets the
  // backdrop once and not for each shape drawn inside.
  if (mix != Mix::normal) rc.push_layer(Composite::source_over, mix, 1);
  with_filters(rc, cx, area, clip, draw, deviation);
  if (mix != Mix::normal) rc.pop();
}

namespace {

// In destination_in and destination_out layers only the alpha counts, so the black never shows
// there.
constexpr Rgba kOpaque{0, 0, 0, 1};

// An unresolved colour name gives nothing, and the callers then skip that effect. A NaN opacity
// counts as 0 because the clamp would let it through.
std::optional<Rgba> effect_colour(const doc::Document& d, std::string_view name, float opacity) {
  const auto c = d.resolve_color(name, 1.0f);
  if (!c) return std::nullopt;
  return color_of(*c, std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f));
}

Rect path_box(const BezPath& path) { return path.bounding_box().value_or(Rect{}); }

// The item's path box through its transform, grown by 1, or by the stroke's extent plus 1.
Rect drawn_box(const doc::Item& item, const BezPath& outline, const Affine& xf) {
  // The growth is added after the transform, so the item's own scale does not stretch it.
  const double g = item.stroke->is_none() ? 1 : item.stroke->extent() + 1;
  return xf.transform_rect_bbox(path_box(outline)).inflate(g, g);
}

// Tells whether there is an inside that may be covered when a shadow is spread. An item with only
// a stroke has none, and thickening its outline would fill in its hollow.
bool has_interior(const doc::Item& item) {
  return !item.fill->is_none() || item.graphic() != nullptr || item.has_nested_items();
}

Rect moved(const Rect& r, geom::Vec2 v) { return {r.x0 + v.x, r.y0 + v.y, r.x1 + v.x, r.y1 + v.y}; }

// Outer glow or drop shadow: the body's silhouette, spread by `grow`, as a blurred shadow.
void under(const EffectCall& c, const Rgba& colour, geom::Vec2 off, double size, double spread) {
  // Unpacked by position, so the fields of Split must keep the order blur, grow, p, s.
  const auto [blur, grow, p, s] = fx::split(size, spread);
  const Rect area = moved(drawn_box(c.item, c.outline, c.xf), off).inflate(grow, grow);
  const bool spreads = grow > 0 && has_interior(c.item);
  fx::with_filters(
      c.raster, c.cx, area, std::nullopt,
      [&](RasterContext& rc, const DrawCx& cx) {
        DrawCx shifted = cx;
        // The offset goes between the spread transform and the item's own, so rotating or scaling
        // the item does not turn or stretch the shadow's displacement.
        shifted.xf = cx.xf * Affine::translate(off);
        rc.set_transform(shifted.xf);
        rc.push_layer(Composite::source_over, Mix::normal, 1, fx::shadow(colour, blur));
        c.renderer.draw_body(rc, shifted, c.item, c.outline, c.xf, c.shown);
        if (spreads) {
          // Set again because drawing the body may have left another transform in place.
          rc.set_transform(shifted.xf * c.xf);
          rc.set_paint(SolidPaint{kOpaque});
          // Half of a stroke lies on either side of the outline, so twice `grow` widens the
          // silhouette by `grow`: 2.5 needs a stroke of 5.
          rc.stroke_path(c.outline, round_stroke(2 * grow));
        }
        rc.pop();
      },
      blur);
}

// Draws the body itself, then fades it with a blurred, shrunken copy of the outline. Feather 10
// with choke 20 gives w = 8; the floor of 0.01 keeps w above zero for a positive feather even at
// choke 100.
void basic_feather(const EffectCall& c) {
  const doc::Effects& e = *c.item.effects;
  const double choke = std::clamp(e.feather_options.choke, 0.0, 100.0);
  const double w = e.feather * base::max_num(1 - choke / 100, 0.01);
  // The mask is shrunk by w / 2, so the divisor sets how many deviations its edge lies inside the
  // outline: 2 here, 3 for sharp corners, 1.5 for rounded ones. Fewer deviations leave more of the
  // body showing at the outline.
  double blur = w * 0.25;
  Join join = Join::round;
  if (e.feather_options.corners == doc::FeatherCorners::sharp) {
    blur = w / 6;
    join = Join::miter;
  } else if (e.feather_options.corners == doc::FeatherCorners::rounded) {
    blur = w / 3;
  }
  RasterContext& rc = c.raster;
  rc.set_transform(c.cx.xf * c.xf);
  rc.push_clip(c.outline, geom::FillRule::non_zero);
  // Has to run before the mask layer is pushed, as destination_in keeps only what is already
  // beneath it.
  c.body();
  rc.push_layer(Composite::destination_in, Mix::normal, 1);
  fx::with_filters(
      rc, c.cx, drawn_box(c.item, c.outline, c.xf), std::nullopt,
      [&](RasterContext& r, const DrawCx& cx) {
        r.set_transform(cx.xf);
        r.push_layer(Composite::source_over, Mix::normal, 1, fx::blur(blur));
        r.set_transform(cx.xf * c.xf);
        r.set_paint(SolidPaint{kOpaque});
        r.fill_path(c.outline, geom::FillRule::non_zero);
        // Erases a band w wide centred on the outline, of which the inner half does the shrinking.
        // It sits inside the blur layer so that the cut edge is what gets softened.
        r.push_layer(Composite::destination_out, Mix::normal, 1);
        Stroke edge;
        edge.width = w;
        edge.miter_limit = 4;
        edge.cap = Cap::round;
        edge.join = join;
        r.stroke_path(c.outline, edge);
        r.pop();
        r.pop();
      },
      blur);
  rc.pop();
  rc.pop();
}

void directional_feather(const EffectCall& c) {
  const auto& widths = c.item.effects->directional_feather.widths;
  const Rect inner = c.item.inner_bounds();
  // The fill has to cover everything drawn, stroke included, because destination_in clears
  // whatever it misses. The drawn box is therefore taken back to item coordinates, which a
  // transform with a near-zero determinant does not allow.
  Rect fill = std::abs(c.xf.determinant()) > 1e-12 ? c.xf.inverse().transform_rect_bbox(drawn_box(c.item, c.outline, c.xf))
                                                   : inner;
  fill = fill.inflate(4, 4);
  const Affine to_device = c.cx.xf * c.xf;
  const double x0 = inner.x0, y0 = inner.y0, x1 = inner.x1, y1 = inner.y1;
  for (int side = 0; side < 4; ++side) {
    const double w = widths[side];
    // Written this way round so that NaN is skipped along with zero and negative widths.
    if (!(w > 0)) continue;
    geom::Point from, to;
    switch (side) {
      // Alpha runs from 0 on the side to 1 at w inside it: with y0 = 20 and w = 8 the top fades
      // between 20 and 28 and is half strong at 24.
      case 0: from = {x0, y0}, to = {x0, y0 + w}; break;
      case 1: from = {x0, y0}, to = {x0 + w, y0}; break;
      case 2: from = {x0, y1}, to = {x0, y1 - w}; break;
      default: from = {x1, y0}, to = {x1 - w, y0}; break;
    }
    // Each side gets its own layer, so the fades multiply: where two sides are both at one half, a
    // quarter of the body remains.
    c.raster.push_layer(Composite::destination_in, Mix::normal, 1);
    c.raster.set_transform(to_device);
    c.raster.set_paint_transform(to_device);
    c.raster.set_paint(LinearPaint{from, to, {0, 0, 0, 0}, kOpaque});
    c.raster.fill_rect(fill);
    // Reset so that later paints are not mapped through this item's transform.
    c.raster.set_paint_transform({});
    c.raster.pop();
  }
}

// Colour inside the outline from its edge (or centre), in the order the inner effects stack.
void inner_effects(const EffectCall& c) {
  const doc::Document& d = *c.cx.doc;
  const doc::Effects& e = *c.item.effects;
  const Rect area = drawn_box(c.item, c.outline, c.xf);
  // When set, inner_edge takes the drawn body as the shape in place of the outline, so the effect
  // follows the graphic's own pixels.
  const EffectCall* graphic = c.item.graphic() ? &c : nullptr;
  const fx::Clip clip{&c.outline, c.cx.xf * c.xf};
  if (e.inner_shadow.on) {
    if (const auto colour = effect_colour(d, e.inner_shadow.color, e.inner_shadow.opacity)) {
      const auto sp = fx::split(e.inner_shadow.size, e.inner_shadow.choke);
      const auto off = fx::offset(d.light_angle(e.inner_shadow.global_light, e.inner_shadow.angle), e.inner_shadow.distance);
      fx::inner_edge(c.raster, c.cx, area, c.outline, c.xf, *colour, Mix::normal, off.x, off.y, sp.blur, sp.grow, graphic);
    }
  }
  if (e.inner_glow.on) {
    if (const auto colour = effect_colour(d, e.inner_glow.color, e.inner_glow.opacity)) {
      auto sp = fx::split(e.inner_glow.size, e.inner_glow.choke);
      if (e.inner_glow.technique == doc::GlowTechnique::precise) sp.blur *= 0.4;
      const Mix mix = blend_mode(e.inner_glow.mode);
      if (!e.inner_glow.center) {
        fx::inner_edge(c.raster, c.cx, area, c.outline, c.xf, *colour, mix, 0, 0, sp.blur, sp.grow, graphic);
      } else {
        // The glow fills the outline and then loses a band along the edge. Size 10 with choke 30
        // has grow 3, so a stroke of 14 clears 7 inward; the floor of 0.5 still clears a little at
        // choke 100.
        const double width = 2 * base::max_num(e.inner_glow.size - sp.grow, 0.5);
        fx::with_blended_filters(
            c.raster, c.cx, area, clip,
            [&](RasterContext& rc, const DrawCx& cx) {
              rc.set_transform(cx.xf);
              rc.push_layer(Composite::source_over, Mix::normal, 1, fx::blur(sp.blur));
              rc.set_transform(cx.xf * c.xf);
              rc.set_paint(SolidPaint{*colour});
              rc.fill_path(c.outline, geom::FillRule::non_zero);
              rc.push_layer(Composite::destination_out, Mix::normal, 1);
              rc.set_paint(SolidPaint{kOpaque});
              rc.stroke_path(c.outline, round_stroke(width));
              rc.pop();
              rc.pop();
            },
            sp.blur, mix);
      }
    }
  }
  if (e.satin.on) {
    if (const auto colour = effect_colour(d, e.satin.color, e.satin.opacity)) {
      // Each copy moves half the distance, one either way, so they end up the full distance apart:
      // distance 10 at angle 0 puts them at -5 and +5.
      const auto off = fx::offset(e.satin.angle, e.satin.distance * 0.5);
      const double blur = base::max_num(e.satin.size, 0.0) * 0.5;
      fx::with_blended_filters(
          c.raster, c.cx, area, clip,
          [&](RasterContext& rc, const DrawCx& cx) {
            rc.set_transform(cx.xf);
            rc.push_layer(Composite::source_over, Mix::normal, 1, fx::blur(blur));
            rc.set_paint(SolidPaint{*colour});
            // Both branches push exactly one layer, which the three pops below rely on. Inverted,
            // the combined copies are cut out of a filled outline; otherwise they are painted
            // themselves.
            if (e.satin.invert) {
              rc.set_transform(cx.xf * c.xf);
              rc.fill_path(c.outline, geom::FillRule::non_zero);
              rc.push_layer(Composite::destination_out, Mix::normal, 1);
            } else {
              rc.push_layer(Composite::source_over, Mix::normal, 1);
            }
            rc.set_transform(cx.xf * Affine::translate(off) * c.xf);
            rc.fill_path(c.outline, geom::FillRule::non_zero);
            // At full opacity xor drops the part where the two copies overlap and leaves the
            // crescents that only one of them covers.
            rc.push_layer(Composite::xor_, Mix::normal, 1);
            rc.set_transform(cx.xf * Affine::translate({-off.x, -off.y}) * c.xf);
            rc.fill_path(c.outline, geom::FillRule::non_zero);
            rc.pop();
            rc.pop();
            rc.pop();
          },
          blur, Mix::multiply);
    }
  }
  if (e.bevel.on) {
    const double depth = base::max_num(e.bevel.depth / 100, 0.01);
    // Size 8 at depth 150 moves the edges by 8 × 1.5 × 0.5 = 6. The highlight uses the offset away
    // from the light, which leaves colour along the lit edge, and the shadow uses its opposite.
    const auto off =
        fx::offset(d.light_angle(e.bevel.global_light, e.bevel.angle), e.bevel.size * std::min(depth, 10.0) * 0.5);
    const double blur = base::max_num(e.bevel.size, 0.0) * 0.5;
    if (const auto hi = effect_colour(d, e.bevel.highlight, e.bevel.highlight_opacity))
      fx::inner_edge(c.raster, c.cx, area, c.outline, c.xf, *hi, Mix::screen, off.x, off.y, blur, 0, graphic);
    if (const auto lo = effect_colour(d, e.bevel.shadow, e.bevel.shadow_opacity))
      fx::inner_edge(c.raster, c.cx, area, c.outline, c.xf, *lo, Mix::multiply, -off.x, -off.y, blur, 0, graphic);
  }
}

}  // namespace

void fx::inner_edge(RasterContext& rc, const DrawCx& cx, const Rect& area, const BezPath& outline, const Affine& xf,
                    const Rgba& colour, Mix mix, double dx, double dy, double blur, double grow,
                    const EffectCall* graphic) {
  const geom::Vec2 off{dx, dy};
  // How far the colour must extend past the shape so that the blurred outer border of the filled
  // area stays clear of the outline: blur 3, grow 2 and offset (3, 4) give 12 + 2 + 5 = 19.
  const double reach_out = 4 * blur + grow + std::hypot(dx, dy);
  const Clip clip{&outline, cx.xf * xf};
  Draw draw;
  if (!graphic) {
    draw = [&](RasterContext& r, const DrawCx& in) {
      const BezPath shape = outline.transformed(Affine::translate(off) * xf);
      BezPath around = geom::rect_path(path_box(shape).inflate(reach_out, reach_out));
      around.extend(shape);
      r.set_transform(in.xf);
      r.push_layer(Composite::source_over, Mix::normal, 1, fx::blur(blur));
      r.set_paint(SolidPaint{colour});
      // The rectangle and the shape are one path, so the even-odd rule fills between them and
      // leaves the shape a hole.
      r.fill_path(around, geom::FillRule::even_odd);
      if (grow > 0) {
        // The inner half of this stroke carries the colour `grow` farther into the hole before the
        // blur softens it.
        Stroke s = round_stroke(2 * grow);
        r.stroke_path(shape, s);
      }
      r.pop();
    };
  } else {
    draw = [&](RasterContext& r, const DrawCx& in) {
      const double pad = 4 * in.pixel + reach_out;
      r.set_transform(in.xf);
      // This outer layer isolates the effect, so the destination_in below trims only its colour
      // and not what the surface already holds.
      r.push_layer(Composite::source_over, Mix::normal, 1);
      r.push_layer(Composite::source_over, Mix::normal, 1, fx::blur(blur));
      r.set_paint(SolidPaint{colour});
      r.fill_rect(xf.transform_rect_bbox(path_box(outline)).inflate(pad, pad));
      // The body, moved by the offset, is cut from the colour while the blur layer is open, so the
      // cut edge is blurred with it.
      r.push_layer(Composite::destination_out, Mix::normal, 1);
      DrawCx shifted = in;
      shifted.xf = in.xf * Affine::translate(off);
      graphic->renderer.draw_body(r, shifted, graphic->item, outline, xf, graphic->shown);
      r.pop();
      r.pop();
      r.set_transform(in.xf);
      r.push_layer(Composite::destination_in, Mix::normal, 1);
      // The body in its true place, outside the blur layer, keeps the colour sharply within the
      // pixels the graphic covers.
      graphic->renderer.draw_body(r, in, graphic->item, outline, xf, graphic->shown);
      r.pop();
      r.pop();
    };
  }
  with_blended_filters(rc, cx, area, clip, draw, blur, mix);
}

// Device pixels the gradient feather's mask reaches from the item's corner either way, beyond any
// surface a canvas or an export draws on.
constexpr double k_mask_reach = 1 << 20;

// Fades whatever the current layer already holds, so the content must be drawn first. The gradient
// points are in item coordinates and go through the paint transform, while the rectangle is filled
// in device pixels.
void fx::gradient_feather_mask(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const Affine& xf) {
  const auto& g = item.effects->gradient_feather;
  const auto pts = g.points(item.feather_bounds());
  auto alpha = [](float v) {
    const double a = std::isnan(v) ? 0.0 : std::clamp(double(v), 0.0, 1.0);
    // Rounds to whole 255ths, so 0.5 becomes 128 / 255.
    return std::min(std::round(a * 255), 255.0) / 255;
  };
  const Rgba from{0, 0, 0, alpha(g.start)}, to{0, 0, 0, alpha(g.end)};
  rc.push_layer(Composite::destination_in, Mix::normal, 1);
  rc.set_paint_transform(cx.xf * xf);
  if (g.radial) {
    // The floor keeps the radius above zero when both points coincide.
    const double r = base::max_num(std::hypot(pts.end.x - pts.start.x, pts.end.y - pts.start.y), 0.001);
    rc.set_paint(RadialPaint{pts.start, 0, pts.start, r, from, to});
  } else {
    rc.set_paint(LinearPaint{pts.start, pts.end, from, to});
  }
  rc.set_transform({});
  // Over every surface near the item, from a whole device pixel that moves with it rather than from
  // the surface's corner: the paint is snapped about the corner of what is filled, so a part of the
  // canvas drawn on its own samples it at the very points the whole did.
  // An item so far from the surface that the rectangle would not cover it takes the surface's.
  const double w = rc.width(), h = rc.height();
  const Rect near = (cx.xf * xf).transform_rect_bbox(item.feather_bounds());
  const double x = std::floor(near.x0), y = std::floor(near.y0);
  const Rect around{x - k_mask_reach, y - k_mask_reach, x + k_mask_reach, y + k_mask_reach};
  // Any NaN here makes the test false, so the surface's own rectangle is filled.
  const bool covers = around.x0 <= 0 && around.y0 <= 0 && around.x1 >= w && around.y1 >= h;
  rc.fill_rect(covers ? around : Rect{0, 0, w, h});
  rc.set_paint_transform({});
  rc.pop();
}

void fx::draw_effects(const EffectCall& c) {
  // At fast quality no stage draws anything, and the feathered stage does not run c.body() either.
  if (c.cx.options->quality == DisplayQuality::fast) return;
  const doc::Document& d = *c.cx.doc;
  const doc::Effects& e = *c.item.effects;
  switch (c.stage) {
    case EffectStage::under:
      // The glow is drawn first, so the drop shadow lies over it.
      if (e.outer_glow.on)
        if (const auto colour = effect_colour(d, e.outer_glow.color, e.outer_glow.opacity))
          under(c, *colour, {0, 0}, e.outer_glow.size, e.outer_glow.spread);
      if (e.drop_shadow.on)
        if (const auto colour = effect_colour(d, e.drop_shadow.color, e.drop_shadow.opacity))
          under(c, *colour,
                offset(d.light_angle(e.drop_shadow.global_light, e.drop_shadow.angle), e.drop_shadow.distance),
                e.drop_shadow.size, e.drop_shadow.spread);
      break;
    case EffectStage::feathered_body: basic_feather(c); break;
    case EffectStage::directional: directional_feather(c); break;
    case EffectStage::gradient_mask: gradient_feather_mask(c.raster, c.cx, c.item, c.xf); break;
    case EffectStage::inner:
      // An open path has no inside for these effects to fill, so they are skipped.
      if (c.item.path.is_closed()) inner_effects(c);
      break;
  }
}

void install_effects(Handoffs& handoffs) { handoffs.effects = fx::draw_effects; }

}  // namespace vt::render
